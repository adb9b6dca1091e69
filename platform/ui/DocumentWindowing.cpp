/*
 * Ties documents to their windows in both directions. Opening or making a document leads to
 * showDocument(), which builds controllers through the factory registered for the type and hooks
 * up their close handler and signals. A closing window is first judged by windowShouldClose() and
 * then taken off the books by windowWillClose(), while a document that closes by itself closes its
 * windows through documentClosed(). m_windows (per document) and m_windowOrder (overall) list the
 * same controllers, so whatever adds or removes one must update both.
 */
#include "DocumentWindowing.h"

#include "Document.h"
#include "DocumentController.h"
#include "SystemLog.h"
#include "WindowController.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

// A null sender, or one that is no widget (a QAction, say), fails the cast and also gives no
// window.
QWidget* senderWindow(QObject* sender)
{
    // A sender whose window is gone or closing (a welcome page that completed first) gives none.
    auto* widget = qobject_cast<QWidget*>(sender);
    QWidget* window = widget ? widget->window() : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

} // namespace

DocumentWindowing::DocumentWindowing(DocumentController& controller, const DocumentPanels& panels, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_panels(panels.completedWithStandard())
{
}

// QObject deletes the children in its own destructor, when m_windows and the other members are
// already gone, yet the handlers capture this.
DocumentWindowing::~DocumentWindowing()
{
    // The controllers are children; their windows must not ask a half-destroyed object.
    for (WindowController* controller : std::as_const(m_windowOrder))
        controller->setShouldCloseHandler({});
}

void DocumentWindowing::registerWindowFactory(const QString& type, const QString& typeName, WindowFactory factory)
{
    // Registering a type again replaces its name and factory; windows already made stay as they
    // are.
    m_windowTypes.insert(type, WindowType { typeName, std::move(factory) });
}

QStringList DocumentWindowing::nameFiltersForType(const QString& type) const
{
    QStringList patterns;
    for (const QString& extension : m_controller.fileExtensionsForType(type))
        patterns.append(QStringLiteral("*.") + extension);
    // value() gives an empty WindowType for an unregistered type, so the filter then shows the
    // type itself. With the name "Flashcards" and the extensions "a" and "b" the result is
    // "Flashcards (*.a *.b)".
    const QString name = m_windowTypes.value(type).typeName;
    return { QStringLiteral("%1 (%2)").arg(name.isEmpty() ? type : name, patterns.join(QLatin1Char(' '))) };
}

// Windows ----------------------------------------------------------------------------------------------

void DocumentWindowing::showDocument(Document* document)
{
    if (!document || document->isClosed())
        return;
    // Shown again while its last window was closing: the user wants it open after all.
    m_closing.remove(document);
    // A document whose windows have all closed has no entry left, so it gets new ones here.
    if (!m_windows.contains(document))
        makeWindowControllers(document);
    for (WindowController* controller : m_windows.value(document))
        controller->showWindow();
}

void DocumentWindowing::makeWindowControllers(Document* document)
{
    const auto type = m_windowTypes.constFind(document->fileType());
    // Without a factory the document stays open but has no window; showDocument() then finds an
    // empty list and shows nothing.
    if (type == m_windowTypes.constEnd() || !type->factory) {
        systemLogLine(
            QStringLiteral("DocumentWindowing: no window for documents of type %1").arg(document->fileType()));
        return;
    }
    std::unique_ptr<WindowController> made = type->factory(*document);
    if (!made)
        return;
    // Ownership passes from the unique_ptr to this object as QObject parent, so nothing may return
    // between these two lines.
    WindowController* controller = made.release();
    controller->setParent(this);
    controller->setDocument(document);
    controller->setShouldCloseHandler([this](WindowController* closing) { return windowShouldClose(closing); });
    connect(controller, &WindowController::windowWillClose, this, &DocumentWindowing::windowWillClose);
    m_windows[document].append(controller);
    m_windowOrder.append(controller);
    connect(document, &Document::closed, this, [this, document] { documentClosed(document); });
    connect(document, &QObject::destroyed, this, [this, document] { forgetDocument(document); });
    followSaveProblems(document);
}

QList<WindowController*> DocumentWindowing::windowControllers(const Document* document) const
{
    return m_windows.value(document);
}

QList<WindowController*> DocumentWindowing::allWindowControllers() const
{
    return m_windowOrder;
}

QWidget* DocumentWindowing::windowForSheet(const Document* document) const
{
    // The first visible window in the order they were made wins. isWindowLoaded() is asked first,
    // so window() is not called on a controller that has not loaded one.
    for (WindowController* controller : m_windows.value(document)) {
        if (controller->isWindowLoaded() && controller->window()->isVisible())
            return controller->window();
    }
    return nullptr;
}

// Answers whether the window may close right now. With two visible windows of one document,
// closing the first finds the other and returns true; closing the second finds none, returns false
// and leaves the rest to closeDocumentOfLastWindow(). Hidden or unloaded windows do not count as
// remaining ones.
bool DocumentWindowing::windowShouldClose(WindowController* controller)
{
    Document* document = controller->document();
    if (!document || document->isClosed())
        return true;
    for (WindowController* other : m_windows.value(document)) {
        if (other != controller && other->isWindowLoaded() && other->window()->isVisible())
            return true;
    }
    // Not from inside this close event: a document that closes at once closes its windows, and Qt
    // ignores a close of the window whose close event is still being handled.
    QPointer<Document> pointer(document);
    // The document may be destroyed before the queued call runs, hence the QPointer. With this as
    // context, Qt drops the call when the windowing itself is gone.
    QMetaObject::invokeMethod(
        this,
        [this, pointer] {
            if (pointer)
                closeDocumentOfLastWindow(pointer);
        },
        Qt::QueuedConnection);
    return false;
}

void DocumentWindowing::windowWillClose(WindowController* controller)
{
    const Document* document = controller->document();
    m_windowOrder.removeAll(controller);
    if (m_windows.contains(document)) {
        m_windows[document].removeAll(controller);
        // An empty list must not stay behind: showDocument() takes an existing entry to mean that
        // the windows are made.
        if (m_windows[document].isEmpty())
            m_windows.remove(document);
    }
    controller->setShouldCloseHandler({});
    // Deferred, because this runs inside a signal of the controller itself.
    controller->deleteLater();
    // Comes last, so a receiver that asks for the window controllers or shows another document
    // finds both lists up to date.
    if (m_windowOrder.isEmpty())
        emit lastDocumentWindowClosed();
}

void DocumentWindowing::documentClosed(Document* document)
{
    m_closing.remove(document);
    // value() returns a copy of the list, so windowWillClose() can take controllers out of
    // m_windows while this loop runs.
    for (WindowController* controller : m_windows.value(document))
        controller->close();
}

// Called from QObject::destroyed, when the Document part of the object no longer exists: the
// pointer serves only as a key here and must not be dereferenced. lastDocumentWindowClosed is not
// emitted on this path.
void DocumentWindowing::forgetDocument(Document* document)
{
    // Destroyed without closing (never the controller's own documents): drop the windows quietly.
    m_closing.remove(document);
    m_shownAutosaveFailures.remove(document);
    for (WindowController* controller : m_windows.take(document)) {
        m_windowOrder.removeAll(controller);
        controller->setShouldCloseHandler({});
        controller->deleteLater();
    }
}

// Opening ----------------------------------------------------------------------------------------------

void DocumentWindowing::openDocumentWithContentsOfURL(const QString& path, bool display, OpenCompletion completion)
{
    Error error;
    Document* document = m_controller.openDocumentWithContentsOfURL(path, &error);
    if (document && display)
        showDocument(document);
    if (completion)
        completion(document, document ? std::nullopt : std::optional<Error>(error));
}

Document* DocumentWindowing::openUntitledDocumentAndDisplay(bool display, Error* error)
{
    const std::optional<QString> type = m_controller.defaultType();
    if (!type) {
        setOutError(error,
            Error::make(Document::kErrorDomain, DocumentController::kUnknownTypeError,
                QCoreApplication::translate("DocumentWindowing", "No kind of document can be made.")));
        return nullptr;
    }
    Document* document = m_controller.openUntitledDocumentOfType(*type, error);
    if (document && display)
        showDocument(document);
    return document;
}

Document* DocumentWindowing::duplicateDocumentWithContentsOfURL(
    const QString& path, const std::optional<QString>& displayName, Error* error)
{
    Document* document = m_controller.duplicateDocumentWithContentsOfURL(path, displayName, error);
    // Null after a failure, which showDocument() ignores.
    showDocument(document);
    return document;
}

void DocumentWindowing::openDocument(QObject* sender)
{
    QStringList filters;
    for (const QString& type : m_controller.documentTypes())
        filters += nameFiltersForType(type);
    QWidget* parent = senderWindow(sender);
    QPointer<DocumentWindowing> self(this);
    QPointer<QWidget> parentPointer(parent);
    // The panel may answer after this function has returned, so the windowing and the parent
    // window are held by QPointer and may both be gone by then.
    m_panels.chooseFilesToOpen(parent, filters, [self, parentPointer](const QStringList& paths) {
        if (!self)
            return;
        // Each file is opened on its own; one that fails has its error presented and the next is
        // still tried.
        for (const QString& path : paths) {
            self->openDocumentWithContentsOfURL(
                path, true, [self, parentPointer](Document*, const std::optional<Error>& error) {
                    if (error)
                        self->presentError(*error, parentPointer);
                });
        }
    });
}

void DocumentWindowing::newDocument(QObject* sender)
{
    Error error;
    if (!openUntitledDocumentAndDisplay(true, &error))
        presentError(error, senderWindow(sender));
}

void DocumentWindowing::presentError(const Error& error, QWidget* parent)
{
    m_panels.presentError(parent, error);
}
