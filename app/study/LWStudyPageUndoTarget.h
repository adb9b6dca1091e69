#pragma once
// LWStudyPageUndoTarget: the study page's own text undo (typing an answer) as the target of the deck
// window's Undo and Redo while the study screen shows, so that typing on the page never reaches the
// document's undo history. It replays Chromium's editing undo of the page and follows the enabled
// state of the page's Undo and Redo actions. Main thread only; the page is watched, not owned.

#include "LWUndoTarget.h"

#include <QPointer>
#include <QWebEnginePage>

class LWStudyPageUndoTarget : public LWUndoTarget {
    Q_OBJECT
public:
    explicit LWStudyPageUndoTarget(QWebEnginePage* page, QObject* parent = nullptr);

    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;
    QString undoActionName() const override { return {}; }
    QString redoActionName() const override { return {}; }

private:
    QPointer<QWebEnginePage> m_page;
};
