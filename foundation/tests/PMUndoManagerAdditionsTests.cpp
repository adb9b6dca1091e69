/*
 * Checks that pmIsActiveRightNow answers true only while an undo or a redo runs its action, and
 * false before, afterwards and for a null manager.
 */
#include "PMUndoManagerAdditions.h"
#include "UndoManager.h"

#include <gtest/gtest.h>

TEST(PMUndoManagerAdditions, ActiveOnlyWhileReplaying)
{
    UndoManager undo;
    QList<bool> seen;
    std::function<void()> toggle = [&] {
        seen.append(pmIsActiveRightNow(&undo));
        // Registering again during the undo gives redo() an action to run, hence two entries in
        // seen.
        undo.registerUndo(toggle);
    };
    undo.registerUndo(toggle);
    EXPECT_FALSE(pmIsActiveRightNow(&undo));
    undo.undo();
    undo.redo();
    EXPECT_EQ(seen, QList<bool>({ true, true }));
    EXPECT_FALSE(pmIsActiveRightNow(&undo));
    EXPECT_FALSE(pmIsActiveRightNow(nullptr));
}
