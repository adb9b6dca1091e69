/*
 * Reports a replay in either direction, testing the pointer first.
 */
#include "PMUndoManagerAdditions.h"

#include "UndoManager.h"

bool pmIsActiveRightNow(const UndoManager* undoManager)
{
    return undoManager && (undoManager->isUndoing() || undoManager->isRedoing());
}
