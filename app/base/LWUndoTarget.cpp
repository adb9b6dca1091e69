/*
 * Forwards undo calls and queries to an UndoManager that is held weakly. With no manager, or once
 * it is destroyed, the queries answer false or an empty name, and undo and redo do nothing.
 */
#include "LWUndoTarget.h"

#include "UndoManager.h"

LWUndoManagerUndoTarget::LWUndoManagerUndoTarget(UndoManager* undoManager, QObject* parent)
    : LWUndoTarget(parent)
    , m_undoManager(undoManager)
{
    // Signal is chained to signal, so listeners need to know only the target.
    if (undoManager)
        connect(undoManager, &UndoManager::changed, this, &LWUndoTarget::changed);
}

bool LWUndoManagerUndoTarget::canUndo() const
{
    return m_undoManager && m_undoManager->canUndo();
}

bool LWUndoManagerUndoTarget::canRedo() const
{
    return m_undoManager && m_undoManager->canRedo();
}

void LWUndoManagerUndoTarget::undo()
{
    if (m_undoManager)
        m_undoManager->undo();
}

void LWUndoManagerUndoTarget::redo()
{
    if (m_undoManager)
        m_undoManager->redo();
}

QString LWUndoManagerUndoTarget::undoActionName() const
{
    return m_undoManager ? m_undoManager->undoActionName() : QString();
}

QString LWUndoManagerUndoTarget::redoActionName() const
{
    return m_undoManager ? m_undoManager->redoActionName() : QString();
}
