#pragma once
// PanelFolders: where the application's file panels start.
//
// A panel starts in the folder the user last chose a file or folder in during this run; before the
// first choice, in the documents folder; without one (or when it does not exist), in the home
// folder. Never the process's working folder, which for a program started from a desktop menu is
// an arbitrary place.
//
// Process-wide; main thread only.

#include <QString>

class QFileDialog;

namespace PanelFolders {

// The folder a panel opens in now (an existing, absolute path).
QString startFolder();

// Notes the folder of a chosen path: the path itself when it is a folder, else its parent.
void noteChosenPath(const QString& path);

// Points `panel` at startFolder() and notes the user's choice when the panel is accepted.
void follow(QFileDialog* panel);

// Forgets the noted folder (tests).
void reset();

} // namespace PanelFolders
