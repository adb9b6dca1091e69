#pragma once
// LWZipReadArchive: a zip archive opened for reading with minizip, its entries listed once when it
// is opened, and bounded, checked reads of single entries.
//
// Limits for damaged or hostile archives: more than kMaximumEntryCount entries fail the opening; an
// entry whose recorded length exceeds kMaximumEntrySize, or a deflated one that claims to inflate
// beyond kInflationAllowance + kMaximumInflationRatio × its stored bytes, is refused before anything
// is allocated (the recorded length is then held to: a longer entry fails its read).
// Only stored (0) and deflated (8) entries are read, never encrypted ones. Reads go in chunks; the
// number of bytes read must equal the recorded length and the CRC must match. Names are kept as
// stored (raw bytes) and decoded as UTF-8; checking them before a path is built from them is the
// caller's business.
//
// The archive remembers which file it opened (fileIdentity), so that a writer can tell later whether
// the file at a path is still that one.
//
// Opening errors (domain "LWPersistenceErrorDomain"): 260 when nothing is at the path, -1 when
// something is but cannot be opened or listed, with minizip's reason as description.
//
// Ownership: held by std::shared_ptr; the file is closed when the last owner lets go.
// Thread safety: every operation may run on any thread; reads are serialised by the archive's own
// lock, since the minizip handle has one read position.

#include "Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct LWZipEntryInfo {
    QString name; // the full path inside the archive, "/" between components, as UTF-8
    QByteArray rawName; // the stored bytes of the name
    quint64 uncompressedSize = 0;
    quint64 compressedSize = 0;
    quint32 compressionMethod = 0;
    quint32 flag = 0; // general-purpose bit flag
    quint32 versionMadeBy = 0; // host system in the high byte
    quint32 externalAttributes = 0; // Unix mode in the high 16 bits when made on Unix
    quint32 dosDate = 0; // the modification date and time as zip records them (MS-DOS form, local time)
    // dosDate as a local date and time; invalid for an impossible date. Made on demand: converting a
    // local time costs far more than listing an entry.
    QDateTime modificationDate() const;
    // Where the entry's record sits in the central directory.
    quint64 directoryOffset = 0;
    quint64 fileNumber = 0;
};

// A file as it was when an archive was opened: device, inode, size and modification time. Changing
// a file's contents in place or replacing it changes one of them.
struct LWZipFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    bool operator==(const LWZipFileIdentity&) const = default;
};

class LWZipReadArchive {
public:
    static constexpr quint64 kMaximumEntrySize = quint64(512) << 20;
    static constexpr qint64 kMaximumEntryCount = 100000;
    // A deflated entry may inflate to kInflationAllowance bytes plus kMaximumInflationRatio bytes for
    // each stored byte. Writers come nowhere near: this one deflates at level 0 (1:1), and a card
    // section is snappy-compressed already (real decks deflate it by 1.5:1 at most); what goes far
    // beyond is a bomb, refused before anything is inflated.
    static constexpr quint64 kInflationAllowance = quint64(1) << 20;
    static constexpr quint64 kMaximumInflationRatio = 100;
    // Whether the entry claims to inflate beyond that.
    static bool inflatesBeyondLimit(const LWZipEntryInfo& entry);

    enum class ReadStatus { Ok, ShortRead, Failed };

    static std::shared_ptr<LWZipReadArchive> open(const QString& path, Error* error = nullptr);
    ~LWZipReadArchive();
    LWZipReadArchive(const LWZipReadArchive&) = delete;
    LWZipReadArchive& operator=(const LWZipReadArchive&) = delete;

    const QString& path() const { return m_path; }
    // The file opened; size -1 when it could not be examined.
    const LWZipFileIdentity& fileIdentity() const { return m_fileIdentity; }
    // In the order of the archive's central directory.
    const QList<LWZipEntryInfo>& entries() const { return m_entries; }

    // The entry's bytes. An entry that stores and claims no bytes gives empty data without reading. Any
    // failure gives nothing and logs a warning ("Read invalid number of bytes ..." for a short read,
    // "Error reading zip entry: ..." otherwise).
    std::optional<QByteArray> contentsOfEntry(const LWZipEntryInfo& entry) const;
    // The first `maxBytes` bytes of the entry (all of them when it is shorter). The whole entry is read
    // and checked as contentsOfEntry() checks it, in one chunk's memory beyond the head: a damaged
    // entry gives nothing, however early its head.
    std::optional<QByteArray> contentsPrefixOfEntry(const LWZipEntryInfo& entry, qsizetype maxBytes) const;

    // Hands the entry's bytes to `sink` chunk by chunk (a sink returning false stops the read as a
    // failure). ShortRead: fewer bytes than recorded (`bytesRead` says how many). Failed: refused
    // (too large, encrypted, another compression method), unreadable, or a CRC mismatch; `reason` says
    // why. Logs nothing.
    ReadStatus readEntry(const LWZipEntryInfo& entry, const std::function<bool(QByteArrayView)>& sink,
        quint64& bytesRead, QString& reason) const;

private:
    struct OpenedFile;
    LWZipReadArchive(void* handle, QString path, std::unique_ptr<OpenedFile> opened);

    void* m_handle; // minizip's unzFile
    QString m_path;
    // What minizip's file functions need while the archive is open, and the file's identity.
    std::unique_ptr<OpenedFile> m_opened;
    LWZipFileIdentity m_fileIdentity;
    QList<LWZipEntryInfo> m_entries;
    mutable std::mutex m_mutex;
};
