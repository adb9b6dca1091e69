#pragma once
// The session temporary folder: a folder of this launch alone in the system's temporary folder,
// "session-" followed by the process's globally unique string, where downloaded and temporary
// images live until the application ends.
//
// The system's temporary folder is shared by every user of the machine, so the folder is created
// with mode 0700 and only when nothing exists under its name: a folder, file or link that someone
// placed there beforehand is never used or followed.
//
// The unique string ends with the process id, so a later launch can tell the folders of processes
// that ended without removing theirs (a crash) and sweep them. A process id that has been reused
// keeps such a folder until that process ends too, never the other way round.
//
// Class operations only, no state; any thread.

#include "Error.h"

#include <QString>
#include <functional>
#include <optional>

class LWSessionTemporaryDirectory {
public:
    LWSessionTemporaryDirectory() = delete;

    static inline const QString kNamePrefix = QStringLiteral("session-");
    static inline const QString kErrorDomain = QStringLiteral("NSPOSIXErrorDomain");

    // This process's globally unique string: an upper-case UUID, "-", the decimal process id. The
    // same for the life of the process.
    static QString processGloballyUniqueString();

    // The process id in a session folder name made by this class, or nothing for any other name.
    static std::optional<qint64> processIdentifierOfFolderName(const QString& name);

    // Creates `parentFolder`/session-`uniqueString` (the parent with intermediate folders if
    // needed; made absolute, the system's temporary folder when empty) with mode 0700 and answers
    // its absolute path. Nothing, and the system's error, when anything exists under that
    // name or the folder cannot be made.
    static std::optional<QString> create(
        const QString& parentFolder, const QString& uniqueString, Error* error = nullptr);

    // Whether a process with this id exists (it may belong to another user).
    static bool isProcessRunning(qint64 processIdentifier);

    // Removes the session folders in `parentFolder` that this user owns, that are real folders (not
    // links), and whose process is no longer running according to `isRunning` (by default
    // isProcessRunning). Answers how many were removed.
    static int removeStaleSessionFolders(
        const QString& parentFolder, const std::function<bool(qint64 processIdentifier)>& isRunning = {});

    // Removes the folder and everything in it without following links; failures are ignored.
    static void remove(const QString& path);
};
