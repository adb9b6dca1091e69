// Cards dragged within the outline: which drops are allowed, and moves that undo and redo exactly.

#include "LWEditorTestSupport.h"
#include "LWLocalizedStrings.h"

namespace {

// Each test starts from a deck opened afresh, changes it through the operations object and then
// checks three views of the result: the outline as tree() prints it, the calls recorded by the
// page, and the undo manager. Keys are given depth first, a topic before its own cards, so the
// page knows card c as c4. The empty topic E stands last because a drop behind the last top-level
// row depends on what that row is.
class LWCardMovesTest : public LWEditorFixture {
protected:
    // T1[a b] c E[], keys T1 1, a 2, b 3, c 4, E 5.
    void SetUp() override
    {
        openDeck({ lwTestTopic("T1", { lwTestStudyCard("a"), lwTestStudyCard("b") }), lwTestStudyCard("c"),
            lwTestTopic("E") });
    }
};

} // namespace

TEST_F(LWCardMovesTest, DropsAreAllowedWhereTheCardsCanGo)
{
    using Drop = LWTableOfContentsCardOperations::DropOperation;
    struct Case {
        const char* name;
        // Keys instead of cards; the loop looks them up in the deck open at that moment.
        QList<qint64> dragged; // empty: a drag from elsewhere
        bool fromApplication;
        qint64 target; // 0: the top level
        // -1 means onto the row itself, 0 and up the gap before that child. In T1[a b], index 2 is
        // the gap behind b.
        qint64 childIndex;
        Drop result;
    };
    // Near-identical drops differ on purpose: c may go to top-level gap 1 but not to -1, since the
    // last row E is a topic; and E refuses c alone at index 0 but takes it together with the topic
    // T1.
    const QList<Case> cases {
        { "another deck's rows onto the top level", {}, true, 0, 3, Drop::Copy },
        { "another deck's rows onto a topic", {}, true, 1, -1, Drop::Copy },
        { "another deck's rows onto a study card", {}, true, 4, -1, Drop::None },
        { "a drag from outside the application", {}, false, 0, 0, Drop::None },
        { "onto the top level behind a last topic", { 4 }, false, 0, -1, Drop::None },
        { "between top-level rows", { 4 }, false, 0, 1, Drop::Move },
        { "onto a topic", { 4 }, false, 1, -1, Drop::Move },
        { "into the dragged topic", { 1 }, false, 1, 0, Drop::None },
        { "onto a study card", { 2 }, false, 4, -1, Drop::None },
        { "between a study card's rows", { 2 }, false, 4, 0, Drop::None },
        { "into a topic with cards", { 4 }, false, 1, 2, Drop::Move },
        { "a study card into an empty topic", { 4 }, false, 5, 0, Drop::None },
        { "a topic into an empty topic", { 1, 4 }, false, 5, 0, Drop::Move },
    };
    for (const Case& c : cases) {
        LWCardList dragged;
        for (qint64 key : c.dragged)
            dragged << cardWithKey(key);
        // The key 0 becomes a null target, which stands for the top level, so cardWithKey is not
        // asked for a key that no card has.
        EXPECT_EQ(operations->validateDrop(
                      dragged, c.fromApplication, c.target ? cardWithKey(c.target) : nullptr, c.childIndex),
            c.result)
            << c.name;
    }
    // Opening another deck starts the keys at 1 again, so key 1 is now card a. The last row is a
    // study card here, and the drop at -1 that was refused above becomes a move.
    openDeck({ lwTestStudyCard("a") });
    EXPECT_EQ(operations->validateDrop({ cardWithKey(1) }, false, nullptr, -1), Drop::Move);
}

TEST_F(LWCardMovesTest, AMoveIsOneStepThatUndoesAndRedoesExactly)
{
    // The list order decides, not the outline order: c goes in at 0 and a behind it, which gives c
    // a b although a stood first before.
    ASSERT_TRUE(operations->_acceptReorderingDrop({ cardWithKey(4), cardWithKey(2) }, cardWithKey(1), 0));
    EXPECT_EQ(tree(), "T1[c a b] E[]");
    EXPECT_EQ(undoManager().undoActionName(), LWDeckViewLocalizedString("UndoMovingCards"));
    // Removals and insertions leave the numbering to the one renumbering at the end.
    const QStringList calls = page.takeCalls();
    EXPECT_EQ(calls.first(), "deleteCardsWithIds([c4], false)");
    EXPECT_EQ(
        calls.mid(calls.size() - 2), QStringList({ "updateCardSequenceNumbers()", "selectCardWithId(c2, true)" }));
    // A moved card keeps its key, so the page's id c4 and the undo step still name the same card.
    EXPECT_EQ(document->deck()->cards().at(0)->cards()->at(0)->primaryKey(), 4);
    EXPECT_EQ(lwFirstStudyCard(document->deck()->cards())->sequenceNumber(), 1);

    undoManager().undo();
    EXPECT_EQ(tree(), "T1[a b] c E[]");
    undoManager().redo();
    EXPECT_EQ(tree(), "T1[c a b] E[]");
    // The second undo shows that redo left a working step behind. Move, undo, redo and undo cancel
    // out, so the document counts as unedited again.
    undoManager().undo();
    EXPECT_EQ(tree(), "T1[a b] c E[]");
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(LWCardMovesTest, ACardDraggedWithItsTopicMovesInsideIt)
{
    // Card b lies inside the dragged T1 and travels with it; taken separately it would end up as a
    // top-level row of its own.
    ASSERT_TRUE(operations->_acceptReorderingDrop({ cardWithKey(1), cardWithKey(3) }, nullptr, -1));
    EXPECT_EQ(tree(), "c E[] T1[a b]");
    undoManager().undo();
    EXPECT_EQ(tree(), "T1[a b] c E[]");

    // Into a dragged topic, nothing moves; a drop right where the card is leaves no step.
    EXPECT_FALSE(operations->_acceptReorderingDrop({ cardWithKey(1) }, cardWithKey(1), 0));
    // Card c is at top-level index 1 and gap 2 lies right behind it, so it lands where it was. The
    // drop still counts as accepted, and canUndo() can be false because the earlier move has
    // already been undone.
    EXPECT_TRUE(operations->_acceptReorderingDrop({ cardWithKey(4) }, nullptr, 2));
    EXPECT_EQ(tree(), "T1[a b] c E[]");
    EXPECT_FALSE(undoManager().canUndo());
}
