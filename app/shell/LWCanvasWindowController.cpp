/*
 * Runs a canvas from its first page to its close. The factory checks the page list, the private
 * constructor hands the pages to the window, and each page's completion report then picks the next
 * page or ends the canvas. Closes requested by the controller and closes reported by the window
 * meet in windowWillClose(), where m_isClosed lets only the first one through. Key and pointer
 * calls from the window are passed to m_currentEmbeddedViewController, so that pointer has to
 * change together with the content view.
 */
#include "LWCanvasWindowController.h"

#include "LWWindowCompositing.h"
#include "PMLogger.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>

std::unique_ptr<LWCanvasWindowController> LWCanvasWindowController::initWithContentViewControllers(
    Pages pages, LWOneShotTimerFactory timerFactory)
{
    // The constructor shows the first page without checking for one, so this test has to come
    // before it.
    if (pages.empty()) {
        PMLOG_WARN(QStringLiteral("Refusing to make a canvas window without pages: it could not be closed."));
        return nullptr;
    }
    for (const auto& page : pages) {
        if (!page) {
            PMLOG_WARN(QStringLiteral("Refusing to make a canvas window with a missing page."));
            return nullptr;
        }
    }
    return std::unique_ptr<LWCanvasWindowController>(
        new LWCanvasWindowController(std::move(pages), std::move(timerFactory)));
}

LWCanvasWindowController::LWCanvasWindowController(Pages pages, LWOneShotTimerFactory timerFactory)
    : m_window(std::make_unique<LWCanvasWindow>(LWWindowSystemSupportsTranslucency()))
    , m_completionTimer(LWOneShotTimerFactoryOrDefault(std::move(timerFactory))())
{
    // From here on the window may call back into this object.
    m_window->setDelegate(this);
    for (auto& page : pages) {
        page->setDelegate(this);
        page->hide();
        page->setParent(m_window->contentBox()); // the window owns the pages from here on
        // The box became the page's parent one line earlier, so release() leaves no moment without
        // an owner; the list keeps plain pointers only.
        m_viewControllers.append(page.release());
    }
    _showEmbeddedViewContoller(m_viewControllers.first());
}

LWCanvasWindowController::~LWCanvasWindowController()
{
    // The window and the pages go first, while the delegate they call is still whole.
    m_completionTimer->stop();
    m_window->setDelegate(nullptr);
    for (LWCanvasEmbeddedViewController* page : std::as_const(m_viewControllers))
        page->setDelegate(nullptr);
    // Deletes the box and with it the pages; the pointers in m_viewControllers dangle afterwards.
    m_window.reset();
}

void LWCanvasWindowController::showWindowWithCompletionHandler(std::function<void()> handler)
{
    m_completionHandler = std::move(handler);
    showWindow();
}

void LWCanvasWindowController::showWindow()
{
    if (m_isClosed) {
        PMLOG_WARN(QStringLiteral("A closed canvas window is not shown again."));
        return;
    }
    // Centring happens on the first showing only, so a later call leaves the window where the user
    // dragged it.
    if (!m_wasCentered) {
        m_wasCentered = true;
        m_window->centerOnScreen();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void LWCanvasWindowController::runModal()
{
    // Returns at once for a closed canvas or when a session already runs; a second loop would
    // overwrite m_modalLoop.
    if (m_isClosed || m_modalLoop)
        return;
    // Qt applies a change of modality only when a window is shown, so it is set while the window
    // is still hidden.
    if (!m_window->isVisible())
        m_window->setWindowModality(Qt::ApplicationModal);
    showWindow();
    QEventLoop loop;
    // The loop lives on this stack frame, and m_modalLoop is written again after exec(), so the
    // controller must survive until the session ends.
    m_modalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_modalLoop = nullptr;
}

void LWCanvasWindowController::stopModal()
{
    if (m_modalLoop)
        m_modalLoop->quit();
}

void LWCanvasWindowController::embeddedViewControllerDidComplete(LWCanvasEmbeddedViewController* page)
{
    if (m_isClosed)
        return;
    const qsizetype index = m_viewControllers.indexOf(page);
    // With three pages, index 0 leads to page 1, while index 2 equals 3 - 1 and closes; an unknown
    // page gives -1 and closes too.
    if (index < 0 || index == m_viewControllers.size() - 1) {
        close();
        return;
    }
    _showEmbeddedViewContoller(m_viewControllers.at(index + 1));
}

void LWCanvasWindowController::_showEmbeddedViewContoller(LWCanvasEmbeddedViewController* page)
{
    // Set first, because the pointer report at the end goes to whichever page this names.
    m_currentEmbeddedViewController = page;
    m_window->setContentBoxDrawsBackground(page->wantsBackground());
    page->loadViewIfNeeded();
    m_window->setContentView(page);
    // The new page learns at once whether the pointer is over it; no enter event would tell it.
    QWidget* box = m_window->contentBox();
    if (box->rect().contains(box->mapFromGlobal(QCursor::pos())))
        mouseDidEnter();
    else
        mouseDidExit();
}

void LWCanvasWindowController::close()
{
    m_window->closeUnconditionally();
    // A window that never showed may close without a close event; the close still counts.
    if (!m_isClosed)
        windowWillClose(m_window.get());
}

bool LWCanvasWindowController::windowShouldClose(LWCanvasWindow*)
{
    return m_currentEmbeddedViewController && m_currentEmbeddedViewController->canUserCloseWindow();
}

void LWCanvasWindowController::windowWillClose(LWCanvasWindow*)
{
    if (m_isClosed)
        return;
    // Set before the signal, so that a slot which closes the canvas again finds the work already
    // taken.
    m_isClosed = true;
    m_window->setContentView(nullptr);
    // Members are still read after this, so a slot must not delete the controller directly.
    emit windowDidClose();
    if (m_completionHandler)
        m_completionTimer->start(kCompletionHandlerDelay, [this] { _callCompletionHandler(); });
    if (m_stopModalSessionOnClose)
        stopModal();
}

void LWCanvasWindowController::_callCompletionHandler()
{
    // The handler is moved to a local first, so the member is already empty while it runs and a
    // handler stored during the call is kept.
    std::function<void()> handler = std::move(m_completionHandler);
    m_completionHandler = nullptr;
    if (handler)
        handler();
}

void LWCanvasWindowController::moveLeft()
{
    if (!m_currentEmbeddedViewController || !m_currentEmbeddedViewController->moveLeft())
        QApplication::beep();
}

void LWCanvasWindowController::moveRight()
{
    if (!m_currentEmbeddedViewController || !m_currentEmbeddedViewController->moveRight())
        QApplication::beep();
}

void LWCanvasWindowController::mouseDidEnter()
{
    if (m_currentEmbeddedViewController)
        m_currentEmbeddedViewController->mouseDidEnter();
}

void LWCanvasWindowController::mouseDidExit()
{
    if (m_currentEmbeddedViewController)
        m_currentEmbeddedViewController->mouseDidExit();
}
