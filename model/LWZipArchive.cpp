/*
 * Packs a folder, or a list of files, into a zip archive through minizip. Building a whole archive
 * goes through a temporary file in the target's folder: collect and sort the files, write the
 * entries, flush to the device, then rename over the target, so a failure before the rename leaves
 * the old file as it was. Appending works directly on the existing archive instead. Both paths
 * share writeEntries, which feeds the files to addFile and stops at the first failure. Reasons
 * travel upwards as text for the log, while the caller's Error is built from the archive path
 * alone.
 */
#include "LWZipArchive.h"

#include "LWPersistenceErrors.h"
#include "PMLogger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

// Writing archives. Unpacking lives in LWZipArchiveUnzip.cpp.

namespace {

constexpr qint64 kChunkSize = 64 * 1024;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

Error compressingError(const QString& path)
{
    return lwPersistenceErrorWithRecoverySuggestion(QStringLiteral("Error compressing document to URL: %1").arg(path));
}

// Zip dates are local times between 1980 and 2107; others are clamped.
tm_zip zipDateOf(const QDateTime& modified)
{
    QDateTime local = modified.toLocalTime();
    const QDateTime first(QDate(1980, 1, 1), QTime(0, 0), Qt::LocalTime);
    const QDateTime last(QDate(2107, 12, 31), QTime(23, 59, 58), Qt::LocalTime);
    // An invalid date is tested first and becomes 1980 as well, so a file without a usable date
    // still gets an entry.
    if (!local.isValid() || local < first)
        local = first;
    else if (local > last)
        local = last;
    tm_zip date;
    date.tm_sec = uInt(local.time().second());
    date.tm_min = uInt(local.time().minute());
    date.tm_hour = uInt(local.time().hour());
    date.tm_mday = uInt(local.date().day());
    // Months count from 0 here and from 1 in QDate, so December goes in as 11, while the year goes
    // in whole.
    date.tm_mon = uInt(local.date().month() - 1);
    date.tm_year = uInt(local.date().year());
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
    // Checked before the entry is started, so an oversized file is refused without leaving a
    // partial entry.
    if (quint64(source.size()) > LWZipReadArchive::kMaximumEntrySize) {
        reason = QStringLiteral("%1 is larger than an entry may be").arg(sourcePath);
        return false;
    }
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    info.tmz_date = zipDateOf(QFileInfo(sourcePath).lastModified());
    const QByteArray name = entryName.toUtf8();
    bool ascii = true;
    for (char c : name)
        ascii = ascii && uchar(c) < 0x80;
    // Bit 11 tells other zip tools that the name is UTF-8; minizip readers ignore it.
    const uLong flagBase = ascii ? 0 : (1 << 11);
    // Level 0 puts the bytes into deflate blocks without compressing them, although the method is
    // Z_DEFLATED. Negative window bits leave out the zlib header, which zip entries do not have.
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
        // A negative count is a read error and zero the end of the file. The entry is already
        // open, so the error exits in this loop close it before returning.
        if (count < 0) {
            reason = QStringLiteral("cannot read %1: %2").arg(sourcePath, source.errorString());
            zipCloseFileInZip(archive);
            return false;
        }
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
    // Closing writes what deflate still holds and then the CRC and sizes, so it can fail even
    // after every chunk went in.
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
    // Runs after a failed entry too, since it also releases the handle. Its own error counts only
    // when all entries succeeded, so the first reason is kept.
    const int rc = zipClose(archive, nullptr);
    if (ok && rc != ZIP_OK) {
        reason = QStringLiteral("cannot finish %1 (minizip error %2)").arg(archivePath, QString::number(rc));
        ok = false;
    }
    return ok;
}

// Opens the path anew just to flush it: fsync works on the file, not on the descriptor that wrote
// it. The flags let the same code flush a folder.
bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A new, empty file beside `target` that no one else has opened; empty text on failure.
QString createTemporaryFileBeside(const QString& target, QString& reason)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
        // O_EXCL makes creation fail if the name is taken, so no existing file is opened here.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // A replaced document keeps the permissions it had.
            struct stat st;
            // Without an existing target stat fails and the mode stays 0666 less the umask. The
            // mask 07777 drops the file type bits and keeps the permissions.
            if (::stat(QFile::encodeName(target).constData(), &st) == 0)
                ::chmod(QFile::encodeName(candidate).constData(), st.st_mode & 07777);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    reason = QStringLiteral("cannot create a temporary file beside %1: %2").arg(target, errnoText());
    return QString();
}

} // namespace

bool LWZipArchive::createZipFileAtPath(const QString& path, const QString& directoryPath, Error* error)
{
    auto fail = [&](const QString& reason) {
        PMLOG_WARN(QStringLiteral("Cannot build zip archive %1: %2").arg(path, reason));
        setOutError(error, compressingError(path));
        return false;
    };
    if (!QFileInfo(directoryPath).isDir())
        return fail(QStringLiteral("%1 is not a folder").arg(directoryPath));

    // Only regular files: no folder entries, and links or special files are not part of a package.
    QList<LWZipSourceFile> files;
    const QDir root(directoryPath);
    QDirIterator it(directoryPath, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        files.append({ root.relativeFilePath(source), source });
    }
    // The iterator promises no order; sorting makes the entry order depend on the names alone.
    std::sort(files.begin(), files.end(),
        [](const LWZipSourceFile& a, const LWZipSourceFile& b) { return a.entryName < b.entryName; });

    QString reason;
    const QString temporary = createTemporaryFileBeside(path, reason);
    if (temporary.isEmpty())
        return fail(reason);
    if (!writeEntries(temporary, APPEND_STATUS_CREATE, files, reason)) {
        QFile::remove(temporary);
        return fail(reason);
    }
    // Flushed before the rename, as otherwise a crash could leave the target name on a file whose
    // bytes never reached the device.
    if (!syncPath(temporary, O_RDONLY)) {
        reason = QStringLiteral("cannot flush %1: %2").arg(temporary, errnoText());
        QFile::remove(temporary);
        return fail(reason);
    }
    // Rename swaps the file in one step, which needs both names on one file system; hence the
    // temporary file beside the target.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        reason = QStringLiteral("cannot rename %1: %2").arg(temporary, errnoText());
        QFile::remove(temporary);
        return fail(reason);
    }
    // Makes the rename itself durable; the archive is complete either way.
    syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

// Writes into the archive in place, without a temporary file. All names are checked before it is
// opened, so one bad name means nothing is written.
bool LWZipArchive::appendFilesToZipFileAtPath(const QString& path, const QList<LWZipSourceFile>& files, Error* error)
{
    QString reason;
    for (const LWZipSourceFile& file : files) {
        if (!isSafeEntryName(file.entryName.toUtf8(), reason)) {
            reason = QStringLiteral("entry %1: %2").arg(file.entryName, reason);
            break;
        }
    }
    if (reason.isEmpty() && writeEntries(path, APPEND_STATUS_ADDINZIP, files, reason))
        return true;
    PMLOG_WARN(QStringLiteral("Cannot append to zip archive %1: %2").arg(path, reason));
    setOutError(error, compressingError(path));
    return false;
}
