/*
 * Unpacks a zip archive into a folder in two passes, so that a refused entry leaves the disk
 * untouched. unzipFileAtPath opens the archive and hands it to unzipArchive; there checkEntries
 * runs over the entry list and picks what to write, and only then are folders made and files
 * streamed, in archive order. Failures travel up as a reason text that goes to the log, while the
 * caller's Error names only the archive. The rules for names and usable entries stand apart from
 * the unpacking, so other readers can apply them too.
 */
#include "LWPersistenceErrors.h"
#include "LWZipArchive.h"
#include "PMLogger.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

// Unpacking archives into folders. Writing lives in LWZipArchive.cpp.

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The Unix file type in the high half of the external attributes (0 when none was recorded).
quint32 unixFileType(const LWZipEntryInfo& entry)
{
    // A regular file with mode 0644, stored as 0x81A40000, shifts to 0100644 and masks to S_IFREG;
    // a link stored as 0xA1FF0000 gives S_IFLNK.
    return (entry.externalAttributes >> 16) & S_IFMT;
}

bool isFolderEntry(const LWZipEntryInfo& entry)
{
    constexpr quint32 kDosDirectoryAttribute = 0x10;
    // Archivers mark folders in different ways, so one sign is enough. An entry with only the
    // attribute and no closing slash would otherwise be written as a file.
    return entry.rawName.endsWith('/') || unixFileType(entry) == S_IFDIR
        || (entry.externalAttributes & kDosDirectoryAttribute);
}

// Every folder of `components` below `root`, made where missing. Anything else in the way (a file,
// a link) fails, so nothing is ever written through a link.
bool makeFolders(const QString& root, const QStringList& components, QString& reason)
{
    QString path = root;
    for (const QString& component : components) {
        path += QLatin1Char('/') + component;
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        // lstat looks at a link itself where stat would follow it, so a link to a folder does not
        // pass as a folder. For "a/b" both "a" and "a/b" are checked; `root` itself is not. When
        // lstat fails, mkdir decides and its errno gives the reason.
        if (::lstat(native.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            reason = QStringLiteral("%1 is in the way of a folder").arg(path);
            return false;
        }
        if (::mkdir(native.constData(), 0777) != 0) {
            reason = QStringLiteral("cannot create %1: %2").arg(path, errnoText());
            return false;
        }
    }
    return true;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    // write may take only part of the bytes, so the loop moves on by what was taken. A return of 0
    // counts as failure, which also rules out an endless loop; an empty chunk succeeds at once.
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

bool writeFile(const LWZipReadArchive& archive, const LWZipEntryInfo& entry, const QString& path, QString& reason)
{
    // O_NOFOLLOW makes the open fail when the last component is a link; makeFolders has checked
    // the ones before it. An existing regular file is emptied and rewritten in place.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = QStringLiteral("cannot create %1: %2").arg(path, errnoText());
        return false;
    }
    // The callback can only answer false, so the cause of a disk failure is kept here and later
    // takes precedence over what the reader reports. errno is read inside the callback, before
    // other calls change it.
    QString writeFailure;
    quint64 bytesRead = 0;
    const LWZipReadArchive::ReadStatus status = archive.readEntry(
        entry,
        [fd, &path, &writeFailure](QByteArrayView chunk) {
            if (writeAll(fd, chunk))
                return true;
            writeFailure = QStringLiteral("cannot write %1: %2").arg(path, errnoText());
            return false;
        },
        bytesRead, reason);
    bool ok = status == LWZipReadArchive::ReadStatus::Ok;
    if (!writeFailure.isEmpty())
        reason = writeFailure;
    else if (status == LWZipReadArchive::ReadStatus::ShortRead)
        reason = QStringLiteral("read %1 of %2 bytes")
                     .arg(QString::number(bytesRead), QString::number(entry.uncompressedSize));
    // Set after the last write, because writing moves the modification time. Both times get whole
    // seconds, and a failure here does not fail the entry.
    if (ok && entry.modificationDate().isValid()) {
        const qint64 msecs = entry.modificationDate().toMSecsSinceEpoch();
        const timespec times[2] = { { time_t(msecs / 1000), 0 }, { time_t(msecs / 1000), 0 } };
        ::futimens(fd, times);
    }
    // close stands first in the condition so that it runs for a failed entry too. It can report a
    // delayed write error, which counts only when nothing failed earlier, so the first reason
    // survives.
    if (::close(fd) != 0 && ok) {
        reason = QStringLiteral("cannot write %1: %2").arg(path, errnoText());
        ok = false;
    }
    if (!ok)
        reason = QStringLiteral("entry %1: %2").arg(entry.name, reason);
    return ok;
}

// Whether the compression method is one the reader decodes: stored or deflate.
bool isSupportedCompressionMethod(quint32 method)
{
    return method == 0 || method == Z_DEFLATED;
}

// What makes the entry unfit to unpack at all, beyond being unusable; empty when it is fine.
// `total` sums the claimed sizes.
QString limitProblemWith(const LWZipEntryInfo& entry, quint64& total)
{
    // The single size is bounded before it is added, so a huge claim cannot wrap the 64-bit sum.
    // Exactly 4294967296 bytes in all still pass; one more is refused.
    if (entry.uncompressedSize > LWZipReadArchive::kMaximumEntrySize)
        return QStringLiteral("it claims %1 bytes").arg(entry.uncompressedSize);
    if (LWZipReadArchive::inflatesBeyondLimit(entry))
        return QStringLiteral("it claims %1 bytes from %2 stored").arg(entry.uncompressedSize).arg(entry.compressedSize);
    total += entry.uncompressedSize;
    if (total > LWZipArchive::kMaximumTotalSize)
        return QStringLiteral("the archive claims more than %1 bytes in all").arg(LWZipArchive::kMaximumTotalSize);
    return QString();
}

// Checks every entry before anything is written and picks those to unpack; false with the reason.
// With `skipped`, unusable entries are left out and listed there instead of failing.
bool checkEntries(
    const QList<LWZipEntryInfo>& entries, QStringList* skipped, QList<LWZipEntryInfo>& toUnpack, QString& reason)
{
    quint64 total = 0;
    for (const LWZipEntryInfo& entry : entries) {
        QString problem = LWZipArchive::unusableEntryReason(entry);
        // A skipped entry leaves the loop before its size is added, so it uses up none of the
        // total. Without `skipped` the same problem falls through to the refusal below.
        if (!problem.isEmpty() && skipped) {
            PMLOG_WARN(
                QStringLiteral("Leaving out zip entry %1: %2").arg(LWZipArchive::displayNameOfEntry(entry), problem));
            // The names stay in the caller's list even when a later entry makes the whole check
            // fail.
            skipped->append(LWZipArchive::displayNameOfEntry(entry));
            continue;
        }
        if (problem.isEmpty())
            problem = limitProblemWith(entry, total);
        if (!problem.isEmpty()) {
            reason = QStringLiteral("refusing entry %1: %2").arg(LWZipArchive::displayNameOfEntry(entry), problem);
            return false;
        }
        toUnpack.append(entry);
    }
    return true;
}

} // namespace

bool LWZipArchive::isSafeEntryName(const QByteArray& rawName, QString& reason)
{
    reason.clear();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens when the result becomes a QString, so hasError tells nothing before
    // this line.
    const QString name = decoder.decode(rawName);
    // The first rule broken gives the reason. "C:deck" is refused for its drive prefix, while
    // "deck:1" passes, because only a single letter followed directly by a colon counts.
    if (rawName.isEmpty())
        reason = QStringLiteral("empty name");
    else if (rawName.contains('\0'))
        reason = QStringLiteral("NUL in the name");
    else if (decoder.hasError())
        reason = QStringLiteral("the name is not UTF-8");
    else if (rawName.contains('\\'))
        reason = QStringLiteral("backslash in the name");
    else if (rawName.startsWith('/'))
        reason = QStringLiteral("absolute path");
    else if (rawName.size() >= 2 && std::isalpha(uchar(rawName.at(0))) && rawName.at(1) == ':')
        reason = QStringLiteral("drive prefix");
    if (!reason.isEmpty())
        return false;
    // "a/b/" splits into "a", "b" and an empty part that only marks a folder and is dropped.
    // "a//b" keeps its empty part and is refused, as is "a/../b".
    QStringList components = name.split(QLatin1Char('/'));
    if (components.size() > 1 && components.last().isEmpty())
        components.removeLast();
    for (const QString& component : components) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..")) {
            reason = QStringLiteral("empty, \".\" or \"..\" path component");
            return false;
        }
    }
    return true;
}

QString LWZipArchive::unusableEntryReason(const LWZipEntryInfo& entry)
{
    QString reason;
    if (!isSafeEntryName(entry.rawName, reason))
        return reason;
    // A type of 0 means that none was recorded, and the entry passes as an ordinary one; devices,
    // sockets and FIFOs are refused.
    const quint32 type = unixFileType(entry);
    if (type == S_IFLNK)
        return QStringLiteral("it is a symbolic link");
    if (type != 0 && type != S_IFREG && type != S_IFDIR)
        return QStringLiteral("it is a special file");
    // Bit 0 of the zip general-purpose flag marks an encrypted entry.
    if (entry.flag & 1)
        return QStringLiteral("it is encrypted");
    // Folder entries hold no data; their method does not matter.
    if (!entry.rawName.endsWith('/') && !isSupportedCompressionMethod(entry.compressionMethod))
        return QStringLiteral("it uses compression method %1").arg(entry.compressionMethod);
    return QString();
}

QString LWZipArchive::displayNameOfEntry(const LWZipEntryInfo& entry)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = decoder.decode(entry.rawName);
    // NUL is a control character, so a name of "a", NUL and "b" shows as "a%00b". Slashes are
    // exempt from the encoding, which keeps the path readable.
    const bool printable
        = std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (!decoder.hasError() && printable)
        return name;
    return QString::fromLatin1(entry.rawName.toPercentEncoding("/"));
}

bool LWZipArchive::unzipFileAtPath(
    const QString& archivePath, const QString& destinationPath, Error* error, QStringList* skippedEntries)
{
    Error openError;
    const std::shared_ptr<LWZipReadArchive> archive = LWZipReadArchive::open(archivePath, &openError);
    if (!archive) {
        PMLOG_WARN(QStringLiteral("Cannot unpack %1: %2").arg(archivePath, openError.toString()));
        setOutError(error,
            lwPersistenceErrorWithRecoverySuggestion(
                QStringLiteral("Error decompressing document at URL: %1").arg(archivePath)));
        return false;
    }
    return unzipArchive(*archive, destinationPath, error, skippedEntries);
}

bool LWZipArchive::unzipArchive(
    const LWZipReadArchive& archive, const QString& destinationPath, Error* error, QStringList* skippedEntries)
{
    bool createdDestination = false;
    // The flag is captured by reference and still false while the entries are checked, so a
    // refusal at that stage deletes nothing. A folder that existed before keeps whatever was
    // written until the failure.
    auto fail = [&](const QString& reason) {
        PMLOG_WARN(QStringLiteral("Cannot unpack %1: %2").arg(archive.path(), reason));
        if (createdDestination)
            QDir(destinationPath).removeRecursively();
        setOutError(error,
            lwPersistenceErrorWithRecoverySuggestion(
                QStringLiteral("Error decompressing document at URL: %1").arg(archive.path())));
        return false;
    };
    QString reason;
    QList<LWZipEntryInfo> toUnpack;
    if (!checkEntries(archive.entries(), skippedEntries, toUnpack, reason))
        return fail(reason);

    const QString root = QDir::cleanPath(destinationPath);
    // Asked before mkpath; afterwards the folder would exist in any case, and a failed unpack
    // would leave it behind.
    createdDestination = !QFileInfo::exists(root);
    if (!QDir().mkpath(root) || !QFileInfo(root).isDir())
        return fail(QStringLiteral("cannot create %1").arg(root));

    // When two entries share a name, the later one overwrites the earlier. A file entry "a"
    // followed by "a/b" fails, because the file is in the way of the folder.
    for (const LWZipEntryInfo& entry : std::as_const(toUnpack)) {
        QStringList components = entry.name.split(QLatin1Char('/'));
        if (components.last().isEmpty())
            components.removeLast();
        if (isFolderEntry(entry)) {
            if (!makeFolders(root, components, reason))
                return fail(reason);
            continue;
        }
        // Archives need not list their folders, so the parents are made here: "images/x.png" first
        // makes "images" and then writes "x.png" into it.
        const QString fileName = components.takeLast();
        if (!makeFolders(root, components, reason))
            return fail(reason);
        const QString folder
            = components.isEmpty() ? root : root + QLatin1Char('/') + components.join(QLatin1Char('/'));
        if (!writeFile(archive, entry, folder + QLatin1Char('/') + fileName, reason))
            return fail(reason);
    }
    return true;
}
