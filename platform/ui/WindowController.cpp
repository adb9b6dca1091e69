/*
 * Makes a window on demand, keeps its title in step with a document and settles every close
 * request in an event filter on the window. The filter's decision rests on two flags: one is
 * raised for the length of close(), the other from an accepted close until the window is shown
 * again.
 */
#include "WindowController.h"

#include "ActionRouter.h"

#include <QCloseEvent>
#include <QEvent>

WindowController::WindowController(QObject* parent)
    : QObject(parent)
{
}

WindowController::~WindowController()
{
    // The pointer is null when the window was never made or has been deleted elsewhere; deleting
    // null does nothing.
    delete m_window.data();
}

QWidget* WindowController::window()
{
    if (m_window)
        return m_window;
    // Stored before the hooks below run, so windowDidLoad() can call window() without making a
    // second one.
    m_window = makeWindow();
    Q_ASSERT_X(m_window, "WindowController::window", "makeWindow made no window");
    m_window->installEventFilter(this);
    ActionRouter::setWindowController(m_window, this);
    synchronizeWindowTitleWithDocumentName();
    windowDidLoad();
    return m_window;
}

void WindowController::setDocument(Document* document)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_documentConnections))
        disconnect(connection);
    // Without this, setting the same document twice would run the title update twice per signal.
    m_documentConnections.clear();
    m_document = document;
    if (document) {
        // A save under a new name or a read changes the name shown.
        m_documentConnections = {
            connect(document, &Document::documentEditedChanged, this,
                &WindowController::synchronizeWindowTitleWithDocumentName),
            connect(document, &Document::saveFinished, this, &WindowController::synchronizeWindowTitleWithDocumentName),
            connect(document, &Document::readFinished, this, &WindowController::synchronizeWindowTitleWithDocumentName),
        };
    }
    synchronizeWindowTitleWithDocumentName();
}

void WindowController::synchronizeWindowTitleWithDocumentName()
{
    // A document set before the window exists gets its title later, when window() calls this
    // again.
    if (!m_window || !m_document)
        return;
    m_window->setWindowTitle(m_document->displayName() + QStringLiteral("[*]"));
    m_window->setWindowModified(m_document->isDocumentEdited());
}

void WindowController::showWindow()
{
    QWidget* shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

bool WindowController::performClose()
{
    if (!m_window)
        return true;
    return m_window->close();
}

void WindowController::close()
{
    if (!m_window)
        return;
    // QWidget::close delivers its event before returning, so the filter sees the flag.
    m_closingWithoutAsking = true;
    m_window->close();
    m_closingWithoutAsking = false;
}

bool WindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show)
        m_closed = false;
    if (event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (m_closed)
        return true; // hidden already; a second close asks nobody again
    const bool mayClose
        = m_closingWithoutAsking || (windowShouldClose() && (!m_shouldCloseHandler || m_shouldCloseHandler(this)));
    if (!mayClose) {
        event->ignore();
        return true;
    }
    // Set before the signal, so a receiver that closes the window again is not announced a second
    // time.
    m_closed = true;
    emit windowWillClose(this);
    // Accepted and filtered: Qt hides the window without calling its closeEvent.
    event->accept();
    return true;
}
