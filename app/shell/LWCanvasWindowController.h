#pragma once
// LWCanvasWindowController: shows a fixed sequence of full-window pages in a frameless canvas window
// (LWCanvasWindow), one after another, forward only: when page i completes, page i + 1 shows; when the
// last page completes (or a page that is not part of the canvas), the window closes.
//
// Closing: the user may close the window (Ctrl+W, the window manager) only while the page on show
// allows it (canUserCloseWindow). When the window closes, the page view leaves the box, windowDidClose
// is emitted at once (owners forget the canvas then, so that nothing shows the emptied window again),
// and the completion handler runs 0.5 s later, once. With stopModalSessionOnClose the close also ends
// runModal(). A closed canvas is not shown again.
//
// Forwarding: the arrow keys go to the page as moveLeft()/moveRight() (a beep when the page does not
// answer them); the pointer entering and leaving the page area as mouseDidEnter()/mouseDidExit(). A
// page that comes on show hears at once whether the pointer is over it.
//
// Ownership: the controller owns its window and, through it, its pages; it must outlive the pending
// completion handler, which is dropped when the controller is destroyed first (an owner that forgets
// the canvas at windowDidClose can delete it with deleteLater() from the handler). Main thread only.

#include "LWCanvasEmbeddedViewController.h"
#include "LWCanvasWindow.h"
#include "LWOneShotTimer.h"

#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QEventLoop;

class LWCanvasWindowController : public QObject,
                                 public LWCanvasEmbeddedViewControllerDelegate,
                                 public LWCanvasWindowDelegate {
    Q_OBJECT
public:
    using Pages = std::vector<std::unique_ptr<LWCanvasEmbeddedViewController>>;
    static constexpr std::chrono::milliseconds kCompletionHandlerDelay { 500 };

    // A canvas with these pages in showing order, each with the controller as its delegate, the first
    // one on show. Refuses (nullptr, with a log line) an empty list or a list with a null page: a
    // canvas without a page could never be closed by the user. `timerFactory` makes the completion
    // delay (a QTimer when empty).
    static std::unique_ptr<LWCanvasWindowController> initWithContentViewControllers(
        Pages pages, LWOneShotTimerFactory timerFactory = {});
    ~LWCanvasWindowController() override;

    // Closing the window ends runModal().
    bool stopModalSessionOnClose() const { return m_stopModalSessionOnClose; }
    void setStopModalSessionOnClose(bool flag) { m_stopModalSessionOnClose = flag; }

    LWCanvasWindow* window() const { return m_window.get(); }
    QWidget* contentBox() const { return m_window->contentBox(); }
    const QList<LWCanvasEmbeddedViewController*>& viewControllers() const { return m_viewControllers; }
    LWCanvasEmbeddedViewController* currentEmbeddedViewController() const { return m_currentEmbeddedViewController; }
    bool isClosed() const { return m_isClosed; }

    // Keeps `handler` (may be empty) to run 0.5 s after the window closed, and shows the window.
    void showWindowWithCompletionHandler(std::function<void()> handler);
    // Shows the window centred on the screen, or brings it to the front when it shows already.
    void showWindow();
    // Shows the window application-modal and returns when the modal session ends: when the window
    // closes while stopModalSessionOnClose is set (without it, only stopModal() ends the session).
    void runModal();
    // Ends a running runModal().
    void stopModal();

    // The page is done: show the next one or close.
    void embeddedViewControllerDidComplete(LWCanvasEmbeddedViewController* page) override;

    // The window's delegate.
    bool windowShouldClose(LWCanvasWindow* window) override;
    void windowWillClose(LWCanvasWindow* window) override;
    void moveLeft() override;
    void moveRight() override;
    void mouseDidEnter() override;
    void mouseDidExit() override;

signals:
    // The window closed; emitted before the completion handler is scheduled.
    void windowDidClose();

private:
    LWCanvasWindowController(Pages pages, LWOneShotTimerFactory timerFactory);

    void _showEmbeddedViewContoller(LWCanvasEmbeddedViewController* page);
    void _callCompletionHandler();
    void close();

    std::unique_ptr<LWCanvasWindow> m_window;
    QList<LWCanvasEmbeddedViewController*> m_viewControllers;
    LWCanvasEmbeddedViewController* m_currentEmbeddedViewController = nullptr;
    std::function<void()> m_completionHandler;
    std::unique_ptr<LWOneShotTimer> m_completionTimer;
    bool m_stopModalSessionOnClose = false;
    bool m_isClosed = false;
    bool m_wasCentered = false;
    QEventLoop* m_modalLoop = nullptr;
};
