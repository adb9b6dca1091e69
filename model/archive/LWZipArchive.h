#pragma once
// LWZipArchive: writing and unpacking the zip container of deck documents (minizip 1.1, and
// LWZipWriter for whole archives).
//
// - createZipFileAtPath builds a new archive from every regular file below a folder: entry names are
//   the paths relative to the folder with "/" between components, in sorted order, deflated at
//   level 0, dated with each file's modification time (local time, as zip records it), with the
//   UTF-8 name flag for names beyond ASCII, and without entries for folders, links or special
//   files. The archive is written to a temporary file beside the target, flushed to disk and then
//   renamed over the target, so the target is always either the old archive or the complete new one.
//   LWZipWriter writes it, byte for byte as minizip would (_createZipFileWithMinizipAtPath); a
//   writer kept from one build to the next copies the entries that did not change.
// - appendFilesToZipFileAtPath adds files to an existing archive in place, written the same way. It
//   is not crash-safe: use it on an archive nobody else sees yet.
// - unzipFileAtPath / unzipArchive unpack a whole archive into a folder. Archives come from other
//   people, so nothing is written unless every entry passes: names must be relative paths of single
//   safe file names (no "/" at the start, no drive prefix, no backslash, NUL, empty, "." or ".."
//   component, valid UTF-8); entries must not be links or special files, nor encrypted; each entry
//   is at most LWZipReadArchive::kMaximumEntrySize bytes and all together at most
//   kMaximumTotalSize. Only folders and regular files are created, never through an existing link;
//   files are streamed in chunks with a checked byte count and CRC. Existing files are overwritten.
//   A failed unpack removes the destination folder when it created it.
//   Deck documents unpack with `skippedEntries` given: entries that are unusable by the rule of
//   unusableEntryReason (the one the lazy reader LWZipBackedFileWrapper follows too) are then left
//   out and listed instead of failing the unpack, so a deck that opened without them also saves
//   without them. Sizes, damage and everything else fail as before.
//
// Errors: domain "LWPersistenceErrorDomain", code -1, with the recovery suggestion "Error
// compressing document to URL: %@" (target path) or "Error decompressing document at URL: %@"
// (archive path); the details are logged as warnings.
//
// Class operations only, no shared state; any thread. Callers keep others from changing the folder
// or archive while an operation runs.

#include "Error.h"
#include "FileIdentity.h"
#include "LWZipReadArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A file to append: its bytes come from `sourcePath` and go to the entry `entryName`.
struct LWZipSourceFile {
    QString entryName;
    QString sourcePath;
};

class LWZipArchive {
public:
    LWZipArchive() = delete;

    static constexpr quint64 kMaximumTotalSize = quint64(4) << 30;

    // Builds the archive at `path` from the folder at `directoryPath`. A source file larger than
    // LWZipReadArchive::kMaximumEntrySize fails the build: the archive could not be read back.
    static bool createZipFileAtPath(const QString& path, const QString& directoryPath, Error* error = nullptr);

    // The same archive built entry by entry with minizip: what LWZipWriter falls back to for archives
    // that need zip64 records, and the reference its bytes are checked against. `archiveCheck`, when
    // given, must pass the complete temporary archive before it replaces the target; `replaceCheck`,
    // when given, is asked right before the rename (LWZipWriter::ReplaceCheck): a refusal leaves the
    // target alone, fails and sets `targetChanged`. `written` receives the identity of the new file.
    static bool _createZipFileWithMinizipAtPath(const QString& path, const QString& directoryPath,
        Error* error = nullptr, const std::function<bool(const QString&, QString&)>& archiveCheck = {},
        const std::function<bool(const QString&, QString&)>& replaceCheck = {}, bool* targetChanged = nullptr,
        FileIdentity* written = nullptr);

    // Appends the files to the archive at `path` (entry names checked as for unpacking).
    static bool appendFilesToZipFileAtPath(
        const QString& path, const QList<LWZipSourceFile>& files, Error* error = nullptr);

    // Unpacks the archive at `archivePath` into the folder at `destinationPath` (created if missing).
    // With `skippedEntries`, unusable entries are left out and their names appended there.
    static bool unzipFileAtPath(const QString& archivePath, const QString& destinationPath, Error* error = nullptr,
        QStringList* skippedEntries = nullptr);
    // The same for an archive that is already open.
    static bool unzipArchive(const LWZipReadArchive& archive, const QString& destinationPath, Error* error = nullptr,
        QStringList* skippedEntries = nullptr);

    // Whether a stored entry name is a relative path of single safe file names (a trailing "/" marks
    // a folder); otherwise false with the reason.
    static bool isSafeEntryName(const QByteArray& rawName, QString& reason);

    // Why a deck reader leaves the entry out, or empty text when it is usable: a name that is not
    // safe (isSafeEntryName), a symbolic link or special file, encryption, or a compression method
    // other than stored (0) and deflate (8). The lazy reader and the unpacking of a deck both follow
    // this one rule, so what a deck shows when opened is what its next save writes.
    static QString unusableEntryReason(const LWZipEntryInfo& entry);
    // The entry's name for logs and for the user: as stored when that is UTF-8 without control
    // characters, otherwise percent-encoded, so that NUL bytes and broken UTF-8 show.
    static QString displayNameOfEntry(const LWZipEntryInfo& entry);
};
