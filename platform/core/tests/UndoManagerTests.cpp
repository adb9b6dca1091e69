#include "UndoManager.h"

#include <QSignalSpy>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {
// A counter changed the way documents change their model: make the change, then register its
// reverse, which goes through the same path and so registers the redo.
struct Counter {
    UndoManager undo;
    int value = 0;
    QList<std::pair<bool, bool>> seenInBlocks; // (isUndoing, isRedoing) inside each replayed block

    void add(int delta)
    {
        value += delta;
        undo.registerUndo([this, delta] {
            seenInBlocks.append({ undo.isUndoing(), undo.isRedoing() });
            add(-delta);
        });
    }
};
} // namespace

TEST(UndoManager, UndoAndRedoReplayRegisteredSteps)
{
    Counter c;
    c.add(5);
    c.undo.setActionName(QStringLiteral("Add Five"));
    c.add(3);
    c.undo.setActionName(QStringLiteral("Add Three"));
    EXPECT_EQ(c.undo.undoActionName(), QStringLiteral("Add Three"));
    EXPECT_FALSE(c.undo.canRedo());

    c.undo.undo();
    EXPECT_EQ(c.value, 5);
    EXPECT_EQ(c.undo.undoActionName(), QStringLiteral("Add Five"));
    EXPECT_EQ(c.undo.redoActionName(), QStringLiteral("Add Three"));
    c.undo.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_FALSE(c.undo.canUndo());

    c.undo.redo();
    c.undo.redo();
    EXPECT_EQ(c.value, 8);
    EXPECT_FALSE(c.undo.canRedo());
    // Steps survive any number of round trips.
    c.undo.undo();
    c.undo.redo();
    EXPECT_EQ(c.value, 8);
    EXPECT_EQ(c.undo.undoActionName(), QStringLiteral("Add Three"));

    // The blocks saw which way they were replayed.
    const QList<std::pair<bool, bool>> expected { { true, false }, { true, false }, { false, true }, { false, true },
        { true, false }, { false, true } };
    EXPECT_EQ(c.seenInBlocks, expected);
    EXPECT_FALSE(c.undo.isUndoing());
    EXPECT_FALSE(c.undo.isRedoing());

    // A new change after an undo drops the undone step.
    c.undo.undo();
    c.add(100);
    EXPECT_FALSE(c.undo.canRedo());
    EXPECT_EQ(c.value, 105);
}

TEST(UndoManager, NestedGroupsMakeOneStep)
{
    Counter c;
    c.undo.beginUndoGrouping();
    c.add(1);
    c.undo.beginUndoGrouping();
    c.add(2);
    c.undo.endUndoGrouping();
    c.add(4);
    c.undo.setActionName(QStringLiteral("Add Several"));
    // No replay while the group is open.
    c.undo.undo();
    EXPECT_EQ(c.value, 7);
    c.undo.endUndoGrouping();

    c.undo.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_FALSE(c.undo.canUndo());
    EXPECT_EQ(c.undo.redoActionName(), QStringLiteral("Add Several"));
    c.undo.redo();
    EXPECT_EQ(c.value, 7);
    EXPECT_EQ(c.undo.undoStack()->count(), 1);

    // An empty group leaves no step; an unmatched end is ignored.
    c.undo.beginUndoGrouping();
    c.undo.endUndoGrouping();
    c.undo.endUndoGrouping();
    EXPECT_EQ(c.undo.undoStack()->count(), 1);
    EXPECT_EQ(c.undo.groupingLevel(), 0);
}

TEST(UndoManager, StepWithoutWayBackIsDroppedAndChangesAreSignalled)
{
    UndoManager undo;
    QSignalSpy changed(&undo, &UndoManager::changed);
    int value = 1;
    undo.registerUndo([&] { value = 0; }); // registers no redo
    undo.setActionName(QStringLiteral("Set"));
    EXPECT_GE(changed.count(), 2);

    undo.undo();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(undo.canRedo());
    EXPECT_FALSE(undo.canUndo());

    undo.registerUndo([] {});
    changed.clear();
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_GE(changed.count(), 1);
}
