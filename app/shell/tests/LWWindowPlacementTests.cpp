// Windows open inside the screen's available area with a minimum size that fits it: the pure
// computations over a table of screens, then the deck and canvas windows on the test's own
// (offscreen) screen.
#include "DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWCanvasWindowController.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWWindowPlacement.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Margins run left, top, right, bottom, so this is a 32-pixel bar on top only. The expected
// rectangles exclude it: a window at y = 32 has its frame at y = 0.
constexpr QMargins kTitleBar { 0, 32, 0, 0 };

// The size is kept where it fits and cut where it does not, and the frame, title bar included, is
// what gets centred. In the first case the frame is 720 + 32 = 752 high, so its top is (1050 −
// 752) / 2 = 149 and the window starts at 149 + 32 = 181. On the laptop 741 − 32 = 709 is the
// greatest height left. A cascade moves 24 right and 24 down. From y = 320 that would end at 344 +
// 720 = 1064, past 1050, so the window goes to the area's top left corner.
TEST(LWWindowPlacementTests, NewWindowsOpenInsideTheAvailableArea)
{
    const QSize deckWindow(1024, 720);
    const struct {
        const char* screen;
        QRect available;
        std::optional<QRect> cascadeFrom;
        QRect expected;
    } cases[] = {
        { "large: centred", QRect(0, 0, 1920, 1050), std::nullopt, QRect(448, 181, 1024, 720) },
        { "laptop under a top panel: lower", QRect(0, 27, 1366, 741), std::nullopt, QRect(171, 59, 1024, 709) },
        { "1600 x 1000 at scale 2 over a bottom panel", QRect(0, 0, 800, 476), std::nullopt, QRect(0, 32, 800, 444) },
        { "second screen to the right", QRect(1920, 0, 1280, 1024), std::nullopt, QRect(2048, 168, 1024, 720) },
        { "cascaded", QRect(0, 0, 1920, 1050), QRect(100, 100, 1024, 720), QRect(124, 124, 1024, 720) },
        { "a cascade off the bottom starts again", QRect(0, 0, 1920, 1050), QRect(100, 320, 1024, 720),
            QRect(0, 32, 1024, 720) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const QRect placed = LWNewWindowGeometry(deckWindow, kTitleBar, c.available, c.cascadeFrom);
        EXPECT_EQ(placed, c.expected);
        // Checks the whole frame: a rectangle that fits by itself could still have its title bar
        // above the area.
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(kTitleBar)));
    }
}

// Each dimension of the minimum is limited separately, and the title bar counts against the height
// alone. In 800 x 476 only the width drops, from 807 to 800, because 400 is below 476 − 32 = 444.
// In 640 x 400 both drop, the height to 400 − 32 = 368.
TEST(LWWindowPlacementTests, MinimumSizeAndMovedWindowsFitTheArea)
{
    const QSize deckMinimum(807, 400);
    EXPECT_EQ(LWMinimumSizeFittingArea(deckMinimum, QRect(0, 0, 1920, 1050), kTitleBar), deckMinimum);
    EXPECT_EQ(LWMinimumSizeFittingArea(deckMinimum, QRect(0, 0, 800, 476), kTitleBar), QSize(800, 400));
    EXPECT_EQ(LWMinimumSizeFittingArea(deckMinimum, QRect(0, 0, 640, 400), kTitleBar), QSize(640, 368));

    // Partly below the bottom edge, and partly left of a second screen.
    EXPECT_EQ(LWGeometryInsideArea(QRect(200, 500, 1024, 720), kTitleBar, QRect(0, 0, 1920, 1050)),
        QRect(200, 330, 1024, 720));
    // A window is moved only as far as needed and only on the axis that sticks out: x goes from
    // 1800 to the screen's left edge at 1920, while y stays 100. In the case before it, y becomes
    // 1050 − 720 = 330.
    EXPECT_EQ(LWGeometryInsideArea(QRect(1800, 100, 1024, 720), kTitleBar, QRect(1920, 0, 1280, 1024)),
        QRect(1920, 100, 1024, 720));
    // Larger than the area: shrunk to it.
    EXPECT_EQ(
        LWGeometryInsideArea(QRect(0, 0, 1024, 720), QMargins(), QRect(10, 20, 800, 600)), QRect(10, 20, 800, 600));
}

class LWWindowPlacementScreenTest : public DeckFileTest {
protected:
    // The order of these members matters: defaults takes its file path from settingsDir, and
    // controller takes defaults. They are destroyed in reverse, so the directory is removed last.
    QTemporaryDir settingsDir;
    UserDefaults defaults { settingsDir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
};

// The offscreen screen is small (800 x 600): narrower than the editor's full layout, lower than a
// deck window's opening size, and smaller than the canvas with its shadow.
TEST_F(LWWindowPlacementScreenTest, DeckAndCanvasWindowsFitTheTestScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    writeDeckFile(path, testDeck());
    // A second deck beside the first makes the loop below also check a window that was opened
    // while another was already there.
    const QString second = QFileInfo(path).dir().filePath(QStringLiteral("Second.flashcards"));
    writeDeckFile(second, testDeck());
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(path);
    ui.openDocumentAtPath(second);
    const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
    // An assertion, not an expectation: with an empty list the loop would check nothing and still
    // pass.
    ASSERT_EQ(windows.size(), 2);
    // The loop variable hides the fixture's controller inside this loop. After it, the name means
    // the DocumentController again, as in the final wait.
    for (WindowController* controller : windows) {
        QWidget* window = controller->window();
        SCOPED_TRACE(window->windowTitle().toStdString());
        EXPECT_TRUE(window->isVisible());
        EXPECT_LE(window->minimumWidth(), available.width());
        EXPECT_LE(window->minimumHeight(), available.height());
        // frameGeometry() includes whatever frame the platform adds, so this is stricter than
        // testing the window's own geometry.
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    }

    LWCanvasPlan welcome;
    LWCanvasPagePlan welcomePage;
    welcomePage.kind = LWCanvasPageKind::Welcome;
    welcomePage.canUserCloseWindow = true;
    welcome.pages = { welcomePage };
    // The cast gives null for any other kind of window controller, and the assertion after it
    // keeps the test from using that null.
    auto* canvas = qobject_cast<LWCanvasWindowController*>(ui.showCanvas(welcome, {}));
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(available.contains(canvas->window()->frameGeometry()));
    canvas->window()->close();

    for (WindowController* controller : windows)
        controller->window()->close();
    // qWaitFor runs the event loop, so closing work that is still queued can finish before ui is
    // destroyed at the end of the test. It waits at most 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 20000));
}

} // namespace
