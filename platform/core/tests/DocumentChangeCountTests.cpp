#include "DocumentChangeCount.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives a DocumentChangeCount the way a document with an undo stack does. Each step is one
// letter; the expected text has one 'E' (edited) or '.' (clean) after each step.
//   p push a step   u undo   r redo   x remove all steps
//   d change done   n change undone   c change cleared
//   b begin a save  s the save succeeded   f the save failed
std::string run(const std::string& steps)
{
    DocumentChangeCount changes;
    QList<quintptr> stack;
    quintptr nextStep = 1;
    int index = 0;
    std::string edited;
    for (char step : steps) {
        switch (step) {
        case 'p':
            stack.resize(index);
            stack.append(nextStep++);
            changes.undoStackChanged(++index, stack);
            break;
        case 'u':
            changes.undoStackChanged(--index, stack);
            break;
        case 'r':
            changes.undoStackChanged(++index, stack);
            break;
        case 'x':
            stack.clear();
            index = 0;
            changes.undoStackChanged(index, stack);
            break;
        case 'd':
            changes.update(DocumentChangeType::ChangeDone);
            break;
        case 'n':
            changes.update(DocumentChangeType::ChangeUndone);
            break;
        case 'c':
            changes.update(DocumentChangeType::ChangeCleared);
            break;
        case 'b':
            changes.beginSave();
            break;
        case 's':
            changes.saveSucceeded();
            break;
        case 'f':
            changes.saveEnded();
            break;
        }
        edited += changes.isEdited() ? 'E' : '.';
    }
    return edited;
}

} // namespace

TEST(DocumentChangeCount, FollowsUndoPositionsCountsAndSaves)
{
    struct Case {
        const char* what;
        std::string steps;
        std::string edited;
    };
    const std::vector<Case> cases {
        { "undo back to the saved state is clean, redo is not", "puru", "E.E." },
        { "changes without undo are counted", "ddnn", "EEE." },
        { "cleared makes the current state the saved one", "pdcu", "EE.E" },
        { "a new step in place of the undone saved one: the saved state is gone", "pbsup", "EE.EE" },
        { "a step pushed below the saved state makes it unreachable", "ppbsupuu", "EEE.EEEE" },
        { "a change during a save keeps the document edited", "pbpsu", "EEEE." },
        { "undo and a new step during a save: the saved state is unreachable", "pbupsu", "EE.EEE" },
        { "a failed save changes nothing", "pbfu", "EEE." },
        { "removing all steps at the saved state keeps it clean", "pbsxpu", "EE..E." },
        { "removing all steps away from the saved state keeps it edited", "pbspxp", "EE.EEE" },
        { "cleared during a save wins over the older snapshot", "pbcs", "EE.." },
        { "removing all steps during a save keeps the snapshot at the current state", "pbxsp", "EEE.E" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.steps), c.edited) << c.what << " (" << c.steps << ")";
}
