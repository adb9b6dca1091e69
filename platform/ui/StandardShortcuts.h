#pragma once
// StandardShortcuts: the keys of the standard commands (New, Save As, Find Next, ...).
//
// Qt takes them from the desktop's key scheme, and without one (a bare X session, some window
// managers) several are empty: Save As had no key at all. The application's keyboard-shortcuts page
// promises fixed keys, so every standard command gets the key that page lists, plus whatever the
// desktop's scheme adds.
//
// Pure; main thread (QKeySequence reads the platform theme).

#include <QKeySequence>
#include <QList>

class QAction;

// The desktop's keys for `key` with the application's own listed key first; empty only for
// commands the application lists no key for and the desktop has none.
QList<QKeySequence> standardShortcuts(QKeySequence::StandardKey key);

// Gives `action` the keys of `key` (standardShortcuts) and returns it.
QAction* withStandardShortcuts(QKeySequence::StandardKey key, QAction* action);
