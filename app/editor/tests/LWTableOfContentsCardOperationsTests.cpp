// The card operations of the editor: undoable adding and deleting, cards from outside with their
// images, soft limits, clearing statistics, the direct search, and that every change reaches the
// saved file.

#include "LWEditorTestSupport.h"
#include "LWLocalizedStrings.h"

using LWCardOperationsTest = LWEditorFixture;

namespace {

// Expected names go through the same string table as the real ones, so the tests hold whatever
// language the strings are in.
QString undoName(const char* key)
{
    return LWDeckViewLocalizedString(QLatin1String(key));
}

} // namespace

// With nothing selected the new card goes to the end of the top level. The page calls are compared
// as whole lists, so an extra, missing or reordered call fails the test as well.
TEST_F(LWCardOperationsTest, AddingACardCanBeUndoneAndRedone)
{
    operations->addNewStudyCard();
    EXPECT_EQ(tree(), "T1[a b] c ∅");
    // The new card gets the next free key, 5, and page row 5, because the topic's row counts too:
    // T1, a, b, c, then the new card. Insertion passes false and leaves the numbers to
    // updateCardSequenceNumbers(); the caret is set last, when the card exists and is selected.
    EXPECT_EQ(page.takeCalls(),
        QStringList({ "insertCard(c5, 5, false)", "selectCardWithId(c5, true)", "updateCardSequenceNumbers()",
            "selectCardWithId(c5, true)", "beginEditingCardWithId(c5, true, true)" }));
    EXPECT_EQ(undoManager().undoActionName(), undoName("UndoAddingCard"));
    // Topics are not study cards: the count goes from 3 to 4 while the page has 5 rows.
    EXPECT_EQ(document->deck()->studyCardsCount(), 4);
    EXPECT_TRUE(document->isDocumentEdited());

    undoManager().undo();
    EXPECT_EQ(tree(), "T1[a b] c");
    // With true the deletion takes care of the numbering, so no separate
    // updateCardSequenceNumbers() follows.
    EXPECT_EQ(page.takeCalls(), QStringList({ "deleteCardsWithIds([c5], true)" }));
    EXPECT_EQ(document->deck()->studyCardsCount(), 3);
    EXPECT_FALSE(document->isDocumentEdited());

    undoManager().redo();
    EXPECT_EQ(tree(), "T1[a b] c ∅");
    // Redo brings the card back under its old key c5, so ids held by the page stay valid. Unlike
    // the first time, it doesn't open the card for editing.
    EXPECT_EQ(page.takeCalls(),
        QStringList({ "insertCard(c5, 5, false)", "selectCardWithId(c5, true)", "updateCardSequenceNumbers()",
            "selectCardWithId(c5, true)" }));
    EXPECT_EQ(undoManager().undoActionName(), undoName("UndoAddingCard"));
}

// A selected topic takes a new study card at its end, while a new topic goes behind it on the top
// level. With a and b selected, the last one counts: the multiple-choice card goes to index 2 of
// T1, ahead of the blank card added first.
TEST_F(LWCardOperationsTest, NewCardsFollowTheSelection)
{
    select({ { 0 } });
    operations->addNewStudyCard();
    select({ { 0 } });
    operations->addNewTopicCard();
    EXPECT_EQ(undoManager().undoActionName(), undoName("UndoAddingTopic"));
    select({ { 0, 0 }, { 0, 1 } });
    operations->addNewMultipleChoiceCard();
    EXPECT_EQ(tree(), "T1[a b ∅ ∅] Topic[] c");
}

TEST_F(LWCardOperationsTest, DeletingATopicWithOneOfItsOwnCardsIsUndoneExactly)
{
    // Card b is selected itself and is also covered by T1, so a deletion that handled each
    // selected row separately would meet it twice.
    select({ { 0 }, { 0, 1 }, { 1 } });
    operations->deleteSelectedCards();
    EXPECT_EQ(tree(), "");
    EXPECT_EQ(undoManager().undoActionName(), undoName("UndoDeletingCards"));
    // Each id appears once, in outline order, although c3 was reached both by itself and through
    // its topic.
    EXPECT_EQ(page.takeCalls(), QStringList({ "deleteCardsWithIds([c1,c2,c3,c4], true)" }));

    undoManager().undo();
    EXPECT_EQ(tree(), "T1[a b] c");
    // Undo restores the selection as well, including b inside the selected topic.
    EXPECT_EQ(controller->selectionIndexPaths(), QList<PMIndexPath>({ { 0 }, { 0, 1 }, { 1 } }));
    // Rows come back in ascending order, a topic before its cards, so each position from 1 to 4
    // already has its predecessor on the page when it is filled.
    EXPECT_EQ(page.takeCalls(),
        QStringList({ "insertCard(c1, 1, false)", "insertCard(c2, 2, false)", "insertCard(c3, 3, false)",
            "insertCard(c4, 4, false)", "selectCardWithId(c1, true)", "updateCardSequenceNumbers()",
            "selectCardWithId(c4, true)" }));

    undoManager().redo();
    EXPECT_EQ(tree(), "");
    // Brings the cards back once more, so that the single deletion below finds c at index 1.
    undoManager().undo();

    select({ { 1 } });
    operations->deleteSelectedCards();
    // One card gets the singular name; the three selected rows above got the plural one.
    EXPECT_EQ(undoManager().undoActionName(), undoName("UndoDeletingCard"));
    EXPECT_EQ(tree(), "T1[a b]");
}

TEST_F(LWCardOperationsTest, CardsFromOutsideGetNewKeysAndTheirImages)
{
    // Stored beforehand so that an incoming image of the same name meets existing data, which must
    // win.
    document->addNewAttachmentWithData("old bytes", "existing.png");
    select({ { 0, 0 } });
    // Drops whatever was recorded during the preparation, so the list checked below starts with
    // the first insertion.
    page.calls.clear();
    auto topic = lwTestTopic("Y", { lwTestStudyCard("z"), lwTestStudyCard("w") });
    LWCardList cards { lwTestStudyCard("x"), topic };
    // Key 2 already belongs to card a, and both cards get it. Incoming keys therefore can't be
    // kept: the cards are numbered anew, depth first, from 5 to 8.
    for (const auto& card : cards)
        card->setPrimaryKey(2); // keys from another deck
    operations->addExternalCards(
        cards, { { "new.png", "new bytes" }, { "existing.png", "other bytes" }, { "../outside.png", "bytes" } });

    // The cards follow the selected a inside T1. An incoming topic goes there too and stays
    // nested, unlike a topic made with addNewTopicCard(), which goes to the top level.
    EXPECT_EQ(tree(), "T1[a x Y[z w] b] c");
    EXPECT_EQ(cards.at(0)->primaryKey(), 5);
    EXPECT_EQ(topic->primaryKey(), 6);
    EXPECT_EQ(topic->cards()->at(0)->primaryKey(), 7);
    EXPECT_EQ(topic->cards()->at(1)->primaryKey(), 8);
    EXPECT_EQ(document->dataForAttachmentWithName("new.png"), "new bytes");
    EXPECT_EQ(document->dataForAttachmentWithName("existing.png"), "old bytes");
    EXPECT_FALSE(document->hasCardAttachmentWithName("../outside.png"));
    // Not selected as inserted; the caret goes into the last card visited, without scrolling.
    EXPECT_EQ(controller->selectedObjects(), LWCardList({ cardWithKey(2) }));
    // Rows 1 and 2 are T1 and a, so the four cards take rows 3 to 6. The page selects c6, the last
    // of the cards handed in, while the caret goes on to c8, the last card inside that topic.
    EXPECT_EQ(page.takeCalls(),
        QStringList({ "insertCard(c5, 3, false)", "insertCard(c6, 4, false)", "insertCard(c7, 5, false)",
            "insertCard(c8, 6, false)", "updateCardSequenceNumbers()", "selectCardWithId(c6, true)",
            "beginEditingCardWithId(c8, true, false)" }));

    undoManager().undo();
    EXPECT_EQ(tree(), "T1[a b] c");
    // All four cards are one undo step and leave the page in one call.
    EXPECT_EQ(page.takeCalls(), QStringList({ "deleteCardsWithIds([c5,c6,c7,c8], true)" }));

    // An empty list changes nothing and stores none of the images.
    operations->addExternalCards({}, { { "unused.png", "bytes" } });
    EXPECT_FALSE(document->hasCardAttachmentWithName("unused.png"));
    // takeCalls() has just emptied the record, so anything found here would come from adding the
    // empty list.
    EXPECT_TRUE(page.calls.isEmpty());
}

TEST_F(LWCardOperationsTest, SoftLimitsWarnButNeverRefuse)
{
    LWCardList cards;
    // One card short of the limit, so that the first addition below still passes without a
    // warning.
    for (int i = 0; i < 999; ++i)
        cards << lwTestStudyCard(QString::number(i));
    openDeck(cards);

    operations->addNewStudyCard();
    EXPECT_TRUE(presenter.alerts.isEmpty());
    // The count before adding decides: 999 gave no alert, 1000 and 1001 give one each, and the
    // topic gives none because it adds no study card. That makes two alerts and 999 + 3 = 1002
    // study cards.
    operations->addNewStudyCard();
    operations->addNewMultipleChoiceCard();
    operations->addNewTopicCard();
    ASSERT_EQ(presenter.alerts.size(), 2);
    // With a single button there is nothing to decline, and the card is added whatever happens.
    EXPECT_EQ(presenter.alerts.first().buttonTitles, QStringList({ "OK" }));
    EXPECT_EQ(presenter.alerts.first().informativeText, LWDeckViewLocalizedString("CardSoftLimitAlertText"));
    EXPECT_EQ(document->deck()->studyCardsCount(), 1002);
}

TEST_F(LWCardOperationsTest, ClearingStatisticsAsksFirstAndReachesTheCardsInsideTopics)
{
    LWStudyCardList studyCards;
    // Collects a, b and c in outline order. The list shares the cards with the deck, so later
    // checks through it see what the operations did.
    LWTopicCard::findAllStudyCardsIn(document->deck()->cards(), studyCards);
    // Both directions keep their own statistics, so each gets a rating and clearing has to reach
    // both. Rating a card directly does not mark the document as edited, which the check after the
    // declined alert relies on.
    for (const auto& card : studyCards) {
        card->rate(1);
        card->rateReverse(2);
    }
    operations->clearStudyStatisticsForSelectedCards();
    EXPECT_TRUE(presenter.alerts.isEmpty()); // nothing selected

    select({ { 0 } });
    // The second button declines: ratings and document stay as they were. The first button clears
    // and is not the default, so confirming takes a deliberate choice.
    presenter.response = LWEditorAlertPresenter::kSecondButtonReturn;
    operations->clearStudyStatisticsForSelectedCards();
    ASSERT_EQ(presenter.alerts.size(), 1);
    EXPECT_FALSE(presenter.alerts.first().firstButtonIsDefault);
    EXPECT_EQ(presenter.alerts.first().buttonTitles.size(), 2);
    EXPECT_EQ(studyCards.first()->studyStats()->numberOfRatings(), 1);
    EXPECT_FALSE(document->isDocumentEdited());

    // The cards selected when the user answers are cleared, topics' cards included.
    presenter.answerAtOnce = false;
    // The alert now stays open until openAlertCompletion() is called, which leaves room to change
    // the selection between question and answer.
    operations->clearStudyStatisticsForSelectedCards();
    select({ { 0 } });
    presenter.openAlertCompletion(LWEditorAlertPresenter::kFirstButtonReturn);
    // Cards 0 and 1 are a and b inside the selected T1; c at index 2 lies outside and keeps its
    // rating.
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(studyCards.at(i)->studyStats()->numberOfRatings(), 0);
        EXPECT_EQ(studyCards.at(i)->reverseStudyStats()->numberOfRatings(), 0);
    }
    EXPECT_EQ(studyCards.at(2)->studyStats()->numberOfRatings(), 1);
    EXPECT_TRUE(document->isDocumentEdited());
    // Clearing marks the document as edited but can't be undone, which is why it asks first.
    EXPECT_FALSE(undoManager().canUndo());

    // Only what is selected when the user answers.
    presenter.alerts.clear();
    // Asked with c selected, answered with a selected. The rating left on c shows that the
    // selection is read at the answer, not remembered from the question.
    select({ { 1 } });
    operations->clearStudyStatisticsForSelectedCards();
    select({ { 0, 0 } });
    presenter.openAlertCompletion(LWEditorAlertPresenter::kFirstButtonReturn);
    EXPECT_EQ(studyCards.at(2)->studyStats()->numberOfRatings(), 1);

    // A selection of empty topics clears nothing and changes nothing.
    presenter.answerAtOnce = true;
    presenter.response = LWEditorAlertPresenter::kFirstButtonReturn;
    // A new deck is needed because the earlier clearing left the document edited, which would hide
    // the result checked here.
    openDeck({ lwTestTopic("E") });
    select({ { 0 } });
    operations->clearStudyStatisticsForSelectedCards();
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(LWCardOperationsTest, ANumberSignSearchEditsThatCardElseThePageIsSearched)
{
    // Sequence numbers count study cards alone while keys count topics too, so #2 is card b with
    // key 3. A number no card has, one too large for 64 bits, or text after the digits falls back
    // to the page search with the text unchanged.
    const QList<std::pair<QString, QStringList>> cases {
        { "#2", { "beginEditingCardWithId(c3, true, true)" } },
        { "see #3 ", { "beginEditingCardWithId(c4, true, true)" } },
        { "#9", { "findText(#9, true)", "setSearchResultSelectionStyle(false)" } },
        { "#2a", { "findText(#2a, true)", "setSearchResultSelectionStyle(false)" } },
        { "#99999999999999999999",
            { "findText(#99999999999999999999, true)", "setSearchResultSelectionStyle(false)" } },
    };
    for (const auto& [text, calls] : cases) {
        // Starts out empty, so an answer that never comes also fails the comparison. The callback
        // writes to this local variable and has to run before the loop moves on.
        std::optional<bool> found;
        operations->findAndHighlightNextText(text, true, [&found](bool answer) { found = answer; });
        EXPECT_EQ(page.takeCalls(), calls) << text.toStdString();
        // A direct hit makes one page call and answers true; the fallback makes two and answers
        // false here.
        EXPECT_EQ(found, calls.size() == 1) << text.toStdString();
    }
}

TEST_F(LWCardOperationsTest, EveryOperationReachesTheSavedFile)
{
    struct Case {
        const char* name;
        // Stored as a function so that it runs after the loop has prepared a new deck. It reaches
        // operations and controller through this, and so uses the objects current at that time.
        std::function<void()> operation;
        QString savedTree;
    };
    // Each case starts from T1[a b] c. The id c3 in the typing case is card b with key 3, which is
    // why b turns into "typed".
    const QList<Case> cases {
        { "add a study card", [this] { operations->addNewStudyCard(); }, "T1[a b] c ∅" },
        { "add a topic",
            [this] {
                select({ { 0, 0 } });
                operations->addNewTopicCard();
            },
            "T1[a b] Topic[] c" },
        { "delete",
            [this] {
                select({ { 0, 1 } });
                operations->deleteSelectedCards();
            },
            "T1[a] c" },
        { "cards from outside",
            [this] {
                operations->addExternalCards(
                    { lwTestStudyCard("<img src='card-attachment://new.png'>") }, { { "new.png", "png" } });
            },
            "T1[a b] c <img src='card-attachment://new.png'>" },
        { "move", [this] { operations->_acceptReorderingDrop({ cardWithKey(4) }, cardWithKey(1), 0); }, "T1[c a b]" },
        { "type", [this] { controller->cardTopWasModifiedWithNewValueDidRecordUndoAction("c3", "typed", false); },
            "T1[a typed] c" },
        { "undo",
            [this] {
                select({ { 1 } });
                operations->deleteSelectedCards();
                // Saves the deletion first, so the undo has to count as a change of its own and
                // the next save has to bring c back.
                savedAndReopenedDeck();
                undoManager().undo();
            },
            "T1[a b] c" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has run this once already; repeating it gives each case its own deck and
        // fresh keys, independent of the case before.
        SetUp();
        c.operation();
        EXPECT_TRUE(document->isDocumentEdited());
        std::shared_ptr<LWDeck> saved = savedAndReopenedDeck();
        ASSERT_TRUE(saved);
        EXPECT_EQ(lwTreeText(saved->cards()), c.savedTree);
        // The names are read after savedAndReopenedDeck(), which fills them. An image is expected
        // in the file just when the saved card text refers to it.
        EXPECT_EQ(
            reopenedAttachmentNames, c.savedTree.contains("new.png") ? QStringList { "new.png" } : QStringList {});
    }

    // Clearing statistics marks the document without an undo step.
    SetUp();
    // Rating alone leaves the document unedited, so the edited mark below must come from clearing.
    // No response is set in this test, so the presenter's preset answer has to be the one that
    // clears.
    lwFirstStudyCard(document->deck()->cards())->rate(1);
    select({ { 0, 0 } });
    operations->clearStudyStatisticsForSelectedCards();
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(lwFirstStudyCard(savedAndReopenedDeck()->cards())->studyStats()->numberOfRatings(), 0);
}
