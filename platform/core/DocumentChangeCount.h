#pragma once
// DocumentChangeCount: whether a document's contents differ from the contents last read or saved.
//
// Two sources of change meet here. Changes recorded on the document's undo stack are followed by
// position: the saved state is a position in the stack (the number of steps applied), and the
// document is edited while the current position differs from it. Moving back to the saved position
// by undo or redo makes the document clean again. The stack is told as its list of step
// identities, so a new step that replaced undone ones is told apart from a redo even where the
// position and the number of steps are the same: once a step below the saved position is replaced
// or removed, the saved state can no longer be reached and the document stays edited until the
// next save. Removing all steps changes no contents. Changes made without the undo stack are
// counted (done and redone +1, undone -1).
//
// A save takes a snapshot when it captures the contents (beginSave); when it succeeds, the
// snapshot becomes the saved state (saveSucceeded), so changes made while the save ran still count.
// Only one save at a time is followed; a failed save leaves everything as it was (saveEnded).
//
// A plain value, used on the document's thread only.

#include <QList>
#include <QtGlobal>
#include <optional>

enum class DocumentChangeType {
    ChangeDone,
    ChangeUndone,
    ChangeRedone,
    ChangeCleared, // the current contents are the saved contents (after a read or a revert)
};

class DocumentChangeCount {
public:
    // A change made without the undo stack.
    void update(DocumentChangeType change);

    // The undo stack now holds `steps` (an identity per step, bottom first; a new step never has
    // the identity of the step it replaces) and stands at `index`.
    void undoStackChanged(int index, const QList<quintptr>& steps);

    bool isEdited() const;

    // Snapshot of the contents a save is capturing now; replaces an earlier snapshot.
    void beginSave();
    // The save of the snapshot reached the disk: the snapshot becomes the saved state.
    void saveSucceeded();
    // The save failed: forget the snapshot.
    void saveEnded();

private:
    static constexpr int kUnreachable = -1;
    void dropStepsAbove(int& position, int keptBelowOrAt) const;

    qint64 m_count = 0; // changes outside the undo stack since the saved state
    int m_index = 0;
    QList<quintptr> m_steps;
    int m_savedIndex = 0;

    struct Snapshot {
        qint64 count;
        int index; // follows the stack like m_savedIndex while the save runs
    };
    std::optional<Snapshot> m_saving;
};
