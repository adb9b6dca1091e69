/*
 * Puts together the key list of a standard command: a fixed table supplies the first keys, and the
 * ones Qt reports for the running desktop follow, without empty or repeated sequences. Nothing is
 * cached, so each call reads the desktop's bindings afresh.
 */
#include "StandardShortcuts.h"

#include <QAction>

namespace {

// The keys the keyboard-shortcuts page lists for the standard commands.
QList<QKeySequence> listedKeys(QKeySequence::StandardKey key)
{
    switch (key) {
    case QKeySequence::New:
        return { QKeySequence(Qt::CTRL | Qt::Key_N) };
    case QKeySequence::Open:
        return { QKeySequence(Qt::CTRL | Qt::Key_O) };
    case QKeySequence::Save:
        return { QKeySequence(Qt::CTRL | Qt::Key_S) };
    case QKeySequence::SaveAs:
        return { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) };
    case QKeySequence::Print:
        return { QKeySequence(Qt::CTRL | Qt::Key_P) };
    case QKeySequence::Close:
        return { QKeySequence(Qt::CTRL | Qt::Key_W) };
    case QKeySequence::Quit:
        return { QKeySequence(Qt::CTRL | Qt::Key_Q) };
    case QKeySequence::ZoomIn:
        // On many layouts plus is the shifted equals key, so Ctrl+= lets the user zoom in without
        // holding Shift.
        return { QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal) };
    case QKeySequence::ZoomOut:
        return { QKeySequence(Qt::CTRL | Qt::Key_Minus) };
    case QKeySequence::Find:
        return { QKeySequence(Qt::CTRL | Qt::Key_F) };
    case QKeySequence::FindNext:
        return { QKeySequence(Qt::Key_F3) };
    case QKeySequence::FindPrevious:
        return { QKeySequence(Qt::SHIFT | Qt::Key_F3) };
    case QKeySequence::Undo:
        return { QKeySequence(Qt::CTRL | Qt::Key_Z) };
    case QKeySequence::Redo:
        return { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) };
    case QKeySequence::Cut:
        return { QKeySequence(Qt::CTRL | Qt::Key_X) };
    case QKeySequence::Copy:
        return { QKeySequence(Qt::CTRL | Qt::Key_C) };
    case QKeySequence::Paste:
        return { QKeySequence(Qt::CTRL | Qt::Key_V) };
    case QKeySequence::SelectAll:
        return { QKeySequence(Qt::CTRL | Qt::Key_A) };
    default:
        // A command without a fixed key gets the desktop's keys alone.
        return {};
    }
}

} // namespace

QList<QKeySequence> standardShortcuts(QKeySequence::StandardKey key)
{
    QList<QKeySequence> keys = listedKeys(key);
    // Appending keeps the fixed key first, which is the one QAction treats as its primary
    // shortcut. For FindNext, a desktop reporting F3 and Ctrl+G gives F3, Ctrl+G: its F3 is a
    // repeat.
    for (const QKeySequence& desktop : QKeySequence::keyBindings(key))
        if (!desktop.isEmpty() && !keys.contains(desktop))
            keys.append(desktop);
    return keys;
}

QAction* withStandardShortcuts(QKeySequence::StandardKey key, QAction* action)
{
    // Replaces shortcuts the action had before, so extra keys must be added after this call.
    action->setShortcuts(standardShortcuts(key));
    return action;
}
