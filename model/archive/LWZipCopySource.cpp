#include "LWZipCopySource.h"

#include "LWZipArchive.h"
#include "LWZipArchiveSupport.h"
#include "LWZipWriterLayout.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kZip64LocatorSize = 20;
constexpr qsizetype kCentralRecordSize = 46;
constexpr qsizetype kMaximumCommentSize = 0xffff;
constexpr quint32 kZip32Marker = 0xffffffff;
constexpr quint16 kZip64ExtraId = 0x0001;
// Encrypted, strongly encrypted, directory masked.
constexpr quint16 kRefusedFlags = 0x0001 | 0x0040 | 0x2000;
constexpr quint16 kDataDescriptorFlag = 0x0008;
constexpr qsizetype kReadChunk = 1 << 20;

quint16 le16(const char* p)
{
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}

quint32 le32(const char* p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

quint64 le64(const char* p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

// The values of a zip64 extra field for the fields that hold the 32-bit marker, in the order the
// format gives them; false when the field or a value is missing.
bool readZip64Values(QByteArrayView extra, const std::initializer_list<quint64*>& fields)
{
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint16 id = le16(extra.data() + at);
        const qsizetype length = le16(extra.data() + at + 2);
        if (at + 4 + length > extra.size())
            return false;
        if (id == kZip64ExtraId) {
            qsizetype value = at + 4;
            for (quint64* field : fields) {
                if (*field != kZip32Marker)
                    continue;
                if (value + 8 > at + 4 + length)
                    return false;
                *field = le64(extra.data() + value);
                value += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    return std::none_of(fields.begin(), fields.end(), [](const quint64* field) { return *field == kZip32Marker; });
}

struct CentralEntry {
    QByteArray name;
    quint16 flag = 0;
    quint32 dosDate = 0;
    lwzip::StoredEntry stored;
    quint64 localHeaderOffset = 0;
    quint16 localExtraLength = 0;

    quint64 dataOffset() const
    {
        return localHeaderOffset + quint64(lwzip::kLocalHeaderSize + name.size() + localExtraLength);
    }
};

// Finds the end record; its offset, or -1 with the reason.
qint64 findEndRecord(int fd, quint64 fileSize, QByteArray& end, QString& reason)
{
    const qsizetype tailSize = qsizetype(std::min<quint64>(fileSize, kEndRecordSize + kMaximumCommentSize));
    QByteArray tail(tailSize, Qt::Uninitialized);
    if (tailSize < kEndRecordSize || !lwzip::readAt(fd, fileSize - quint64(tailSize), tail.data(), tailSize)) {
        reason = QStringLiteral("the file is too short or unreadable");
        return -1;
    }
    for (qsizetype at = tailSize - kEndRecordSize; at >= 0; --at) {
        if (le32(tail.constData() + at) == kEndSignature
            && le16(tail.constData() + at + 20) == tailSize - kEndRecordSize - at) {
            end = tail.mid(at, kEndRecordSize);
            return qint64(fileSize - quint64(tailSize - at));
        }
    }
    reason = QStringLiteral("no end record");
    return -1;
}

// Reads and checks the central directory; false with the reason.
bool readDirectory(
    int fd, quint64 fileSize, std::vector<CentralEntry>& entries, quint64& directoryOffset, QString& reason)
{
    QByteArray end;
    const qint64 endOffset = findEndRecord(fd, fileSize, end, reason);
    if (endOffset < 0)
        return false;
    const quint16 disk = le16(end.constData() + 4);
    const quint16 directoryDisk = le16(end.constData() + 6);
    const quint16 entriesOnDisk = le16(end.constData() + 8);
    const quint16 count = le16(end.constData() + 10);
    const quint32 directorySize = le32(end.constData() + 12);
    directoryOffset = le32(end.constData() + 16);
    char locator[4];
    if (count == 0xffff || directorySize == kZip32Marker || directoryOffset == kZip32Marker
        || (endOffset >= kZip64LocatorSize && lwzip::readAt(fd, quint64(endOffset - kZip64LocatorSize), locator, 4)
            && le32(locator) == kZip64LocatorSignature)) {
        reason = QStringLiteral("zip64 end records");
        return false;
    }
    if (disk != 0 || directoryDisk != 0 || entriesOnDisk != count) {
        reason = QStringLiteral("more than one disk");
        return false;
    }
    if (directoryOffset + directorySize != quint64(endOffset)) {
        reason = QStringLiteral("the central directory does not end where its end record begins");
        return false;
    }
    // A 16-bit count stays under today's bound; the check holds if the bound is ever lowered.
    if (qint64(count) > LWZipReadArchive::kMaximumEntryCount) {
        reason = QStringLiteral("too many entries");
        return false;
    }
    QByteArray directory(qsizetype(directorySize), Qt::Uninitialized);
    if (!lwzip::readAt(fd, directoryOffset, directory.data(), directory.size())) {
        reason = QStringLiteral("the central directory is unreadable");
        return false;
    }
    QSet<QByteArray> names;
    qsizetype at = 0;
    for (quint16 i = 0; i < count; ++i) {
        const char* record = directory.constData() + at;
        if (at + kCentralRecordSize > directory.size() || le32(record) != kCentralHeaderSignature) {
            reason = QStringLiteral("record %1 of the central directory is damaged").arg(i);
            return false;
        }
        const qsizetype nameLength = le16(record + 28);
        const qsizetype extraLength = le16(record + 30);
        const qsizetype commentLength = le16(record + 32);
        if (at + kCentralRecordSize + nameLength + extraLength + commentLength > directory.size()) {
            reason = QStringLiteral("record %1 of the central directory is damaged").arg(i);
            return false;
        }
        CentralEntry entry;
        entry.name = directory.mid(at + kCentralRecordSize, nameLength);
        const QByteArrayView extra(record + kCentralRecordSize + nameLength, extraLength);
        entry.flag = le16(record + 8);
        entry.stored.method = le16(record + 10);
        entry.dosDate = quint32(le16(record + 14)) << 16 | le16(record + 12);
        entry.stored.crc = le32(record + 16);
        entry.stored.compressedSize = le32(record + 20);
        entry.stored.uncompressedSize = le32(record + 24);
        entry.stored.internalAttributes = le16(record + 36);
        entry.localHeaderOffset = le32(record + 42);
        const quint32 unixType = (le32(record + 38) >> 16) & S_IFMT;
        at += kCentralRecordSize + nameLength + extraLength + commentLength;

        const QString name = QString::fromLatin1(entry.name.toPercentEncoding("/"));
        if (le16(record + 34) != 0
            || !readZip64Values(
                extra, { &entry.stored.uncompressedSize, &entry.stored.compressedSize, &entry.localHeaderOffset })) {
            reason = QStringLiteral("entry %1: damaged zip64 values").arg(name);
            return false;
        }
        QString nameProblem;
        if (!LWZipArchive::isSafeEntryName(entry.name, nameProblem))
            reason = nameProblem;
        else if (entry.flag & kRefusedFlags)
            reason = QStringLiteral("encrypted");
        else if (entry.stored.method != lwzip::kMethodStored && entry.stored.method != lwzip::kMethodDeflated)
            reason = QStringLiteral("compression method %1").arg(entry.stored.method);
        else if (entry.stored.method == lwzip::kMethodStored
            && entry.stored.compressedSize != entry.stored.uncompressedSize)
            reason = QStringLiteral("stored with two sizes");
        else if (entry.stored.uncompressedSize > LWZipReadArchive::kMaximumEntrySize
            || entry.stored.compressedSize > LWZipReadArchive::kMaximumEntrySize)
            reason = QStringLiteral("larger than an entry may be");
        else if (unixType != 0 && unixType != S_IFREG && unixType != S_IFDIR)
            reason = QStringLiteral("a link or special file");
        else if (names.contains(entry.name))
            reason = QStringLiteral("the name is there twice");
        if (!reason.isEmpty()) {
            reason = QStringLiteral("entry %1: %2").arg(name, reason);
            return false;
        }
        names.insert(entry.name);
        const bool folder = entry.name.endsWith('/') || unixType == S_IFDIR;
        if (folder && entry.stored.uncompressedSize != 0) {
            reason = QStringLiteral("entry %1: a folder with contents").arg(name);
            return false;
        }
        if (!folder)
            entries.push_back(std::move(entry));
    }
    if (at != directory.size()) {
        reason = QStringLiteral("the central directory holds more than its entries");
        return false;
    }
    return true;
}

// Checks the entry's local header against its directory record and notes the header's extra length.
bool checkLocalHeader(int fd, quint64 directoryOffset, CentralEntry& entry, QString& reason)
{
    char header[lwzip::kLocalHeaderSize];
    if (entry.localHeaderOffset + lwzip::kLocalHeaderSize > directoryOffset
        || !lwzip::readAt(fd, entry.localHeaderOffset, header, lwzip::kLocalHeaderSize)
        || le32(header) != kLocalHeaderSignature) {
        reason = QStringLiteral("no local header where the directory says");
        return false;
    }
    const quint16 flag = le16(header + 6);
    const quint32 crc = le32(header + 14);
    quint64 compressedSize = le32(header + 18);
    quint64 uncompressedSize = le32(header + 22);
    const qsizetype nameLength = le16(header + 26);
    entry.localExtraLength = le16(header + 28);
    if (entry.dataOffset() > directoryOffset || nameLength != entry.name.size()) {
        reason = QStringLiteral("the local header does not fit");
        return false;
    }
    QByteArray nameAndExtra(nameLength + entry.localExtraLength, Qt::Uninitialized);
    if (!lwzip::readAt(fd, entry.localHeaderOffset + lwzip::kLocalHeaderSize, nameAndExtra.data(), nameAndExtra.size())
        || !nameAndExtra.startsWith(entry.name)) {
        reason = QStringLiteral("the local header has another name");
        return false;
    }
    // A local zip64 field holds both sizes, the uncompressed first.
    if (compressedSize == kZip32Marker || uncompressedSize == kZip32Marker) {
        compressedSize = uncompressedSize = kZip32Marker;
        if (!readZip64Values(QByteArrayView(nameAndExtra).sliced(nameLength), { &uncompressedSize, &compressedSize })) {
            reason = QStringLiteral("damaged zip64 values in the local header");
            return false;
        }
    }
    const lwzip::StoredEntry& stored = entry.stored;
    // With a data descriptor the header may leave the CRC and sizes at zero.
    const bool descriptor = flag & kDataDescriptorFlag;
    auto agrees
        = [descriptor](quint64 local, quint64 central) { return local == central || (descriptor && local == 0); };
    if ((flag & kRefusedFlags) || le16(header + 8) != stored.method || !agrees(crc, stored.crc)
        || !agrees(compressedSize, stored.compressedSize) || !agrees(uncompressedSize, stored.uncompressedSize)) {
        reason = QStringLiteral("the local header disagrees with the central directory");
        return false;
    }
    if (entry.dataOffset() + stored.compressedSize > directoryOffset) {
        reason = QStringLiteral("the bytes run into the central directory");
        return false;
    }
    return true;
}

} // namespace

LWZipCopySource::LWZipCopySource(int fd, std::unique_ptr<lwzip::WrittenArchive> archive)
    : m_fd(fd)
    , m_archive(std::move(archive))
{
}

LWZipCopySource::~LWZipCopySource()
{
    ::close(m_fd);
}

const QString& LWZipCopySource::path() const
{
    return m_archive->path;
}

std::unique_ptr<LWZipCopySource> LWZipCopySource::open(
    const QString& path, const LWZipFileIdentity& expected, QString& reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        reason = QStringLiteral("cannot open %1: %2").arg(path, lwzip::errnoText());
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    auto fail = [&](const QString& why) {
        reason = why;
        ::close(fd);
        return nullptr;
    };
    const LWZipFileIdentity identity { quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec) };
    if (expected.size < 0 || identity != expected)
        return fail(QStringLiteral("%1 is no longer the file that was opened").arg(path));

    std::vector<CentralEntry> entries;
    quint64 directoryOffset = 0;
    if (!readDirectory(fd, quint64(st.st_size), entries, directoryOffset, reason))
        return fail(reason);
    for (CentralEntry& entry : entries) {
        if (!checkLocalHeader(fd, directoryOffset, entry, reason))
            return fail(QStringLiteral("entry %1: %2").arg(QString::fromUtf8(entry.name), reason));
    }
    std::vector<const CentralEntry*> byOffset;
    for (const CentralEntry& entry : entries)
        byOffset.push_back(&entry);
    std::sort(byOffset.begin(), byOffset.end(),
        [](const CentralEntry* a, const CentralEntry* b) { return a->localHeaderOffset < b->localHeaderOffset; });
    for (size_t i = 1; i < byOffset.size(); ++i) {
        if (byOffset[i - 1]->dataOffset() + byOffset[i - 1]->stored.compressedSize > byOffset[i]->localHeaderOffset)
            return fail(QStringLiteral("entries %1 and %2 overlap")
                            .arg(QString::fromUtf8(byOffset[i - 1]->name), QString::fromUtf8(byOffset[i]->name)));
    }

    std::sort(
        entries.begin(), entries.end(), [](const CentralEntry& a, const CentralEntry& b) { return a.name < b.name; });
    auto archive = std::make_unique<lwzip::WrittenArchive>();
    archive->path = path;
    archive->file = lwzip::identityOf(st);
    for (CentralEntry& central : entries) {
        lwzip::ArchiveEntry entry;
        entry.name = central.name;
        entry.flag = lwzip::needsUTF8Flag(entry.name) ? 0x800 : 0;
        entry.dosDate = central.dosDate;
        entry.stored = central.stored;
        entry.localHeaderOffset = central.localHeaderOffset;
        entry.localExtraLength = central.localExtraLength;
        archive->entryByName.insert(entry.name, archive->entries.size());
        archive->entries.push_back(std::move(entry));
    }
    return std::unique_ptr<LWZipCopySource>(new LWZipCopySource(fd, std::move(archive)));
}

bool LWZipCopySource::verifyEntry(const lwzip::ArchiveEntry& entry, QString& reason) const
{
    const lwzip::StoredEntry& stored = entry.stored;
    const bool deflated = stored.method == lwzip::kMethodDeflated;
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        reason = QStringLiteral("cannot start decompressing");
        return false;
    }
    QByteArray input(qsizetype(std::min<quint64>(stored.compressedSize, kReadChunk)), Qt::Uninitialized);
    QByteArray output(deflated ? kReadChunk : 0, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    quint64 produced = 0;
    int rc = Z_OK;
    bool ok = true;
    for (quint64 done = 0; ok && done < stored.compressedSize;) {
        const qsizetype count = qsizetype(std::min<quint64>(stored.compressedSize - done, quint64(input.size())));
        if (!lwzip::readAt(m_fd, entry.dataOffset() + done, input.data(), count)) {
            reason = QStringLiteral("cannot read the entry");
            ok = false;
            break;
        }
        done += quint64(count);
        if (!deflated) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(input.constData()), uInt(count));
            produced += quint64(count);
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(count);
        // Until the input is used up and the output buffer was not filled (inflate may hold more).
        do {
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = uInt(output.size());
            rc = inflate(&stream, Z_NO_FLUSH);
            const quint64 made = quint64(output.size()) - stream.avail_out;
            produced += made;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(output.constData()), uInt(made));
            // Z_BUF_ERROR: nothing more to do without more input.
            if ((rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) || produced > stored.uncompressedSize) {
                reason = QStringLiteral("the bytes are no deflate stream of the recorded length");
                ok = false;
            }
        } while (ok && rc == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
        // Bytes after the end of the stream belong to no entry.
        if (ok && rc == Z_STREAM_END && (stream.avail_in > 0 || done < stored.compressedSize)) {
            reason = QStringLiteral("bytes after the end of the compressed data");
            ok = false;
        }
    }
    if (deflated) {
        if (ok && rc != Z_STREAM_END && stored.compressedSize > 0) {
            reason = QStringLiteral("the compressed data ends early");
            ok = false;
        }
        inflateEnd(&stream);
    }
    if (ok && (produced != stored.uncompressedSize || quint32(crc) != stored.crc)) {
        reason = produced != stored.uncompressedSize ? QStringLiteral("the length differs from the recorded one")
                                                     : QStringLiteral("CRC mismatch");
        ok = false;
    }
    return ok;
}
