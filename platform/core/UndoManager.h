#pragma once
// UndoManager: undo and redo with the register-after-doing model, over QUndoStack.
//
// A change is made first; then the code that made it registers a block that reverses it. While a
// step is being undone, whatever the undo blocks register becomes that step's redo; while it is
// being redone, whatever the redo blocks register becomes its undo again. So an undo block that
// re-registers the opposite change gives a step that can be undone and redone any number of times.
//
// Steps: each registration outside a group is a step of its own. beginUndoGrouping()/
// endUndoGrouping() (nestable) gather every registration in between into one step; an empty group
// leaves no step. A step is replayed in reverse order of registration. A step whose replay
// registers nothing is dropped, since it could not be replayed back.
//
// Main thread only. The manager owns its QUndoStack and the steps in it; undoStack() is for binding
// Qt actions (createUndoAction and the like), never for pushing commands of one's own.

#include <QObject>
#include <QString>
#include <functional>

class QUndoStack;

class UndoManager : public QObject {
    Q_OBJECT
public:
    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // Records how to reverse a change that has just been made (see above for undo and redo).
    void registerUndo(std::function<void()> undo);

    // Names the step being recorded: the open group, else the step being replayed, else the latest
    // step. The same name serves as undo and as redo name.
    void setActionName(const QString& name);

    bool canUndo() const;
    bool canRedo() const;
    // Replays the latest step (or the latest undone step). Ignored, and logged, while a group is
    // open or a replay is running.
    void undo();
    void redo();
    QString undoActionName() const;
    QString redoActionName() const;

    void beginUndoGrouping();
    void endUndoGrouping(); // an unmatched call is logged and ignored
    int groupingLevel() const { return m_groupingLevel; }

    bool isUndoing() const { return m_replay == Replay::Undoing; }
    bool isRedoing() const { return m_replay == Replay::Redoing; }

    // Forgets every step, and the registrations of an open group. Ignored during a replay.
    void removeAllActions();

    QUndoStack* undoStack() const { return m_stack; }

signals:
    // The steps, their names or the undo/redo position changed.
    void changed();

private:
    class Step;
    friend class Step;
    enum class Replay { None, Undoing, Redoing };

    void push(Step* step);
    Step* latestStep() const;
    bool mayReplay(const char* operation) const;

    QUndoStack* m_stack;
    Step* m_openGroup = nullptr; // owned until pushed
    int m_groupingLevel = 0;
    Replay m_replay = Replay::None;
    Step* m_replaying = nullptr;
};
