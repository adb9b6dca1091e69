// The view switch of the deck window controller, as the sequence of calls it makes on the views
// and the window shell, with stand-in views.
#include "DeckWindowTestSupport.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "UndoManager.h"

namespace {

using Controller = LWFlashcardsDocumentWindowController;

class DeckWindowSwitchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(document.initWithType(LWFlashcardsDocument::flashcardsDocumentUTI())); }
    // Runs after the test body, so a controller local to the test is already destroyed when the
    // document closes.
    void TearDown() override { document.close(); }

    // A controller over the recording shell, set up (the editor shows); the log starts empty.
    std::unique_ptr<Controller> loadedController(const LWDeckViewRegistry& registry)
    {
        // Drops the set-up calls, so tests that start here need not list them. The registry must
        // be built on this fixture's `log` and `views`, or the log would miss the views' calls.
        auto controller = std::make_unique<Controller>(&document, registry);
        controller->windowDidLoad(&shell);
        log.take();
        return controller;
    }

    LWFlashcardsDocument document;
    CallLog log;
    StubViews views;
    // Keeps a reference to `log`, so it has to be declared after it: members are constructed in
    // declaration order.
    RecordingShell shell { log };
};

// One step of the switch scenario: `act` drives the controller, and `calls` is the exact log it
// must leave. An empty list means that no view and no shell call may happen.
struct SwitchStep {
    const char* what;
    std::function<void(Controller&, StubViews&)> act;
    QStringList calls;
};

TEST_F(DeckWindowSwitchTest, SwitchesCallTheViewsAndTheShellInTheFixedOrder)
{
    const LWDeckViewRegistry registry = stubRegistry(log, views);
    // Built directly rather than through loadedController(), because the set-up calls are
    // themselves the first step checked.
    Controller controller(&document, registry);
    const LWCardList two { LWStudyCard::studyCardWithTop(QStringLiteral("a"), {}, 0),
        LWStudyCard::studyCardWithTop(QStringLiteral("b"), {}, 0) };
    const SwitchStep steps[] = {
        { "set-up makes the editor and fills it with the whole deck",
            [&](Controller& c, StubViews&) { c.windowDidLoad(&shell); },
            { "editor.setZoomLevel(1)", "editor.setDeck", "editor.setCards(1)", "shell.segment(0)",
                "shell.content(editor)", "shell.firstResponder(nil)", "editor.selectCards(nil,NO)" } },
        { "the study screen studies what the editor's selection suggests, and gets its selection",
            [&](Controller& c, StubViews& v) {
                // The two answers differ in length so the log can tell them apart: one card to
                // study gives study.setCards(1), two selected cards give study.selectCards(2,NO).
                v.editor->basedOnSelection = LWCardList { two[0] };
                v.editor->selection = two;
                c.switchToStudyMode();
            },
            { "study.setZoomLevel(1)", "study.setDeck", "study.setCards(1)", "editor.willSwitch", "shell.segment(2)",
                "shell.content(study)", "shell.firstResponder(nil)", "study.selectCards(2,NO)", "editor.didSwitch" } },
        { "back to the editor: it keeps its content", [&](Controller& c, StubViews&) { c.switchToEditor(); },
            { "study.willSwitch", "shell.segment(0)", "shell.content(editor)", "shell.firstResponder(nil)",
                "editor.selectCards(nil,NO)", "study.didSwitch" } },
        { "the editor again: nothing", [&](Controller& c, StubViews&) { c.switchToEditor(); }, {} },
        { "a forced reload refills the editor, with no will/did pair for itself",
            [&](Controller& c, StubViews&) {
                // The last argument forces the reload; the plain switch in the step before did
                // nothing because the editor already showed. With no list given the editor gets
                // the whole deck, and its own selection of two, set in the second step, is handed
                // back to it.
                c._switchToTopLevelViewOfClass(
                    LWDeckViewRegistry::kTableOfContentsViewControllerClassName, std::nullopt, true);
            },
            { "editor.setDeck", "editor.setCards(1)", "shell.segment(0)", "shell.content(editor)",
                "shell.firstResponder(nil)", "editor.selectCards(2,NO)" } },
        { "studying given cards", [&](Controller& c, StubViews&) { c.startStudyingContextMenuCards(two); },
            { "study.setDeck", "study.setCards(2)", "editor.willSwitch", "shell.segment(2)", "shell.content(study)",
                "shell.firstResponder(nil)", "study.selectCards(2,NO)", "editor.didSwitch" } },
        { "the study segment while a session runs stops it", [&](Controller& c, StubViews&) { c.switchViews(2); },
            { "study.stopAndShowSessionSummary" } },
        { "the study segment on the summary restarts", [&](Controller& c, StubViews&) { c.switchViews(2); },
            { "study.restartStudySession" } },
        { "an absent list from the context menu is ignored",
            [&](Controller& c, StubViews&) { c.startStudyingContextMenuCards(std::nullopt); }, {} },
        { "a view that has no selection hands none over; the whole deck when nothing is given",
            [&](Controller& c, StubViews&) { c.switchToRatings(); },
            { "ratings.setZoomLevel(1)", "ratings.setDeck", "ratings.setCards(1)", "study.willSwitch",
                "shell.segment(1)", "shell.content(ratings)", "shell.firstResponder(nil)",
                "ratings.selectCards(nil,NO)", "study.didSwitch" } },
        { "the error view selects no segment", [&](Controller& c, StubViews&) { c._switchToErrorState(); },
            { "ratings.willSwitch", "shell.segment(-1)", "shell.content(error)", "shell.firstResponder(nil)",
                "ratings.didSwitch" } },
        { "picker values other than 0, 1, 2 do nothing", [&](Controller& c, StubViews&) { c.switchViews(-1); }, {} },
    };
    for (const SwitchStep& step : steps) {
        step.act(controller, views);
        // An EXPECT rather than an ASSERT, so a mismatch is reported under the step's name and the
        // later steps still run.
        EXPECT_EQ(log.take(), step.calls) << step.what;
    }
    EXPECT_EQ(controller.currentViewController(), views.error);
}

// Uses the base class itself as the ratings view, so its default answers are what the controller
// has to cope with.
TEST_F(DeckWindowSwitchTest, ViewThatOverridesNothingCanBeSwitchedToAndFromTheSelectionIsNotCarried)
{
    using R = LWDeckViewRegistry;
    LWDeckViewRegistry registry = stubRegistry(log, views);
    LWDeckRepresentationViewController* plain = nullptr;
    // Registers the ratings class a second time, after stubRegistry(); the test relies on this
    // creator being the one used, which the null check on `plain` confirms.
    registry.registerViewClass(R::kRatingsOutlineViewControllerClassName, [&] {
        plain = new LWDeckRepresentationViewController;
        plain->setObjectName(QStringLiteral("plain"));
        return plain;
    });
    auto controller = loadedController(registry);
    // Gives the editor a selection, so that the nil expected at the end can't be put down to
    // nothing having been selected.
    views.editor->selection = LWCardList { document.deck()->cards().first() };

    controller->switchToRatings();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->cards()->size(), document.deck()->cards().size()) << "the whole deck when no list is given";
    log.take();
    controller->switchToEditor();
    EXPECT_TRUE(log.take().contains(QStringLiteral("editor.selectCards(nil,NO)")));
}

TEST_F(DeckWindowSwitchTest, ClassesWithoutCreatorAreNeitherSwitchedToNorOffered)
{
    // Leaves out the creators for ratings and study; the editor and error view remain.
    const LWDeckViewRegistry registry = stubRegistry(log, views, false, false);
    auto controller = loadedController(registry);

    controller->switchToRatings();
    controller->studyDeck();
    controller->openSelectedCardsInProgressView();
    // Not even willSwitch may be logged: a request for a class without creator has to stop before
    // the current view is told anything.
    EXPECT_EQ(log.take(), QStringList());
    EXPECT_EQ(controller->currentViewController(), views.editor);
    for (const QString& action : { LWDeckWindowAction::kSwitchToRatings, LWDeckWindowAction::kSwitchToStudyMode,
             LWDeckWindowAction::kStudyDeck, LWDeckWindowAction::kOpenSelectedCardsInProgressView })
        EXPECT_FALSE(controller->validateMenuItem(action).enabled) << action.toStdString();
    EXPECT_TRUE(controller->validateMenuItem(LWDeckWindowAction::kZoomIn).enabled);
}

TEST_F(DeckWindowSwitchTest, UndoFollowsTheViewAndWindowNoticesReachTheRightViews)
{
    const LWDeckViewRegistry registry = stubRegistry(log, views);
    auto controller = loadedController(registry);
    // An empty undo step is enough to make the document's canUndo() true.
    document.undoManager()->registerUndo([] {});

    EXPECT_TRUE(controller->windowWillReturnUndoManager()->canUndo()) << "the editor undoes the document";
    controller->switchToStudyMode();
    EXPECT_EQ(controller->windowWillReturnUndoManager(), &views.study->pageUndo);
    controller->switchToRatings();
    // The document's undo step is still registered, so false here means the ratings view doesn't
    // fall back to the document. The result is used without a null check: the controller has to
    // return a target even when there is nothing to undo.
    EXPECT_FALSE(controller->windowWillReturnUndoManager()->canUndo()) << "nothing to undo in the ratings view";
    EXPECT_FALSE(controller->validateMenuItem(LWDeckWindowAction::kUndo).enabled);

    log.take();
    controller->windowDidBecomeMain();
    controller->windowDidResignMain();
    controller->windowWillClose();
    QStringList calls = log.take();
    // Becoming and resigning main go to the current view alone, in that order, while closing
    // reaches the hidden views too.
    EXPECT_EQ(calls.mid(0, 2), QStringList({ "ratings.windowDidBecomeMain", "ratings.windowDidResignMain" }));
    calls = calls.mid(2);
    // Sorted because the order in which the views hear of the close is not part of the rule; that
    // each hears it once is.
    calls.sort();
    EXPECT_EQ(calls,
        QStringList(
            { "editor.documentWindowWillClose", "ratings.documentWindowWillClose", "study.documentWindowWillClose" }));
}

TEST_F(DeckWindowSwitchTest, StudyScreenAsksForTheSecondaryIconOfItsSegment)
{
    const LWDeckViewRegistry registry = stubRegistry(log, views);
    auto controller = loadedController(registry);
    // Has to come first: views.study is null until the switch makes the study screen.
    controller->switchToStudyMode();
    views.study->iconDelegate()->deckRepresentationViewController(views.study, true);
    // The shell's flag starts false, so checking true first proves that the call arrived, and the
    // false after it that the icon can be set back.
    EXPECT_TRUE(shell.studyIconIsSecondary);
    views.study->iconDelegate()->deckRepresentationViewController(views.study, false);
    EXPECT_FALSE(shell.studyIconIsSecondary);
}

} // namespace
