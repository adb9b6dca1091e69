// The application's wiring: deck files open into one deck window each with the application's menus,
// closing the window closes and saves the document, canvases are built from plans with the pages
// this build has, Quit closes every window, and a new deck takes typing in its first card.
#include "DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWAppDelegate.h"
#include "LWApplicationUI.h"
#include "LWCanvasWindowController.h"
#include "LWCardsPageWebView.h"
#include "LWDeckTreeController.h"
#include "LWDeckWindowHost.h"
#include "LWServiceEndpoints.h"
#include "LWTextFieldPrompt.h"
#include "LWURLCommandHandler.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWFirstLaunchSlidesViewController.h"
#include "LWWelcomeViewController.h"
#include "LWTableOfContentsViewController.h"
#include "LWUserDefaultsKeys.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QAbstractButton>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <gmock/gmock.h>

namespace {

class LWApplicationUITest : public DeckFileTest {
protected:
    void SetUp() override
    {
        DeckFileTest::SetUp();
        ASSERT_TRUE(m_settingsDir.isValid());
    }

    // Declaration order matters: the directory exists before defaults takes a path inside it, and
    // defaults before the controller that is given it. Destruction runs the other way round.
    QTemporaryDir m_settingsDir;
    UserDefaults defaults { m_settingsDir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
};

// The application as main() wires it, with quitting counted instead of done. Qt reports the last
// window closing only inside QApplication::exec(), so the document windowing's report stands in.
struct RunningApplication {
    // The delegate needs ui in its constructor, so ui is built first and learns of the delegate
    // through setAppDelegate() afterwards.
    RunningApplication(DocumentController& controller, UserDefaults& defaults, const QString& temporaryFolder)
        : ui(controller, defaults)
        , delegate(defaults, ui, ui, temporaryFolder)
    {
        ui.setAppDelegate(&delegate);
        delegate.setQuitHandler([this] { ++quits; });
        // With the delegate as receiver, Qt drops the connection when the delegate is destroyed,
        // which happens before ui goes.
        QObject::connect(&ui.documentWindowing(), &DocumentWindowing::lastDocumentWindowClosed, &delegate,
            &LWAppDelegate::lastWindowClosed);
    }

    // Null when the document has no window controller or its window is of another class, so
    // callers check the result before using it.
    LWFlashcardsDocumentWindow* windowOf(const Document* document) const
    {
        const QList<WindowController*> windows = ui.documentWindowing().windowControllers(document);
        return windows.isEmpty() ? nullptr : qobject_cast<LWFlashcardsDocumentWindow*>(windows.first()->window());
    }

    LWApplicationUI ui;
    LWAppDelegate delegate;
    int quits = 0;
};

// Found by its role: the offscreen platform's key scheme has no Quit shortcut.
QAction* quitAction(QWidget& window)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->menuRole() == QAction::QuitRole)
            return action;
    return nullptr;
}

// Serves both to show that nothing is left on screen and to name the windows that are.
QStringList visibleWindowTitles()
{
    QStringList titles;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            titles << widget->metaObject()->className() + QStringLiteral(" ") + widget->windowTitle();
    return titles;
}

// The ampersand only marks a mnemonic, so "&File" is compared as "File".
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
    // The second request has to find the open document; otherwise the two counts below would be 2.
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
    // The document may leave the controller after close() has returned, so the event loop turns
    // until it is gone, for 10 seconds at most.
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
    // The event loop does not turn between the call and this check, so the error has to be
    // reported before the call returns.
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(reported->code(), Document::kFileReadNoSuchFileError);
    EXPECT_TRUE(ui.documentWindowing().allWindowControllers().isEmpty());
}

TEST_F(LWApplicationUITest, CanvasesShowTheirWelcomePageAndReportTheirClosingAtOnce)
{
    LWApplicationUI ui(controller, defaults);

    EXPECT_EQ(ui.showCanvas(LWCanvasPlan {}, {}), nullptr) << "a plan without a page shows nothing";

    // The first launch: the slides, then the welcome page.
    const LWCanvasPlan welcome = LWFirstLaunchSlidesCanvasPlan();
    int closed = 0;
    auto* canvas = qobject_cast<LWCanvasWindowController*>(ui.showCanvas(welcome, [&] { ++closed; }));
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->viewControllers().size(), 2);
    EXPECT_TRUE(qobject_cast<LWFirstLaunchSlidesViewController*>(canvas->viewControllers().first()));
    EXPECT_TRUE(qobject_cast<LWWelcomeViewController*>(canvas->viewControllers().last()));
    EXPECT_TRUE(canvas->viewControllers().first()->canUserCloseWindow());
    QPointer<LWCanvasWindowController> alive(canvas);
    canvas->window()->close();
    // Nothing waits before this check, so the callback has to run within close(). The canvas
    // object itself goes later, which the QPointer shows by turning null.
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000)) << "deleted after its completion handler";
}

TEST_F(LWApplicationUITest, QuitClosesBothDeckWindowsAndTheWelcomeCanvasSavingEachDeckThenQuits)
{
    const QString second = QFileInfo(path).dir().filePath(QStringLiteral("Second.flashcards"));
    writeDeckFile(path, testDeck());
    writeDeckFile(second, testDeck());
    RunningApplication app(controller, defaults, m_settingsDir.path());
    app.ui.openDocumentAtPath(path);
    app.ui.openDocumentAtPath(second);
    ASSERT_EQ(controller.documents().size(), 2);
    Document* edited = controller.documents().last();
    // One deck counts as changed and the other does not, so the quit meets both kinds.
    edited->updateChangeCount(DocumentChangeType::ChangeDone);
    // The spy keeps its record when the document is gone, so it can be read after the quit.
    QSignalSpy saved(edited, &Document::saveFinished);
    // A one-page plan built by hand adds a third window, one that belongs to no document.
    LWCanvasPlan welcome;
    LWCanvasPagePlan welcomePage;
    welcomePage.kind = LWCanvasPageKind::Welcome;
    welcomePage.canUserCloseWindow = true;
    welcome.pages = { welcomePage };
    ASSERT_NE(app.ui.showCanvas(welcome, {}), nullptr);

    // Quit is triggered from one deck window's own menu, yet it has to reach the other deck and
    // the canvas too.
    LWFlashcardsDocumentWindow* active = app.windowOf(controller.documents().first());
    ASSERT_NE(active, nullptr);
    QAction* quit = quitAction(*active);
    ASSERT_NE(quit, nullptr);
    quit->trigger();

    // On a timeout the titles of the windows still open tell which one held up the quit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.quits > 0; }, 20000))
        << visibleWindowTitles().join(", ").toStdString();
    // The last document window closing is reported to the delegate as well, and that report must
    // not add a second quit.
    EXPECT_EQ(app.quits, 1);
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_EQ(saved.size(), 1) << "the deck with changes saved as it closed";
    EXPECT_EQ(visibleWindowTitles(), QStringList());
}

TEST_F(LWApplicationUITest, CancellingTheUntitledDecksQuestionKeepsItsWindowAndEndsTheQuit)
{
    writeDeckFile(path, testDeck());
    RunningApplication app(controller, defaults, m_settingsDir.path());
    app.ui.openDocumentAtPath(path);
    Error error;
    Document* untitled = app.ui.openUntitledDocumentAndDisplay(&error);
    ASSERT_NE(untitled, nullptr) << error.toString().toStdString();
    // The change gives the deck something to lose, which is what the question is about.
    untitled->updateChangeCount(DocumentChangeType::ChangeDone);
    // The window is looked at again after the quit attempt, and a QPointer tells whether it was
    // destroyed in between.
    QPointer<LWFlashcardsDocumentWindow> untitledWindow = app.windowOf(untitled);
    ASSERT_TRUE(untitledWindow);

    app.delegate.terminate();
    QMessageBox* question = nullptr;
    // The assignment inside the condition keeps the box that ended the wait for the steps below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = visibleMessageBox()) != nullptr; }, 20000));
    QStringList buttons;
    for (QAbstractButton* button : question->buttons())
        buttons << button->text();
    // Button order depends on the platform's dialog layout, so it is left out of the comparison.
    // The ampersands stay in because a mnemonic is used further down.
    EXPECT_THAT(buttons,
        testing::UnorderedElementsAre(
            QStringLiteral("&Save"), QStringLiteral("&Don’t Save"), QStringLiteral("&Cancel")));
    for (QAbstractButton* button : question->buttons())
        if (button->text() == QStringLiteral("&Cancel"))
            button->click();

    // Cancelling saves the untitled deck only: the deck that came from a file still closes, so two
    // documents become one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().size() == 1; }, 20000));
    // No event announces that nothing happens, so a short wait gives a quit that wrongly carried
    // on the time to show itself.
    QTest::qWait(100);
    EXPECT_EQ(app.quits, 0);
    EXPECT_EQ(controller.documents().first(), untitled);
    ASSERT_TRUE(untitledWindow);
    EXPECT_TRUE(untitledWindow->isVisible());

    // The quit is over: closing the last window later does what it does without one (here the
    // welcome canvas comes back), and the question answers its mnemonic.
    defaults.setBool(LWUserDefaultsKeys::kShowWelcomeRecentDecks, true);
    untitledWindow->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = visibleMessageBox()) != nullptr; }, 20000));
    // Alt+D is the mnemonic of "&Don’t Save", so the deck is given up and its window closes.
    QTest::keyClick(question, Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.delegate.welcomeRecentDecksController() != nullptr; }, 20000));
    EXPECT_EQ(app.quits, 0);
    EXPECT_TRUE(controller.documents().isEmpty());
    // Closes the welcome canvas that has just come back, so it does not stay on screen when the
    // test ends.
    QApplication::closeAllWindows();
}

TEST_F(LWApplicationUITest, ANewDeckPutsTheCaretIntoItsFirstQuestion)
{
    // The card page as main() sets it up: the web view.
    const LWTableOfContentsViewController::CardsPageFactory previousFactory
        = LWTableOfContentsViewController::defaultCardsPageFactory();
    LWTableOfContentsViewController::setDefaultCardsPageFactory(
        [](LWDeckTreeController& tree, LWFlashcardsDocument* document, LWCardsPage*& page) -> std::unique_ptr<QWidget> {
            // One object leaves by two ways: the returned pointer owns the widget, while page
            // receives a plain pointer to the same view as a cards page.
            auto view = std::make_unique<LWCardsPageWebView>(tree, document, nullptr);
            page = view.get();
            return view;
        });
    // The guard also runs when a failed assertion returns early. It is declared before app, so app
    // is destroyed while the test's factory is still in place.
    const auto restoreFactory
        = qScopeGuard([&] { LWTableOfContentsViewController::setDefaultCardsPageFactory(previousFactory); });
    RunningApplication app(controller, defaults, m_settingsDir.path());
    app.ui.makeNewDeck();
    ASSERT_EQ(controller.documents().size(), 1);
    Document* document = controller.documents().first();
    LWFlashcardsDocumentWindow* window = app.windowOf(document);
    ASSERT_NE(window, nullptr);
    // Keyboard focus belongs to the active window, so the focus checks below mean nothing before
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The editor is reached step by step: the document's window controller is the host, which
    // holds the deck window controller, whose current view controller is the editor.
    auto* host = qobject_cast<LWDeckWindowHost*>(app.ui.documentWindowing().windowControllers(document).first());
    auto* editor
        = qobject_cast<LWTableOfContentsViewController*>(host->deckWindowController()->currentViewController());
    ASSERT_NE(editor, nullptr);

    const LWDeckTreeController& tree = *editor->deckTreeController();
    // The caret is reported by the page in the web view, not set by makeNewDeck() itself, hence
    // the long wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.isEditingCard(); }, 30000)) << "the page reports the caret in a card";
    EXPECT_FALSE(tree.isEditingBottomPart()) << "in the question";
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // A web view can pass the focus to a widget inside it, so a descendant counts as well as the
    // page widget itself.
    EXPECT_TRUE(editor->cardsPageWidget()->isAncestorOf(focus) || focus == editor->cardsPageWidget())
        << focus->metaObject()->className();

    // Marking the deck as unchanged lets it close without a save question, which would wait here
    // for an answer.
    document->updateChangeCount(DocumentChangeType::ChangeCleared);
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 20000));
}

TEST_F(LWApplicationUITest, ASharedDeckLinkMakesANewDeckAndAsksBeforeImporting)
{
    RunningApplication app(controller, defaults, m_settingsDir.path());
    // The handler gets the interface directly, so the link is tested without a launch of the
    // application.
    LWURLCommandHandler commands(defaults, app.ui);
    commands.handleURLEvent(QStringLiteral("lernwick://downloaddeck/ABC123"));
    ASSERT_EQ(controller.documents().size(), 1);
    Document* document = controller.documents().first();
    LWFlashcardsDocumentWindow* window = app.windowOf(document);
    ASSERT_NE(window, nullptr);
    // The link only fills the prompt in; the user decides.
    LWTextFieldPrompt* prompt = nullptr;
    // Each pass searches again, because the prompt may not exist yet when the deck window does.
    // Existing is not enough either: it must be visible before its button is clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<LWTextFieldPrompt*> prompts = window->findChildren<LWTextFieldPrompt*>();
        prompt = prompts.isEmpty() ? nullptr : prompts.first();
        return prompt && prompt->isVisible();
    }, 20000));
    // With a sharing site S the field reads S/c/ABC123. The site comes from the same defaults the
    // application uses, so the test does not depend on a particular address.
    EXPECT_EQ(prompt->textField()->text(),
        LWServiceEndpoints::fromUserDefaults(defaults).sharingSite + QStringLiteral("/c/ABC123"));
    QPointer<LWTextFieldPrompt> asked(prompt);
    prompt->buttons().last()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked; }, 20000));

    document->updateChangeCount(DocumentChangeType::ChangeCleared);
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 20000));
}

} // namespace

TEST_F(LWApplicationUITest, RevertToSavedAsksWithCancelAsTheDefaultAndThenReadsTheFile)
{
    writeDeckFile(path, testDeck());
    // An hour's delay keeps autosaving out of the test. A save in between would clear the edited
    // state and write the change into the file the revert has to read.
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
    // The action's state is refreshed when the menu is about to show. The menu is never opened
    // here, so the signal is sent by hand.
    emit file->aboutToShow();
    EXPECT_FALSE(revert->isEnabled()) << "nothing to revert";

    const qint64 direction = document->deck()->preferredStudyDirection();
    // The new value differs whatever the deck holds: 2 becomes 0, and anything else becomes 2.
    document->updatePreferredStudyDirection(direction == 2 ? 0 : 2);
    ASSERT_TRUE(document->isDocumentEdited());
    emit file->aboutToShow();
    ASSERT_TRUE(revert->isEnabled());

    // Cancel comes first, because the edit has to survive it for the second pass to have something
    // to revert.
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
        // The answer may be acted on after the box has gone, so the event loop gets a few more
        // turns.
        QTest::qWait(20);
        EXPECT_EQ(document->isDocumentEdited(), answer == QStringLiteral("&Cancel"));
    }
    // The value is back to the one in the file, so the revert did more than clear the edited
    // state.
    EXPECT_EQ(document->deck()->preferredStudyDirection(), direction);
}

TEST_F(LWApplicationUITest, UntitledDecksLeftByAnEndedRunComeBackUnsavedInWindows)
{
    // Both controllers use this folder: owner plays the run that ended, the fixture's controller
    // the one that follows.
    QTemporaryDir autosaves;
    controller.setUntitledAutosaveFolder(autosaves.path());
    controller.setAutosavingDelay(std::chrono::milliseconds(0));
    {
        // A separate defaults file leaves the autosave folder as the only link between the two
        // runs.
        UserDefaults ownerDefaults { m_settingsDir.filePath(QStringLiteral("owner.json")) };
        DocumentController owner(ownerDefaults);
        // Has to come before the open call below, which asks for a document by this type.
        LWFlashcardsDocument::registerFlashcardsDocumentType(owner);
        owner.setUntitledAutosaveFolder(autosaves.path());
        owner.setAutosavingDelay(std::chrono::milliseconds(0));
        auto* deck = qobject_cast<LWFlashcardsDocument*>(
            owner.openUntitledDocumentOfType(LWFlashcardsDocument::flashcardsDocumentUTI()));
        ASSERT_NE(deck, nullptr);
        deck->updatePreferredStudyDirection(2);
        // Waits for the file itself; ending the run before it is written would leave nothing to
        // reopen.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !QDir(autosaves.path()).entryList({ QStringLiteral("*.flashcards") }).isEmpty(); }, 10000));
        // The run ends without the deck being saved or discarded.
    }

    LWApplicationUI ui(controller, defaults);
    ASSERT_EQ(ui.reopenUntitledAutosaves(), 1);
    ASSERT_EQ(controller.documents().size(), 1);
    auto* back = qobject_cast<LWFlashcardsDocument*>(controller.documents().first());
    ASSERT_NE(back, nullptr);
    // The deck does not take over the path of its autosave. It is still untitled and edited, so
    // closing it can ask the user where to keep it.
    EXPECT_FALSE(back->filePath().has_value());
    EXPECT_TRUE(back->isDocumentEdited());
    // The changed direction shows that the contents were read from the autosave and that this is
    // not simply a new deck.
    EXPECT_EQ(back->deck()->preferredStudyDirection(), 2);
    ASSERT_EQ(ui.documentWindowing().allWindowControllers().size(), 1);
    EXPECT_TRUE(ui.documentWindowing().allWindowControllers().first()->window()->isVisible());
}
