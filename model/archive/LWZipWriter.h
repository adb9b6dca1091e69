#pragma once
// LWZipWriter: builds the zip archive of a package folder (what LWZipArchive::createZipFileAtPath
// describes), byte for byte the archive minizip builds, and remembers what it wrote, so that its next
// build copies the entries whose files did not change instead of reading and checksumming them again.
//
// The bytes: for each regular file, in name order, a local header (version 20; flags 0, or bit 11 for
// a name beyond ASCII; method 8; DOS date; CRC-32; sizes; the name; no extra field) and the file
// deflated by zlib at level 0, fed as minizip feeds it (64 KiB in, 64 KiB out) so that the stored
// blocks fall where minizip's fall; then the central directory (made by 0, version 20, the internal
// text attribute only when zlib reports text, external attributes 0) and its end record without a
// comment. An archive that would need zip64 records (65535 entries or more, or offsets past 4 GiB) is
// built by minizip instead (LWZipArchive::_createZipFileWithMinizipAtPath).
//
// Copying: a build remembers each entry's file (device, inode, size, modification and change times)
// and where the entry's bytes sit, and the archive it wrote (its identity and its central directory).
// The next build copies an entry's stored bytes from that archive (copy_file_range, else read and
// write) with the CRC, sizes and header remembered, when the archive at that path is still the one
// written (same file, size and modification time, central directory unchanged; attributes such as tags
// may differ) and the entry's file is the same file with the same times, and had settled before the
// build that read it began: its change time lies before a coarse clock reading taken before any file
// was looked at, so any change since got a later change time, even where time stamps are coarse.
// Every other entry is read and checksummed (zlib crc32). Entries whose header bytes did not change
// are copied together with their headers, in runs.
//
// Copying from an archive: a build may also take its entries from an archive instead of a folder.
// Every entry not given in memory is then copied as it is stored, from the archive this writer built
// last (when it is still as written) or from another writer's archive that LWZipCopySource checked;
// such an entry keeps that writer's method (stored or deflated), CRC, sizes and date, under a local
// header of this writer's (no data descriptor, no extra field). The entries of another writer's
// archive are decompressed and their CRCs checked on a thread of their own while the archive is
// written; a mismatch fails the build.
//
// Writing: a temporary file beside the target (locked while it is written, see
// lwzip::createTemporaryFileBeside), written with the device write-back started as it goes, synced
// and meanwhile checked when an archive check is set (on a thread of its own; the check reads the
// complete file), renamed over the target once both succeeded, then the folder synced: a crash at
// any moment leaves the old file or the complete new one. A failed build removes the temporary file
// and leaves the old archive and the writer's memory of it as they were. The replaced archive is closed on a background
// thread, where the file system frees its blocks.
//
// Errors: "LWPersistenceErrorDomain" -1 with the recovery suggestion "Error compressing document to
// URL: <target path>"; the reason is logged as a warning. When a system call failed, the error's
// underlying error is "NSPOSIXErrorDomain" with its errno as code (permission denied, disk full), so
// that the user can be told the real cause.
// Thread safety: none; one build at a time per writer (the document's save lock sees to it). Callers
// keep others from changing the folder during a build.

#include "Error.h"
#include "FileIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <ctime>
#include <functional>
#include <memory>

class LWZipCopySource;

namespace lwzip {
struct Layout;
struct WrittenArchive;
class PositionedWriter;
} // namespace lwzip

// A file handed to the writer in memory: it becomes the entry `name` as if a file of that name, with
// these bytes and this modification date, were in the folder. The bytes may come in pieces, written
// one after the other, so that bytes kept apart (a deck's encoded card slices) are never joined into
// one more buffer.
struct LWZipMemoryEntry {
    LWZipMemoryEntry(QString name, QByteArray contents, QDateTime modified);
    LWZipMemoryEntry(QString name, QList<QByteArray> contents, QDateTime modified);

    QString name;
    QList<QByteArray> contents;
    QDateTime modified;

    // The pieces' length together.
    quint64 size() const;
};

class LWZipWriter {
public:
    // The steps of a build, in order; a step that does not happen (nothing to copy) is skipped.
    enum class Step { CreateTemporaryFile, WriteEntries, CopyEntries, WriteDirectory, Sync, Rename };
    // Called as a build reaches each step; false makes the step fail as a failed system call would,
    // with the errno the hook leaves set (none when it leaves errno 0).
    using StepHook = std::function<bool(Step)>;
    // Checks the complete, synced temporary archive before it replaces the target; false (with the
    // reason) fails the build and leaves the target as it was.
    using ArchiveCheck = std::function<bool(const QString& temporaryPath, QString& reason)>;

    // Asked right before the complete new archive replaces the target: false (with the reason)
    // leaves the target as it is and fails the build, reported as targetChanged. The document's
    // save uses it to never write over a file someone else put there since it was read or saved.
    using ReplaceCheck = std::function<bool(const QString& path, QString& reason)>;

    // What the last build did.
    struct BuildReport {
        qsizetype entriesRead = 0;
        qsizetype entriesCopied = 0;
        bool builtByMinizip = false;
        // The replace check refused the target.
        bool targetChanged = false;
        // The file that replaced the target, taken before the rename (exists == false when none did).
        FileIdentity written;
    };

    LWZipWriter();
    ~LWZipWriter();
    LWZipWriter(const LWZipWriter&) = delete;
    LWZipWriter& operator=(const LWZipWriter&) = delete;

    // Builds the archive at `path` from the folder at `directoryPath`. A file larger than
    // LWZipReadArchive::kMaximumEntrySize fails the build.
    bool createZipFileAtPath(const QString& path, const QString& directoryPath, Error* error = nullptr);
    // The same with entries given in memory, which are always written anew; a file of such a name in
    // the folder is left out. Their names must be safe entry names (LWZipArchive::isSafeEntryName).
    bool createZipFileAtPath(const QString& path, const QString& directoryPath,
        const QList<LWZipMemoryEntry>& memoryEntries, Error* error = nullptr);
    // Builds the archive at `path` from the entries in memory and, under every other name, the entry
    // of `source` as stored, or with no source, of the archive this writer built last. Fails, leaving
    // the target as it was, when that archive is no longer as written or an entry of `source` does not
    // decompress to its length and CRC.
    bool createZipFileFromArchive(const QString& path, const LWZipCopySource* source,
        const QList<LWZipMemoryEntry>& memoryEntries, Error* error = nullptr);
    // Whether the archive this writer built last is the file at `path`, still as written.
    bool lastArchiveIsAt(const QString& path);
    // The next build reads every file.
    void forgetLastArchive();

    const BuildReport& lastBuildReport() const { return m_report; }
    // Forgets what the last build did (a failure before any build then reports nothing).
    void resetBuildReport() { m_report = {}; }
    void setStepHookForTesting(StepHook hook) { m_stepHook = std::move(hook); }
    void setArchiveCheck(ArchiveCheck check) { m_archiveCheck = std::move(check); }
    // Holds for every build until replaced (empty: none).
    void setReplaceCheck(ReplaceCheck check) { m_replaceCheck = std::move(check); }

private:
    enum class BuildResult { Built, NeedsZip64, FileChanged, Failed };

    BuildResult build(const QString& path, const QString& directoryPath, const QList<LWZipMemoryEntry>& memoryEntries,
        QString& reason);
    // Writes the entries read anew, the changed headers and the central directory of the layout.
    BuildResult writeEntries(
        lwzip::Layout& layout, const timespec& buildStart, lwzip::PositionedWriter& out, QString& reason);
    // The last archive opened for reading when it is still as written; -1 (and forgotten) otherwise.
    int openLastArchive();

    std::unique_ptr<lwzip::WrittenArchive> m_last;
    BuildReport m_report;
    StepHook m_stepHook;
    ArchiveCheck m_archiveCheck;
    ReplaceCheck m_replaceCheck;
    int m_failureErrorNumber = 0; // errno of the system call that failed the build; 0: none
    // During createZipFileFromArchive: the build takes its entries from an archive, `m_copySource`
    // or (when null) the last one.
    bool m_copyingArchive = false;
    const LWZipCopySource* m_copySource = nullptr;
};
