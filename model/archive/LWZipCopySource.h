#pragma once
// LWZipCopySource: an archive written by any zip writer, checked so that LWZipWriter can copy its
// entries' stored bytes into a new archive as they are, without unpacking and compressing them again.
//
// Opening checks, before anything is copied, that the file at the path is still the file an archive
// was opened from (LWZipFileIdentity: device, inode, size, modification time) and that its central
// directory can be trusted:
//   - one end record at the end of the file (a comment after it allowed), no zip64 records, one disk,
//     the directory right before the end record and holding exactly the entries it counts;
//   - every entry stored (method 0, sizes equal) or deflated (method 8), not encrypted, not patched
//     data, no more than LWZipReadArchive::kMaximumEntrySize bytes, a safe name
//     (LWZipArchive::isSafeEntryName) met only once, no link or special file;
//   - sizes and offsets beyond 32 bits only through a zip64 extra field, whose values count;
//   - every local header where the directory says, with the same name and method, and the same CRC
//     and sizes unless the entry has a data descriptor (bit 3), where they may be zero;
//   - the entries' bytes inside the file before the directory, and no two entries overlapping.
// Folder entries (a name ending in "/", no bytes) are left out: the writer's archives have none.
// The CRC of the bytes is not in the directory's reach: verifyEntry reads an entry, decompresses it
// and checks its length and CRC; the writer runs it for every entry it copies, beside the copying.
//
// Ownership: the object keeps the file open until it is destroyed. Thread safety: after opening,
// every member may be called from any thread (reads go by position).

#include "LWZipReadArchive.h"

#include <QString>
#include <memory>

namespace lwzip {
struct ArchiveEntry;
struct WrittenArchive;
} // namespace lwzip

class LWZipCopySource {
public:
    // The archive at `path` when it is the file `expected` describes and passes every check;
    // otherwise nothing and the reason.
    static std::unique_ptr<LWZipCopySource> open(
        const QString& path, const LWZipFileIdentity& expected, QString& reason);
    ~LWZipCopySource();
    LWZipCopySource(const LWZipCopySource&) = delete;
    LWZipCopySource& operator=(const LWZipCopySource&) = delete;

    const QString& path() const;
    int fileDescriptor() const { return m_fd; }
    // The entries in name order, as the writer describes its own archives; their flags are those the
    // writer would give the names, their dates and stored bytes those of the archive.
    const lwzip::WrittenArchive& archive() const { return *m_archive; }

    // Whether the entry's stored bytes decompress to exactly its recorded length with its recorded
    // CRC; otherwise false and the reason.
    bool verifyEntry(const lwzip::ArchiveEntry& entry, QString& reason) const;

private:
    LWZipCopySource(int fd, std::unique_ptr<lwzip::WrittenArchive> archive);

    int m_fd;
    std::unique_ptr<lwzip::WrittenArchive> m_archive;
};
