/*
 * Writes zip archives through minizip and hands the usual building of whole archives to
 * LWZipWriter. The minizip builder here goes through fixed stages: create a locked temporary file
 * beside the target, write the entries, flush, let the caller's checks judge the result, then
 * rename. A failure in a stage after the creation removes the temporary file and leaves the target
 * alone. Appending changes the existing archive in place and shares writeEntries and addFile with
 * the builder. Those two report by a false result and a reason text, which ends up in the log.
 */
#include "LWZipArchive.h"

#include "LWZipArchiveSupport.h"
#include "LWZipWriter.h"
#include "PMLogger.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

// Writing archives with minizip. Unpacking lives in LWZipArchiveUnzip.cpp, the writer that builds
// whole archives in LWZipWriter.cpp.

namespace {

constexpr qint64 kChunkSize = 64 * 1024;

// Copies without clamping, so the range is up to the LocalDate it gets. Only the month is shifted:
// 3 for March becomes 2.
tm_zip tmZipOf(const lwzip::LocalDate& local)
{
    tm_zip date;
    date.tm_sec = uInt(local.second);
    date.tm_min = uInt(local.minute);
    date.tm_hour = uInt(local.hour);
    date.tm_mday = uInt(local.day);
    date.tm_mon = uInt(local.month - 1);
    date.tm_year = uInt(local.year);
    return date;
}

// Writes one file as a new entry of the open archive; false with the reason.
bool addFile(zipFile archive, const QString& entryName, const QString& sourcePath, QString& reason)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("cannot read %1: %2").arg(sourcePath, source.errorString());
        return false;
    }
    if (quint64(source.size()) > LWZipReadArchive::kMaximumEntrySize) {
        reason = QStringLiteral("%1 is larger than an entry may be").arg(sourcePath);
        return false;
    }
    zip_fileinfo info;
    // Zeroed so that dosDate is 0, which makes minizip use tmz_date instead.
    std::memset(&info, 0, sizeof info);
    info.tmz_date = tmZipOf(lwzip::localDateOf(QFileInfo(sourcePath).lastModified()));
    const QByteArray name = entryName.toUtf8();
    // Bit 11 tells other zip tools that the name is UTF-8; minizip readers ignore it.
    const uLong flagBase = lwzip::needsUTF8Flag(name) ? (1 << 11) : 0;
    // Raw deflate (negative window bits) at level 0: the data is framed as deflate blocks but not
    // compressed, so an entry takes slightly more room than its file.
    int rc = zipOpenNewFileInZip4_64(archive, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 0,
        0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, flagBase, 0);
    if (rc != ZIP_OK) {
        reason = QStringLiteral("cannot start entry %1 (minizip error %2)").arg(entryName, QString::number(rc));
        return false;
    }
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 count = source.read(buffer.data(), kChunkSize);
        if (count < 0) {
            reason = QStringLiteral("cannot read %1: %2").arg(sourcePath, source.errorString());
            zipCloseFileInZip(archive);
            return false;
        }
        // An empty file leaves the loop on the first pass and still yields an entry, one without
        // contents.
        if (count == 0)
            break;
        total += count;
        // The file may have grown since its size was checked.
        if (quint64(total) > LWZipReadArchive::kMaximumEntrySize) {
            reason = QStringLiteral("%1 is larger than an entry may be").arg(sourcePath);
            zipCloseFileInZip(archive);
            return false;
        }
        rc = zipWriteInFileInZip(archive, buffer.constData(), unsigned(count));
        if (rc != ZIP_OK) {
            reason = QStringLiteral("cannot write entry %1 (minizip error %2)").arg(entryName, QString::number(rc));
            zipCloseFileInZip(archive);
            return false;
        }
    }
    rc = zipCloseFileInZip(archive);
    if (rc != ZIP_OK) {
        reason = QStringLiteral("cannot finish entry %1 (minizip error %2)").arg(entryName, QString::number(rc));
        return false;
    }
    return true;
}

// Writes the entries into a new or existing archive and closes it; false with the reason.
bool writeEntries(const QString& archivePath, int appendMode, const QList<LWZipSourceFile>& files, QString& reason)
{
    // appendMode decides what happens to the file: APPEND_STATUS_CREATE starts it afresh, here
    // over the empty temporary file, and APPEND_STATUS_ADDINZIP keeps its entries and adds behind
    // them.
    zipFile archive = zipOpen64(QFile::encodeName(archivePath).constData(), appendMode);
    if (!archive) {
        reason = QStringLiteral("cannot open %1 for writing").arg(archivePath);
        return false;
    }
    bool ok = true;
    for (const LWZipSourceFile& file : files) {
        if (!(ok = addFile(archive, file.entryName, file.sourcePath, reason)))
            break;
    }
    // zipClose writes the central directory and frees the handle, so it is called after a failed
    // entry too; an earlier reason is not overwritten.
    const int rc = zipClose(archive, nullptr);
    if (ok && rc != ZIP_OK) {
        reason = QStringLiteral("cannot finish %1 (minizip error %2)").arg(archivePath, QString::number(rc));
        ok = false;
    }
    return ok;
}

} // namespace

bool LWZipArchive::createZipFileAtPath(const QString& path, const QString& directoryPath, Error* error)
{
    return LWZipWriter().createZipFileAtPath(path, directoryPath, error);
}

// Either check may be empty and is then skipped. targetChanged is only set to true, never to
// false, and written is filled only on success, so the caller gives both their starting values.
bool LWZipArchive::_createZipFileWithMinizipAtPath(const QString& path, const QString& directoryPath, Error* error,
    const std::function<bool(const QString&, QString&)>& archiveCheck,
    const std::function<bool(const QString&, QString&)>& replaceCheck, bool* targetChanged, FileIdentity* written)
{
    auto fail = [&](const QString& reason) {
        PMLOG_WARN(QStringLiteral("Cannot build zip archive %1: %2").arg(path, reason));
        setOutError(error, lwzip::compressingError(path));
        return false;
    };
    if (!QFileInfo(directoryPath).isDir())
        return fail(QStringLiteral("%1 is not a folder").arg(directoryPath));
    const QList<LWZipSourceFile> files = lwzip::packageFiles(directoryPath);

    QString reason;
    QString temporary;
    // minizip writes through a descriptor of its own; this one holds the lock until the end.
    const int lock = lwzip::createTemporaryFileBeside(path, temporary, reason);
    if (lock < 0)
        return fail(reason);
    // Closes the descriptor on every return below, after the rename as well, so the lock outlives
    // each use of the temporary name.
    const auto unlock = qScopeGuard([lock] { ::close(lock); });
    if (!writeEntries(temporary, APPEND_STATUS_CREATE, files, reason)) {
        QFile::remove(temporary);
        return fail(reason);
    }
    if (!lwzip::syncPath(temporary, O_RDONLY)) {
        reason = QStringLiteral("cannot flush %1: %2").arg(temporary, lwzip::errnoText());
        QFile::remove(temporary);
        return fail(reason);
    }
    // Comes after the flush and before replaceCheck, so it reads the finished file while the old
    // target is still in place.
    if (archiveCheck && !archiveCheck(temporary, reason)) {
        reason = QStringLiteral("the new archive %1 failed its check: %2").arg(temporary, reason);
        QFile::remove(temporary);
        return fail(reason);
    }
    // The last test before the rename, which keeps short the time in which the target could change
    // unnoticed.
    if (replaceCheck && !replaceCheck(path, reason)) {
        if (targetChanged)
            *targetChanged = true;
        QFile::remove(temporary);
        return fail(reason);
    }
    // Taken under the temporary name, because after the rename the path could already lead to a
    // file someone else put there.
    const FileIdentity identity = FileIdentity::ofPath(temporary);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        reason = QStringLiteral("cannot rename %1: %2").arg(temporary, lwzip::errnoText());
        QFile::remove(temporary);
        return fail(reason);
    }
    if (written)
        *written = identity;
    // Makes the rename itself durable; the archive is complete either way.
    lwzip::syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool LWZipArchive::appendFilesToZipFileAtPath(const QString& path, const QList<LWZipSourceFile>& files, Error* error)
{
    QString reason;
    for (const LWZipSourceFile& file : files) {
        if (!isSafeEntryName(file.entryName.toUtf8(), reason)) {
            reason = QStringLiteral("entry %1: %2").arg(file.entryName, reason);
            break;
        }
    }
    // A refused name leaves reason filled, so the archive is not even opened for writing.
    if (reason.isEmpty() && writeEntries(path, APPEND_STATUS_ADDINZIP, files, reason))
        return true;
    PMLOG_WARN(QStringLiteral("Cannot append to zip archive %1: %2").arg(path, reason));
    setOutError(error, lwzip::compressingError(path));
    return false;
}
