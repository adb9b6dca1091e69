#pragma once
// Additions to UndoManager. Main thread, like the undo manager itself.

class UndoManager;

// True while the undo manager replays an undo or a redo step; code that records undoable changes
// asks it so as not to record steps during a replay. A null manager is never active.
bool pmIsActiveRightNow(const UndoManager* undoManager);
