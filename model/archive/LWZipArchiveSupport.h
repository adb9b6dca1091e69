#pragma once
// What the two archive writers share (LWZipArchive's minizip build and LWZipWriter): which files of a
// package folder become entries and in what order, the zip date of a file, the temporary file beside
// the target, syncing, and the writers' error. Internal to the model.
//
// Stateless; any thread.

#include "Error.h"
#include "LWZipArchive.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace lwzip {

// A zip date: local time, clamped to what the format can hold (1980-01-01 to 2107-12-31 23:59:58).
struct LocalDate {
    int year = 1980;
    int month = 1; // 1-12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
LocalDate localDateOf(const QDateTime& modified);
// The MS-DOS form stored in the headers: date in the high half, time (two-second steps) in the low.
quint32 dosDateOf(const LocalDate& date);

// The path of `path` below `folder` ("a/b" for "<folder>/a/b"), both absolute and cleaned first;
// nothing when either is relative or `path` does not lie strictly below `folder`.
std::optional<QString> pathBelow(const QString& folder, const QString& path);

// Every regular file below the folder (hidden ones included; no folders, links or special files),
// as entries named by their path relative to the folder, sorted by entry name. A relative folder is
// taken from the working folder.
QList<LWZipSourceFile> packageFiles(const QString& directoryPath);

// Whether the entry name needs the UTF-8 flag (bit 11): it holds a byte beyond ASCII.
bool needsUTF8Flag(const QByteArray& name);

// A new, empty file beside `target`, ".<target name>.<random base-36>.tmp", with the target's
// permissions when it exists: its descriptor, open for reading and writing and holding an exclusive
// flock, and its path in `temporaryPath`; -1 and the reason on failure. The caller keeps the
// descriptor open until the file is renamed or removed, which tells removeStaleTemporaryFilesBeside
// that the file is still being written.
int createTemporaryFileBeside(const QString& target, QString& temporaryPath, QString& reason);
// Removes the temporary files of `target` (the exact name pattern above) that nobody holds the lock
// of: what saves killed part-way left behind. Answers how many were removed.
int removeStaleTemporaryFilesBeside(const QString& target);
// fsync of the file or folder at the path, opened with `flags`.
bool syncPath(const QString& path, int flags);

// Closes the descriptor on a thread of its own: closing the last descriptor of a replaced file frees
// its blocks, which (where freed blocks are discarded) takes as long as writing a fair part of it.
void closeInBackground(int fd);

QString errnoText();
// Reads exactly `size` bytes at `offset` (retrying after signals); false on an error or a short file.
bool readAt(int fd, quint64 offset, char* data, qsizetype size);
// "LWPersistenceErrorDomain" -1, "Error compressing document to URL: <path>".
Error compressingError(const QString& path);

} // namespace lwzip
