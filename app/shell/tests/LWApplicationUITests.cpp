// The application's wiring: deck files open into one deck window each with the application's menus,
// closing the window closes and saves the document, and canvases are built from plans with the
// pages this build has.
#include "DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWCanvasWindowController.h"
#include "LWFlashcardsDocumentWindow.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QMenuBar>
#include <QSignalSpy>

namespace {

class LWApplicationUITest : public DeckFileTest {
protected:
    void SetUp() override
    {
        DeckFileTest::SetUp();
        ASSERT_TRUE(m_settingsDir.isValid());
    }

    QTemporaryDir m_settingsDir;
    UserDefaults defaults { m_settingsDir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
};

QStringList menuTitles(const QMenuBar& menuBar)
{
    QStringList titles;
    for (QAction* action : menuBar.actions())
        titles << action->text().remove(QLatin1Char('&'));
    return titles;
}

TEST_F(LWApplicationUITest, ADeckFileOpensIntoOneWindowWithTheApplicationMenusAndClosingItClosesTheDocument)
{
    writeDeckFile(path, testDeck());
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(path);
    ui.openDocumentAtPath(path);
    ASSERT_EQ(controller.documents().size(), 1);
    const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
    ASSERT_EQ(windows.size(), 1);
    auto* deckWindow = qobject_cast<LWFlashcardsDocumentWindow*>(windows.first()->window());
    ASSERT_NE(deckWindow, nullptr);
    EXPECT_TRUE(deckWindow->isVisible());
    EXPECT_EQ(menuTitles(*deckWindow->menuBar()).value(0), QStringLiteral("File"));

    QSignalSpy lastClosed(&ui.documentWindowing(), &DocumentWindowing::lastDocumentWindowClosed);
    deckWindow->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
    EXPECT_EQ(lastClosed.size(), 1);
}

TEST_F(LWApplicationUITest, AMissingFileIsReportedAndOpensNoWindow)
{
    LWApplicationUI ui(controller, defaults);
    std::optional<Error> reported;
    ui.documentWindowing().openDocumentWithContentsOfURL(
        m_settingsDir.filePath(QStringLiteral("missing.flashcards")), true,
        [&](Document*, const std::optional<Error>& error) { reported = error; });
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(reported->code(), Document::kFileReadNoSuchFileError);
    EXPECT_TRUE(ui.documentWindowing().allWindowControllers().isEmpty());
}

TEST_F(LWApplicationUITest, CanvasesShowTheirWelcomePageAndReportTheirClosingAtOnce)
{
    LWApplicationUI ui(controller, defaults);

    LWCanvasPlan slidesOnly;
    slidesOnly.pages = { LWCanvasPagePlan { LWCanvasPageKind::FirstLaunchSlides } };
    EXPECT_EQ(ui.showCanvas(slidesOnly, {}), nullptr) << "a plan without a page of this build shows nothing";

    LWCanvasPlan welcome;
    welcome.pages = { LWCanvasPagePlan { LWCanvasPageKind::FirstLaunchSlides },
        LWCanvasPagePlan { LWCanvasPageKind::Welcome, true } };
    int closed = 0;
    auto* canvas = qobject_cast<LWCanvasWindowController*>(ui.showCanvas(welcome, [&] { ++closed; }));
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->viewControllers().size(), 1);
    EXPECT_TRUE(canvas->viewControllers().first()->canUserCloseWindow());
    QPointer<LWCanvasWindowController> alive(canvas);
    canvas->window()->close();
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000)) << "deleted after its completion handler";
}

} // namespace
