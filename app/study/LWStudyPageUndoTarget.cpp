/*
 * Passes undo and redo on to the web page's own actions and reports their enabled state. Once the
 * page is destroyed the guarded pointer is null: both queries answer false and both commands do
 * nothing.
 */
#include "LWStudyPageUndoTarget.h"

#include <QAction>

LWStudyPageUndoTarget::LWStudyPageUndoTarget(QWebEnginePage* page, QObject* parent)
    : LWUndoTarget(parent)
    , m_page(page)
{
    if (!page)
        return;
    // QAction::changed also fires for changes other than the enabled state, so listeners should
    // query canUndo and canRedo again.
    connect(page->action(QWebEnginePage::Undo), &QAction::changed, this, &LWUndoTarget::changed);
    connect(page->action(QWebEnginePage::Redo), &QAction::changed, this, &LWUndoTarget::changed);
}

bool LWStudyPageUndoTarget::canUndo() const
{
    return m_page && m_page->action(QWebEnginePage::Undo)->isEnabled();
}

bool LWStudyPageUndoTarget::canRedo() const
{
    return m_page && m_page->action(QWebEnginePage::Redo)->isEnabled();
}

void LWStudyPageUndoTarget::undo()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Undo);
}

void LWStudyPageUndoTarget::redo()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Redo);
}
