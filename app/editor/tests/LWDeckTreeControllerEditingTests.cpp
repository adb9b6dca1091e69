// The card page's callbacks: typed text with undo, focus, and the page's reports, each checked
// before it is believed.

#include "LWEditorTestSupport.h"
#include "LWTestThread.h"

#include <QJsonValue>
#include <QSignalSpy>

namespace {

// The tests start from the deck T1[a b] c, whose keys follow outline order: T1 is 1, a is 2, b is
// 3 and c is 4. The page names a card by the letter c and its key, so "c2" is the question a,
// while "c0" is the cover and has no card in the tree.
class LWDeckTreeControllerEditingTest : public LWEditorFixture {
protected:
    // With recorded false the controller has to put the undo step on the document's stack. With
    // true the page has recorded the change itself and no step is added.
    void typeTop(const char* cardId, const QString& html, bool recorded = false)
    {
        controller->cardTopWasModifiedWithNewValueDidRecordUndoAction(QJsonValue(cardId), html, recorded);
    }
    // The cast is unchecked, so the key must belong to a study card that is in the tree. A topic's
    // key, such as 1, must not be passed.
    std::optional<QString> topOf(qint64 key) const { return static_cast<const LWStudyCard&>(*cardWithKey(key)).top(); }

    // The time handed out by the typing clock in the burst tests. It moves only when a test adds
    // to it, so how keystrokes group does not depend on the speed of the machine.
    qint64 now = 0;
};

} // namespace

TEST_F(LWDeckTreeControllerEditingTest, TypedTextIsStoredTrimmedAndUndoneThroughTheDocument)
{
    // Trimmed, this is "a" again, the text the card already has, so it must leave neither an undo
    // step nor an edited document.
    typeTop("c2", QStringLiteral("  a \n"));
    EXPECT_FALSE(undoManager().canUndo());
    EXPECT_FALSE(document->isDocumentEdited());

    typeTop("c2", QStringLiteral(" <b>x</b>\n"));
    EXPECT_EQ(topOf(2), "<b>x</b>");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(page.calls.isEmpty()); // the page shows what was typed

    // The page still shows the typed text at this point. Undo and redo therefore each send the
    // restored text to it, where typing sent nothing.
    undoManager().undo();
    EXPECT_EQ(topOf(2), "a");
    EXPECT_EQ(page.takeCalls(), QStringList({ "setEditorContentsForCard(c2, top, a)" }));
    // The only step is undone, so the document counts as unedited again.
    EXPECT_FALSE(document->isDocumentEdited());

    undoManager().redo();
    EXPECT_EQ(topOf(2), "<b>x</b>");
    EXPECT_EQ(page.takeCalls(), QStringList({ "setEditorContentsForCard(c2, top, <b>x</b>)" }));

    // Answers and titles go through callbacks of their own and make separate undo steps: the
    // single undo below brings back T1 and leaves the new answer alone. The tree text shows no
    // answers, which is why the answer is read from the card.
    controller->cardBottomWasModifiedWithNewValueDidRecordUndoAction("c4", "new answer", false);
    controller->topicCardTitleWasModifiedWithNewValueDidRecordUndoAction("c1", "Renamed", false);
    EXPECT_EQ(tree(), "Renamed[<b>x</b> b] c");
    EXPECT_EQ(static_cast<const LWStudyCard&>(*cardWithKey(4)).bottom(), "new answer");
    undoManager().undo();
    EXPECT_EQ(page.takeCalls(), QStringList({ "setEditorContentsForCard(c1, title, T1)" }));
}

// The outline keeps each card's text between repaints, and never past a change of the card.
TEST_F(LWDeckTreeControllerEditingTest, TheOutlineShowsTheTextOfEveryEditAndUndo)
{
    const LWDeckTreeModel& model = *controller->model();
    auto shown = [&](qint64 key) { return model.indexForCard(cardWithKey(key).get()).data().toString(); };
    EXPECT_EQ(shown(2), "a");
    EXPECT_EQ(shown(1), "T1");
    // A repaint of an unchanged card shows the text converted before.
    EXPECT_EQ(shown(2).constData(), shown(2).constData());

    // The outline shows plain text: the tags go and &amp; becomes &.
    typeTop("c2", QStringLiteral("<b>x</b> &amp; y"));
    EXPECT_EQ(shown(2), "x & y");
    undoManager().undo();
    EXPECT_EQ(shown(2), "a");
    undoManager().redo();
    EXPECT_EQ(shown(2), "x & y");

    controller->topicCardTitleWasModifiedWithNewValueDidRecordUndoAction("c1", "<i>Renamed</i>", false);
    EXPECT_EQ(shown(1), "Renamed");
    undoManager().undo();
    EXPECT_EQ(shown(1), "T1");

    // Statistics changed on another thread carry stamps above those this thread draws next: an edit
    // made after them still shows.
    LWTestThread other;
    other.run([&] {
        // The card gets the statistics first and the rating comes afterwards, so the second change
        // reaches the card only through the object it already holds.
        auto stats = std::make_shared<LWStudyStats>();
        std::static_pointer_cast<LWStudyCard>(cardWithKey(2))->setStudyStats(stats);
        stats->addRating(1);
    });
    EXPECT_EQ(shown(2), "x & y");
    // This edit draws a lower stamp than the statistics did. If the kept text were replaced only
    // for a higher stamp, the outline would go on showing "x & y".
    typeTop("c2", QStringLiteral("z"));
    EXPECT_EQ(shown(2), "z");
}

TEST_F(LWDeckTreeControllerEditingTest, TypingCanBeUndoneAfterTheEditorHasGone)
{
    typeTop("c2", "x");
    // Taken while the controller still exists, so that the checks below can read the card without
    // it.
    const std::shared_ptr<LWCard> card = cardWithKey(2);
    operations.reset();
    controller.reset();
    // The step has to work on the card alone. With the editor gone, undo and redo change the text
    // but send nothing, although the page object is still there to record a call.
    undoManager().undo();
    EXPECT_EQ(static_cast<const LWStudyCard&>(*card).top(), "a");
    undoManager().redo();
    EXPECT_EQ(static_cast<const LWStudyCard&>(*card).top(), "x");
    EXPECT_TRUE(page.calls.isEmpty());
}

TEST_F(LWDeckTreeControllerEditingTest, ABurstOfTypingOnOneSideIsOneUndoStep)
{
    controller->setTypingClock([this] { return now; });
    // The three texts arrive at 0, 500 and 1000 on the test's clock and join into one step, so one
    // undo goes from "xyz" straight back to "a".
    for (const char* text : { "x", "xy", "xyz" }) {
        typeTop("c2", text);
        now += 500;
    }
    undoManager().undo();
    EXPECT_EQ(topOf(2), "a");
    EXPECT_FALSE(undoManager().canUndo());
    undoManager().redo();
    EXPECT_EQ(topOf(2), "xyz");

    // A new burst after an undo step of its own, after another side, after a pause, after losing focus.
    typeTop("c2", "1");
    controller->cardBottomWasModifiedWithNewValueDidRecordUndoAction("c2", "answer 1", false);
    typeTop("c2", "12");
    now += 5000;
    typeTop("c2", "123");
    controller->cardEditorLostFocus();
    typeTop("c2", "1234");
    // From the newest, the steps are 1234, 123, 12, the answer, 1 and the xyz burst. The fourth
    // undo takes back the answer and leaves the question as it is, which is why "1" is expected
    // twice in a row.
    for (const char* expected : { "123", "12", "1", "1", "xyz", "a" }) {
        undoManager().undo();
        EXPECT_EQ(topOf(2), expected);
    }
    EXPECT_EQ(static_cast<const LWStudyCard&>(*cardWithKey(2)).bottom(), "answer");
    EXPECT_FALSE(undoManager().canUndo());
}

TEST_F(LWDeckTreeControllerEditingTest, TypingThatGoesOnAfterASaveIsSavedToo)
{
    // The clock stands still, so by time alone "xy" belongs to the same burst as "x". Joining a
    // step made before the save must still mark the document as edited, or the later text would be
    // missing from the next save.
    controller->setTypingClock([this] { return now; });
    typeTop("c2", "x");
    savedAndReopenedDeck();
    ASSERT_FALSE(document->isDocumentEdited());
    typeTop("c2", "xy");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(lwTreeText(savedAndReopenedDeck()->cards()), "T1[xy b] c");
}

TEST_F(LWDeckTreeControllerEditingTest, AChangeThePageRecordedItselfStillMarksTheDocument)
{
    // No undo step is made here, so the edited mark cannot come from the undo stack. Without it
    // the new text could be left out of a save.
    typeTop("c2", "y", true);
    EXPECT_EQ(topOf(2), "y");
    EXPECT_FALSE(undoManager().canUndo());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(lwTreeText(savedAndReopenedDeck()->cards()), "T1[y b] c");
}

TEST_F(LWDeckTreeControllerEditingTest, ModificationsThatNameNoFittingCardChangeNothing)
{
    // The arguments are kept as JSON values so that a row can also pass the wrong type, such as a
    // number for the identifier or text for the flag.
    struct Case {
        const char* name;
        QJsonValue cardId;
        QJsonValue html;
        QJsonValue recorded;
        bool title;
    };
    // The long identifier has 20 digits where the largest signed 64-bit number has 19. It has to
    // be refused, not wrapped or cut to some key that exists.
    const QList<Case> cases {
        { "unknown card", "c99", "x", false, false },
        { "the cover", "c0", "x", false, false },
        { "a title for a study card", "c2", "x", false, true },
        { "a question for a topic", "c1", "x", false, false },
        { "identifier with trailing text", "c2x", "x", false, false },
        { "identifier without its letter", "2", "x", false, false },
        { "identifier beyond 64 bits", "c99999999999999999999", "x", false, false },
        { "identifier as a number", 2, "x", false, false },
        { "no text", "c2", QJsonValue::Null, false, false },
        { "flag as text", "c2", "x", "false", false },
    };
    for (const Case& c : cases) {
        // All rows share the checks below, so a failure needs the row's name to be told apart.
        SCOPED_TRACE(c.name);
        if (c.title)
            controller->topicCardTitleWasModifiedWithNewValueDidRecordUndoAction(c.cardId, c.html, c.recorded);
        else
            controller->cardTopWasModifiedWithNewValueDidRecordUndoAction(c.cardId, c.html, c.recorded);
        // The document is not reset between rows. A row that changed something would make the rows
        // after it fail as well, so the first failure is the one to look at.
        EXPECT_EQ(tree(), "T1[a b] c");
        EXPECT_FALSE(undoManager().canUndo());
        EXPECT_FALSE(document->isDocumentEdited());
    }
}

TEST_F(LWDeckTreeControllerEditingTest, FocusOnThePageSelectsTheCardWithoutEchoingIt)
{
    controller->cardDidReceiveFocusIsInBottomEditor("c3", true);
    EXPECT_EQ(controller->selectedObjects(), LWCardList({ cardWithKey(3) }));
    // The focus came from the page, so selecting the card must not send a selectCardWithId call
    // back to it.
    EXPECT_TRUE(page.calls.isEmpty());
    EXPECT_TRUE(controller->isEditingCard());
    EXPECT_TRUE(controller->isEditingBottomPart());
    EXPECT_FALSE(controller->isEditingCover());

    controller->cardDidReceiveFocusIsInBottomEditor("c0", false);
    EXPECT_TRUE(controller->isEditingCover());
    EXPECT_FALSE(controller->isEditingCard());

    // A card the tree does not know changes no selection but is still an edit.
    controller->cardDidReceiveFocusIsInBottomEditor("c99", false);
    EXPECT_EQ(controller->selectedObjects(), LWCardList({ cardWithKey(3) }));
    EXPECT_TRUE(controller->isEditingCard());
    EXPECT_FALSE(controller->isEditingBottomPart());

    controller->cardDidReceiveFocusIsInBottomEditor("c2", "yes"); // ignored
    controller->cardEditorLostFocus();
    EXPECT_FALSE(controller->isEditingCard() || controller->isEditingCover() || controller->isEditingBottomPart());
    // Each accepted focus gives one call, the unknown c99 included. The focus with "yes" gives
    // none, and losing the focus resets the formatting to 0.
    EXPECT_EQ(delegate.calls,
        QStringList({ "didStartEditingCard", "didStartEditingCover", "didStartEditingCard",
            "updateTextFormattingWithStyles(0)" }));
    EXPECT_TRUE(page.calls.isEmpty());
}

TEST_F(LWDeckTreeControllerEditingTest, ThePagesReportsReachTheDelegateOnlyWhenWellFormed)
{
    controller->didFinishImageInventory(
        R"(["card-attachment://a.png", "lwdocument://0123abc/Pic.PNG", 5, "no-scheme", "card-attachment://"])");
    // An entry counts if it is text with a scheme and ends in a name, and only that name is passed
    // on, its case unchanged. The number, the entry without a scheme and the one without a name
    // are dropped, and the good ones still arrive.
    EXPECT_EQ(delegate.inventory, QStringList({ "a.png", "Pic.PNG" }));
    delegate.calls.clear();
    // Text that is no JSON, an object where a list belongs, and a value that is no text: each is
    // dropped whole, without even an empty inventory for the delegate.
    for (const QJsonValue& report : { QJsonValue("not json"), QJsonValue(R"({"a": 1})"), QJsonValue(3) })
        controller->didFinishImageInventory(report);
    EXPECT_TRUE(delegate.calls.isEmpty());

    // A sequence number as text, a fraction, a missing question and a list in place of an object.
    // One bad part is enough to refuse the report.
    for (const char* report :
        { R"({"sequence": "3", "top": "q"})", R"({"sequence": 1.5, "top": "q"})", R"({"sequence": 3})", R"([3, "q"])" })
        controller->didFindCardWithInvalidList(QJsonValue(report));
    EXPECT_FALSE(delegate.invalidList);
    controller->didFindCardWithInvalidList(R"({"sequence": 3, "top": "<ul>q"})");
    EXPECT_EQ(delegate.invalidList, std::make_pair(qint64(3), QStringLiteral("<ul>q")));

    // Of the three values only 5 reaches the delegate; the negative number and the text leave no
    // call in the list below.
    controller->updateTextFormattingStyles(5);
    controller->updateTextFormattingStyles(-1);
    controller->updateTextFormattingStyles("5");
    controller->focusBackOnTOC();
    EXPECT_EQ(delegate.calls, QStringList({ "updateTextFormattingWithStyles(5)", "focusTableOfContents" }));

    QSignalSpy actions(controller.get(), &LWDeckTreeController::actionSentToFirstResponder);
    controller->appendNewStudyCardAfterTab();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().first().toString(), "addNewStudyCard:");
}

TEST_F(LWDeckTreeControllerEditingTest, FindingTextTellsThePageAndTheCaller)
{
    std::optional<bool> answer;
    // Without a prepared answer the page keeps the completion, so the test can see that the caller
    // hears nothing until the page has replied.
    page.findAnswer.reset();
    controller->findAndHighlightNextText("needle", false, [&answer](bool found) { answer = found; });
    EXPECT_FALSE(answer);
    page.pendingFindCompletion(true);
    EXPECT_EQ(answer, true);

    // The answer still holds true from the first search, so false can only come from this one. The
    // highlight style follows each result: on after a hit, off after a miss.
    controller->findAndHighlightNextText("", true, [&answer](bool found) { answer = found; });
    EXPECT_EQ(answer, false);
    EXPECT_EQ(page.takeCalls(),
        QStringList({ "findText(needle, false)", "setSearchResultSelectionStyle(true)", "findText(, true)",
            "setSearchResultSelectionStyle(false)" }));
}
