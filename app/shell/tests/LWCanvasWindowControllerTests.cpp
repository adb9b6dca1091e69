/*
 * Drives a canvas through its whole life with test pages and fake timers: pages are shown one at a
 * time, each completion brings on the next, and the last one closes the window. Closing takes
 * effect at once, but the completion handler hangs on a timer that the test fires by hand, so no
 * test waits for it. The tests also close the canvas by other ways in, namely a foreign page, the
 * window manager and a key. One test runs a real modal session and therefore needs the event loop.
 */
#include "LWCanvasWindowController.h"
#include "LWShellTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The controller is declared last and so destroyed first, while the timers it was built with still
// exist. The page pointers here don't own anything: they are for reading and completing pages that
// the controller holds.
struct Canvas {
    LWFakeTimers timers;
    QList<LWTestCanvasPage*> pages;
    std::unique_ptr<LWCanvasWindowController> controller;

    explicit Canvas(QList<LWTestCanvasPage*> newPages)
        : pages(newPages)
    {
        LWCanvasWindowController::Pages owned;
        for (LWTestCanvasPage* page : newPages)
            owned.emplace_back(page);
        controller = LWCanvasWindowController::initWithContentViewControllers(std::move(owned), timers.factory());
    }
};

TEST(LWCanvasWindowController, ShowsPagesForwardOnlyAndRunsTheHandlerOnceHalfASecondAfterClosing)
{
    Canvas canvas({ new LWTestCanvasPage, new LWTestCanvasPage, new LWTestCanvasPage });
    LWCanvasWindowController& controller = *canvas.controller;
    int handlerCalls = 0;
    // The spy is connected before the canvas is shown, so it can't miss an early close.
    QSignalSpy closed(&controller, &LWCanvasWindowController::windowDidClose);
    controller.showWindowWithCompletionHandler([&] { ++handlerCalls; });

    // Only the page on show has loaded, and it is the box's content.
    EXPECT_EQ(controller.currentEmbeddedViewController(), canvas.pages[0]);
    EXPECT_EQ(controller.window()->contentView(), canvas.pages[0]);
    EXPECT_EQ(canvas.pages[0]->viewDidLoadCount, 1);
    EXPECT_EQ(canvas.pages[1]->viewDidLoadCount, 0);

    // Completing a page is what loads the next one: page 1 goes from 0 loads to 1 here, and no
    // page is loaded ahead of its turn.
    canvas.pages[0]->complete();
    EXPECT_EQ(controller.currentEmbeddedViewController(), canvas.pages[1]);
    EXPECT_EQ(canvas.pages[1]->viewDidLoadCount, 1);
    canvas.pages[1]->complete();
    EXPECT_FALSE(controller.isClosed());

    canvas.pages[2]->complete();
    EXPECT_TRUE(controller.isClosed());
    EXPECT_FALSE(controller.window()->isVisible());
    // The last page is taken out of the window on closing but not deleted, since it is completed
    // once more below.
    EXPECT_EQ(controller.window()->contentView(), nullptr);
    // The owner hears of the close at once; the handler waits for its half second.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(handlerCalls, 0);
    // A single timer was asked for, so index 0 is the one that carries the handler.
    ASSERT_EQ(canvas.timers.count(), 1);
    EXPECT_EQ(canvas.timers.timer(0).delay, std::chrono::milliseconds(500));
    EXPECT_TRUE(canvas.timers.fire(0));
    EXPECT_EQ(handlerCalls, 1);

    // Late completions and a second show change nothing.
    canvas.pages[2]->complete();
    controller.showWindow();
    // Firing the same timer again reports false: it has run, and neither the late completion nor
    // the second show has armed it anew.
    EXPECT_FALSE(canvas.timers.fire(0));
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(handlerCalls, 1);
}

TEST(LWCanvasWindowController, APageOutsideTheCanvasClosesIt)
{
    Canvas canvas({ new LWTestCanvasPage, new LWTestCanvasPage });
    LWTestCanvasPage stranger;
    // The first page is still on show and a second one waits, yet the canvas closes and does not
    // move on. The stranger lives on the stack and is never handed to the controller.
    canvas.controller->embeddedViewControllerDidComplete(&stranger);
    EXPECT_TRUE(canvas.controller->isClosed());
}

TEST(LWCanvasWindowController, RefusesACanvasWithoutPages)
{
    EXPECT_EQ(LWCanvasWindowController::initWithContentViewControllers({}), nullptr);
    // The null comes second, behind a valid page, so looking at the first page alone would not be
    // enough to refuse the list.
    LWCanvasWindowController::Pages withNull;
    withNull.emplace_back(new LWTestCanvasPage);
    withNull.emplace_back(nullptr);
    EXPECT_EQ(LWCanvasWindowController::initWithContentViewControllers(std::move(withNull)), nullptr);
}

TEST(LWCanvasWindowController, TheUserClosesTheWindowOnlyWhereThePageAllowsIt)
{
    enum class Via { WindowManager, ControlW };
    struct Case {
        bool canUserCloseWindow;
        Via via;
    };
    // Both ways of closing are tried with and without permission, since each reaches the window by
    // its own kind of event and has to obey the page.
    for (const Case& c : { Case { false, Via::WindowManager }, Case { true, Via::WindowManager },
             Case { false, Via::ControlW }, Case { true, Via::ControlW } }) {
        SCOPED_TRACE(testing::Message() << "canUserCloseWindow " << c.canUserCloseWindow << ", via " << int(c.via));
        Canvas canvas({ new LWTestCanvasPage(c.canUserCloseWindow) });
        int handlerCalls = 0;
        canvas.controller->showWindowWithCompletionHandler([&] { ++handlerCalls; });
        LWCanvasWindow* window = canvas.controller->window();
        if (c.via == Via::WindowManager) {
            window->close();
        } else {
            // The shortcut is a key press, so the window has to be active first. The close call
            // above needs no such wait.
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        }
        EXPECT_EQ(canvas.controller->isClosed(), c.canUserCloseWindow);
        EXPECT_EQ(window->isVisible(), !c.canUserCloseWindow);
        // Where the page forbids closing, no handler timer exists and fire gives false. This line
        // must come before the handler count, because firing is what runs the handler.
        EXPECT_EQ(canvas.timers.fire(0), c.canUserCloseWindow);
        EXPECT_EQ(handlerCalls, c.canUserCloseWindow ? 1 : 0);
    }
}

TEST(LWCanvasWindowController, ArrowKeysReachOnlyAPageThatAnswersThem)
{
    auto* slides = new LWTestCanvasPage(false, true);
    auto* plain = new LWTestCanvasPage(false, false);
    Canvas canvas({ slides, plain });
    canvas.controller->showWindow();
    QTest::keyClick(canvas.controller->window(), Qt::Key_Right);
    EXPECT_EQ(slides->moveRightCount, 1);
    // Moves on to the plain page. The next arrow must reach neither of them: the first has left
    // the window and keeps its count of 1, the second doesn't answer arrows.
    slides->complete();
    QTest::keyClick(canvas.controller->window(), Qt::Key_Right); // beeps
    EXPECT_EQ(slides->moveRightCount, 1);
    EXPECT_EQ(plain->moveRightCount, 0);
}

TEST(LWCanvasWindowController, AModalCanvasReturnsWhenItsWindowCloses)
{
    Canvas canvas({ new LWTestCanvasPage });
    LWCanvasWindowController& controller = *canvas.controller;
    // Set before the session starts, because runModal does not return until the session has ended.
    controller.setStopModalSessionOnClose(true);
    // A zero timer fires only once an event loop runs, so the page completes inside the modal
    // session and not before it. Completing it directly here would close the canvas too early.
    QTimer::singleShot(0, canvas.pages[0], [&] { canvas.pages[0]->complete(); });
    // Should the close not end the session, this ends it (and the test fails) instead of hanging.
    bool rescued = false;
    // Tied to the controller, so the pending timer goes away with it when the test ends in time.
    QTimer::singleShot(5000, &controller, [&] {
        rescued = true;
        controller.stopModal();
    });
    controller.runModal();
    EXPECT_FALSE(rescued);
    EXPECT_TRUE(controller.isClosed());
}

} // namespace
