#pragma once
// LWUndoTarget: what a deck window's Edit ▸ Undo and Redo act on. The window binds its two actions
// to the target of the view that shows: the document's undo manager for the card editor, the study
// page's own text undo for the study screen, and an inert target (nothing to undo, ever) for every
// other view, so that Undo and Redo do nothing in the ratings and error views.
//
// changed() is emitted whenever canUndo, canRedo or the action names may differ. Main thread only.
// A target does not own what it adapts.

#include <QObject>
#include <QPointer>
#include <QString>

class UndoManager;

class LWUndoTarget : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // The name of the step Undo or Redo would replay; empty when it has none.
    virtual QString undoActionName() const = 0;
    virtual QString redoActionName() const = 0;

signals:
    void changed();
};

// The target of an UndoManager (a document's): follows its changed() signal.
class LWUndoManagerUndoTarget : public LWUndoTarget {
    Q_OBJECT
public:
    explicit LWUndoManagerUndoTarget(UndoManager* undoManager, QObject* parent = nullptr);

    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;
    QString undoActionName() const override;
    QString redoActionName() const override;

private:
    QPointer<UndoManager> m_undoManager;
};

// Registers nothing and replays nothing: the undo manager of views without undo.
class LWInertUndoTarget : public LWUndoTarget {
    Q_OBJECT
public:
    using LWUndoTarget::LWUndoTarget;

    bool canUndo() const override { return false; }
    bool canRedo() const override { return false; }
    void undo() override { }
    void redo() override { }
    QString undoActionName() const override { return {}; }
    QString redoActionName() const override { return {}; }
};
