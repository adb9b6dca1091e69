#pragma once
// Internal to LWZipWriter: what a build remembers of the archive it wrote, and the layout of the next
// archive, planned from that memory and the folder's files before anything is written. Stored entries
// take as many bytes as their size alone decides (lwzip::storedSizeOf), so every entry's place is
// known in advance and the parts of the archive can be written in any order, on several threads.
//
// Plain values; one thread at a time.

#include "LWZipWriter.h"
#include "LWZipWriterOutput.h"
#include "LWZipWriterRecords.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <ctime>
#include <sys/stat.h>
#include <vector>

namespace lwzip {

// Beyond these, minizip writes zip64 records.
constexpr quint64 kZip32Limit = 0xffffffff;
constexpr qsizetype kZip32EntryLimit = 0xffff;

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};
};
FileIdentity identityOf(const struct stat& st);
// The same file with the same size and times.
bool sameFileAndTimes(const FileIdentity& a, const FileIdentity& b);
// The same file with the same size and modification time; the change time may differ (setting tags
// or permissions changes it, not the contents).
bool sameFileAndContentsTime(const FileIdentity& a, const FileIdentity& b);
bool earlier(const timespec& a, const timespec& b);
// The DOS date of the file's modification time, as minizip's callers give it.
quint32 dosDateOfModification(const struct stat& st);

struct ArchiveEntry {
    QByteArray name;
    quint16 flag = 0;
    quint32 dosDate = 0;
    StoredEntry stored;
    quint64 localHeaderOffset = 0;
    // The file the entry was read from, and whether it had settled (its last change lay before the
    // build that read it began). Entries from memory have neither.
    FileIdentity source;
    bool settled = false;
    // The length of the extra field of the entry's local header: 0 in the archives this writer
    // builds, any in another writer's.
    quint16 localExtraLength = 0;

    quint64 dataOffset() const
    {
        return localHeaderOffset + quint64(kLocalHeaderSize + name.size() + localExtraLength);
    }
    quint64 end() const { return dataOffset() + stored.compressedSize; }
};

// An archive as a build wrote it.
struct WrittenArchive {
    QString path;
    FileIdentity file;
    // The central directory and its end record, as written from directoryOffset to the end.
    quint64 directoryOffset = 0;
    QByteArray directory;
    std::vector<ArchiveEntry> entries;
    QHash<QByteArray, size_t> entryByName;
};

// Where an entry's bytes come from: a file of the folder, or memory.
struct EntrySource {
    QString entryName;
    QString path;
    const LWZipMemoryEntry* memory = nullptr;
};

struct Layout {
    // The new archive, its entries placed; the CRC and sizes of entries still to read are planned.
    WrittenArchive archive;
    // Index by index with archive.entries.
    std::vector<EntrySource> sources;
    // Byte ranges of the last archive to copy, merged where they continue one another.
    struct Copy {
        quint64 from;
        quint64 length;
        quint64 to;
    };
    std::vector<Copy> copies;
    // Entries read anew, and copied entries whose header changed (their date).
    std::vector<size_t> toRead;
    std::vector<size_t> headersToWrite;
    quint64 directoryOffset = 0;
    qsizetype entriesCopied = 0;
    // For a layout planned from an archive: the indexes of the source's entries copied.
    std::vector<size_t> copiedFromSource;
};

enum class LayoutResult { Planned, NeedsZip64, Failed };

// Plans the archive of the folder's files and the entries in memory (which win over files of their
// names), copying from `previous` (open for reading, or null) every entry whose file is the settled,
// unchanged file it was read from.
LayoutResult planLayout(const QString& directoryPath, const QList<LWZipMemoryEntry>& memoryEntries,
    const WrittenArchive* previous, Layout& layout, QString& reason);

// Plans the archive of the entries in memory and, under every other name, the entry of `source`
// copied as it is stored. `headersAsWritten`: the source's local headers are as this writer writes
// them, so an entry whose header stays the same is copied together with it; otherwise every copied
// entry gets a header of its own.
LayoutResult planArchiveLayout(const WrittenArchive& source, bool headersAsWritten,
    const QList<LWZipMemoryEntry>& memoryEntries, Layout& layout, QString& reason);

} // namespace lwzip
