#include "LWZipReadArchive.h"

#include "LWPersistenceErrors.h"
#include "PMLogger.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <ioapi.h>
#include <limits>
#include <sys/stat.h>
#include <unzip.h>

namespace {

constexpr unsigned kChunkSize = 64 * 1024;

// Why the entry cannot be read at all, or empty text. Only stored and deflated data is decoded:
// minizip hands other methods over as raw bytes without checking their CRC.
QString refusalOf(const LWZipEntryInfo& entry)
{
    if (entry.uncompressedSize > LWZipReadArchive::kMaximumEntrySize) {
        return QStringLiteral("the entry claims %1 bytes, more than the limit of %2")
            .arg(entry.uncompressedSize)
            .arg(LWZipReadArchive::kMaximumEntrySize);
    }
    if (LWZipReadArchive::inflatesBeyondLimit(entry)) {
        return QStringLiteral("the entry claims %1 bytes from %2 stored, more than %3 bytes plus %4 for each stored byte")
            .arg(entry.uncompressedSize)
            .arg(entry.compressedSize)
            .arg(LWZipReadArchive::kInflationAllowance)
            .arg(LWZipReadArchive::kMaximumInflationRatio);
    }
    if (entry.flag & 1)
        return QStringLiteral("encrypted entries are not supported");
    if (entry.compressionMethod != 0 && entry.compressionMethod != Z_DEFLATED)
        return QStringLiteral("compression method %1 is not supported").arg(entry.compressionMethod);
    return QString();
}

Error openError(const QString& path, const QString& reason)
{
    const qint64 code = QFileInfo::exists(path) ? kLWPersistenceFailureCode : kLWPersistenceNoSuchFileCode;
    return Error::make(kLWPersistenceErrorDomain, code, reason);
}

} // namespace

bool LWZipReadArchive::inflatesBeyondLimit(const LWZipEntryInfo& entry)
{
    // The products stay far below 2^64: the stored size is a zip64 field, but kMaximumEntrySize is
    // checked first by every caller that reads.
    return entry.compressionMethod == Z_DEFLATED && entry.uncompressedSize > kInflationAllowance
        && (entry.uncompressedSize - kInflationAllowance) / kMaximumInflationRatio > entry.compressedSize;
}


// minizip's standard file functions, with an open that also looks at the file it opened: the identity
// then belongs to the very file the archive reads, even if the path is replaced meanwhile.
struct LWZipReadArchive::OpenedFile {
    zlib_filefunc64_def functions {};
    open64_file_func standardOpen = nullptr;
    LWZipFileIdentity identity;

    OpenedFile()
    {
        fill_fopen64_filefunc(&functions);
        standardOpen = functions.zopen64_file;
        functions.zopen64_file = &openAndExamine;
        functions.opaque = this;
    }

    static voidpf ZCALLBACK openAndExamine(voidpf opaque, const void* filename, int mode)
    {
        auto* self = static_cast<OpenedFile*>(opaque);
        const voidpf stream = self->standardOpen(opaque, filename, mode);
        struct stat st;
        if (stream && ::fstat(fileno(static_cast<FILE*>(stream)), &st) == 0) {
            self->identity = { quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                qint64(st.st_mtim.tv_nsec) };
        }
        return stream;
    }
};

LWZipReadArchive::LWZipReadArchive(void* handle, QString path, std::unique_ptr<OpenedFile> opened)
    : m_handle(handle)
    , m_path(std::move(path))
    , m_opened(std::move(opened))
    , m_fileIdentity(m_opened->identity)
{
}

LWZipReadArchive::~LWZipReadArchive()
{
    unzClose(m_handle);
}

std::shared_ptr<LWZipReadArchive> LWZipReadArchive::open(const QString& path, Error* error)
{
    auto opened = std::make_unique<OpenedFile>();
    unzFile handle = unzOpen2_64(QFile::encodeName(path).constData(), &opened->functions);
    if (!handle) {
        setOutError(error, openError(path, QStringLiteral("Can't open '%1': not a readable zip file.").arg(path)));
        return nullptr;
    }
    std::shared_ptr<LWZipReadArchive> archive(new LWZipReadArchive(handle, path, std::move(opened)));
    auto listingError = [&](const QString& what, int code) {
        setOutError(error,
            openError(path,
                QStringLiteral("Can't list '%1': %2 (minizip error %3).").arg(path, what, QString::number(code))));
        return nullptr;
    };

    unz_global_info64 global;
    int rc = unzGetGlobalInfo64(handle, &global);
    if (rc != UNZ_OK)
        return listingError(QStringLiteral("no central directory"), rc);
    if (global.number_entry > quint64(kMaximumEntryCount))
        return listingError(QStringLiteral("too many entries"), UNZ_BADZIPFILE);
    // With no entries there is no first record to go to; minizip reports that as damage.
    if (global.number_entry == 0)
        return archive;

    for (rc = unzGoToFirstFile(handle); rc == UNZ_OK; rc = unzGoToNextFile(handle)) {
        if (archive->m_entries.size() >= kMaximumEntryCount)
            return listingError(QStringLiteral("too many entries"), UNZ_BADZIPFILE);
        unz_file_info64 info;
        rc = unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        if (rc != UNZ_OK)
            break;
        // The stored length is used, not the first NUL, so that names with NUL bytes stay visible.
        QByteArray rawName(qsizetype(info.size_filename) + 1, '\0');
        rc = unzGetCurrentFileInfo64(handle, &info, rawName.data(), uLong(rawName.size()), nullptr, 0, nullptr, 0);
        if (rc != UNZ_OK)
            break;
        rawName.truncate(qsizetype(info.size_filename));
        unz64_file_pos position;
        rc = unzGetFilePos64(handle, &position);
        if (rc != UNZ_OK)
            break;

        LWZipEntryInfo entry;
        entry.name = QString::fromUtf8(rawName);
        entry.rawName = rawName;
        entry.uncompressedSize = info.uncompressed_size;
        entry.compressedSize = info.compressed_size;
        entry.compressionMethod = quint32(info.compression_method);
        entry.flag = quint32(info.flag);
        entry.versionMadeBy = quint32(info.version);
        entry.externalAttributes = quint32(info.external_fa);
        entry.dosDate = quint32(info.dosDate);
        entry.directoryOffset = position.pos_in_zip_directory;
        entry.fileNumber = position.num_of_file;
        archive->m_entries.append(std::move(entry));
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return listingError(QStringLiteral("damaged central directory"), rc);
    return archive;
}

LWZipReadArchive::ReadStatus LWZipReadArchive::readEntry(const LWZipEntryInfo& entry,
    const std::function<bool(QByteArrayView)>& sink, quint64& bytesRead, QString& reason) const
{
    bytesRead = 0;
    reason = refusalOf(entry);
    if (!reason.isEmpty())
        return ReadStatus::Failed;

    std::lock_guard lock(m_mutex);
    const unz64_file_pos position { entry.directoryOffset, entry.fileNumber };
    int rc = unzGoToFilePos64(m_handle, &position);
    if (rc == UNZ_OK)
        rc = unzOpenCurrentFile(m_handle);
    if (rc != UNZ_OK) {
        reason = QStringLiteral("cannot open the entry (minizip error %1)").arg(rc);
        return ReadStatus::Failed;
    }
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    while (bytesRead < entry.uncompressedSize) {
        const unsigned wanted = unsigned(std::min<quint64>(kChunkSize, entry.uncompressedSize - bytesRead));
        const int count = unzReadCurrentFile(m_handle, buffer.data(), wanted);
        if (count < 0 || (count > 0 && !sink(QByteArrayView(buffer.constData(), count)))) {
            unzCloseCurrentFile(m_handle);
            reason = count < 0 ? QStringLiteral("cannot read the entry (minizip error %1)").arg(count)
                               : QStringLiteral("the bytes could not be stored");
            return ReadStatus::Failed;
        }
        if (count == 0)
            break;
        bytesRead += quint64(count);
    }
    if (bytesRead != entry.uncompressedSize) {
        unzCloseCurrentFile(m_handle);
        return ReadStatus::ShortRead;
    }
    // minizip checks the CRC here, once everything recorded has been read.
    rc = unzCloseCurrentFile(m_handle);
    if (rc != UNZ_OK) {
        reason = rc == UNZ_CRCERROR ? QStringLiteral("CRC mismatch")
                                    : QStringLiteral("cannot finish reading the entry (minizip error %1)").arg(rc);
        return ReadStatus::Failed;
    }
    return ReadStatus::Ok;
}

std::optional<QByteArray> LWZipReadArchive::contentsOfEntry(const LWZipEntryInfo& entry) const
{
    return contentsPrefixOfEntry(entry, std::numeric_limits<qsizetype>::max());
}

std::optional<QByteArray> LWZipReadArchive::contentsPrefixOfEntry(const LWZipEntryInfo& entry, qsizetype maxBytes) const
{
    // Nothing stored and nothing claimed is an empty file; anything else is read and checked.
    if (entry.compressedSize == 0 && entry.uncompressedSize == 0 && refusalOf(entry).isEmpty())
        return QByteArray();
    maxBytes = std::max<qsizetype>(maxBytes, 0);
    QByteArray bytes;
    quint64 bytesRead = 0;
    QString reason;
    const ReadStatus status = readEntry(
        entry,
        [&bytes, &entry, maxBytes](QByteArrayView chunk) {
            // Reached only within the size limit, which readEntry checks first.
            if (bytes.isEmpty())
                bytes.reserve(qsizetype(std::min<quint64>(entry.uncompressedSize, quint64(maxBytes))));
            if (bytes.size() < maxBytes)
                bytes.append(chunk.first(std::min<qsizetype>(chunk.size(), maxBytes - bytes.size())));
            return true;
        },
        bytesRead, reason);
    switch (status) {
    case ReadStatus::Ok:
        return bytes;
    case ReadStatus::ShortRead:
        PMLOG_WARN(QStringLiteral("Read invalid number of bytes %1 from zip entry: %2. Expected %3 bytes.")
                       .arg(QString::number(bytesRead), entry.name, QString::number(entry.uncompressedSize)));
        return std::nullopt;
    case ReadStatus::Failed:
        break;
    }
    PMLOG_WARN(QStringLiteral("Error reading zip entry: %1. Exception: %2").arg(entry.name, reason));
    return std::nullopt;
}

QDateTime LWZipEntryInfo::modificationDate() const
{
    const QDate day(int((dosDate >> 25) & 0x7f) + 1980, int((dosDate >> 21) & 0x0f), int((dosDate >> 16) & 0x1f));
    const QTime time(int((dosDate >> 11) & 0x1f), int((dosDate >> 5) & 0x3f), int(dosDate & 0x1f) * 2);
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(day, time, Qt::LocalTime);
}
