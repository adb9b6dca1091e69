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

#include <QAbstractButton>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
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

TEST_F(LWApplicationUITest, RevertToSavedAsksWithCancelAsTheDefaultAndThenReadsTheFile)
{
    writeDeckFile(path, testDeck());
    controller.setAutosavingDelay(std::chrono::hours(1));
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(path);
    ASSERT_EQ(controller.documents().size(), 1);
    auto* document = qobject_cast<LWFlashcardsDocument*>(controller.documents().first());
    auto* deckWindow
        = qobject_cast<LWFlashcardsDocumentWindow*>(ui.documentWindowing().allWindowControllers().first()->window());
    ASSERT_TRUE(document && deckWindow);
    QMenu* file = deckWindow->menuBar()->actions().value(0)->menu();
    auto* revert = file->findChild<QAction*>(QStringLiteral("revertDocumentToSaved"));
    ASSERT_NE(revert, nullptr);
    emit file->aboutToShow();
    EXPECT_FALSE(revert->isEnabled()) << "nothing to revert";

    const qint64 direction = document->deck()->preferredStudyDirection();
    document->updatePreferredStudyDirection(direction == 2 ? 0 : 2);
    ASSERT_TRUE(document->isDocumentEdited());
    emit file->aboutToShow();
    ASSERT_TRUE(revert->isEnabled());

    for (const QString& answer : { QStringLiteral("&Cancel"), QStringLiteral("&Revert") }) {
        revert->trigger();
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (box = deckWindow->findChild<QMessageBox*>()) != nullptr && box->isVisible(); }, 10000));
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("&Cancel")) << "a revert cannot be undone";
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                button->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return deckWindow->findChild<QMessageBox*>() == nullptr; }, 10000));
        QTest::qWait(20);
        EXPECT_EQ(document->isDocumentEdited(), answer == QStringLiteral("&Cancel"));
    }
    EXPECT_EQ(document->deck()->preferredStudyDirection(), direction);
}

TEST_F(LWApplicationUITest, UntitledDecksLeftByAnEndedRunComeBackUnsavedInWindows)
{
    QTemporaryDir autosaves;
    controller.setUntitledAutosaveFolder(autosaves.path());
    controller.setAutosavingDelay(std::chrono::milliseconds(0));
    {
        UserDefaults ownerDefaults { m_settingsDir.filePath(QStringLiteral("owner.json")) };
        DocumentController owner(ownerDefaults);
        LWFlashcardsDocument::registerFlashcardsDocumentType(owner);
        owner.setUntitledAutosaveFolder(autosaves.path());
        owner.setAutosavingDelay(std::chrono::milliseconds(0));
        auto* deck = qobject_cast<LWFlashcardsDocument*>(
            owner.openUntitledDocumentOfType(LWFlashcardsDocument::flashcardsDocumentUTI()));
        ASSERT_NE(deck, nullptr);
        deck->updatePreferredStudyDirection(2);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !QDir(autosaves.path()).entryList({ QStringLiteral("*.flashcards") }).isEmpty(); }, 10000));
        // The run ends without the deck being saved or discarded.
    }

    LWApplicationUI ui(controller, defaults);
    ASSERT_EQ(ui.reopenUntitledAutosaves(), 1);
    ASSERT_EQ(controller.documents().size(), 1);
    auto* back = qobject_cast<LWFlashcardsDocument*>(controller.documents().first());
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->filePath().has_value());
    EXPECT_TRUE(back->isDocumentEdited());
    EXPECT_EQ(back->deck()->preferredStudyDirection(), 2);
    ASSERT_EQ(ui.documentWindowing().allWindowControllers().size(), 1);
    EXPECT_TRUE(ui.documentWindowing().allWindowControllers().first()->window()->isVisible());
}
