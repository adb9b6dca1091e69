#pragma once
// LWApplicationFolders: where the application keeps its files, for every part that reads or writes
// them: the log file, the data folder, and the first version's data inside it.
//
// Class operations only; any thread.

#include <QString>
#include <QUrl>
#include <optional>

class LWApplicationFolders {
public:
    LWApplicationFolders() = delete;

    // <state folder>/<bundle identifier>/<bundle name>.log, the state folder being $XDG_STATE_HOME
    // (when absolute), else ~/.local/state; ~/.qttest/state in QStandardPaths' test mode.
    static QString applicationLogFilePath();
    // <generic data folder>/<bundle identifier>; nothing when the bundle has no identifier.
    static std::optional<QUrl> applicationDataDirectoryURL();
    static std::optional<QUrl> versionOneAppDataDirectoryURL(); // the application data folder
    static std::optional<QUrl> legacyStudydecksDirectoryURL(); // the version-1 data folder + "decks"
    // The version-1 deck store: the version-1 data folder + "DeckLibrary_v1".
    static std::optional<QString> deckStoreV1Path();
};
