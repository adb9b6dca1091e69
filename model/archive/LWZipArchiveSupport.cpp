/*
 * Supplies the steps around an archive build: listing a folder's files under sorted relative
 * names, packing dates, making and clearing temporary files, and plain descriptor work.
 * packageFiles takes its entry names from pathBelow, and a date should pass through localDateOf
 * before dosDateOf, which checks no range itself. createTemporaryFileBeside and
 * removeStaleTemporaryFilesBeside share a name pattern and a file lock, so neither can change
 * alone. Nothing is kept in memory between calls.
 */
#include "LWZipArchiveSupport.h"

#include "LWPersistenceErrors.h"
#include "PMLogger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace lwzip {

LocalDate localDateOf(const QDateTime& modified)
{
    // Invalid dates and dates before 1980 become the first date, dates past 2107 the last. The
    // last second is 58 because dosDateOf stores seconds halved, with 29 as the top step.
    QDateTime local = modified.toLocalTime();
    const QDateTime first(QDate(1980, 1, 1), QTime(0, 0), Qt::LocalTime);
    const QDateTime last(QDate(2107, 12, 31), QTime(23, 59, 58), Qt::LocalTime);
    if (!local.isValid() || local < first)
        local = first;
    else if (local > last)
        local = last;
    return { local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
        local.time().minute(), local.time().second() };
}

quint32 dosDateOf(const LocalDate& date)
{
    // Day takes bits 0-4, month bits 5-8 and the years since 1980 the rest: 2024-03-15 gives 15 +
    // 96 + 22528 = 0x586F. For 10:30:45 the time is 22 + 960 + 20480 = 0x53D6, so the result is
    // 0x586F53D6 and the odd second is lost.
    const quint32 day = quint32(date.day) | (quint32(date.month) << 5) | (quint32(date.year - 1980) << 9);
    const quint32 time = quint32(date.second / 2) | (quint32(date.minute) << 5) | (quint32(date.hour) << 11);
    return (day << 16) | time;
}

std::optional<QString> pathBelow(const QString& folder, const QString& path)
{
    if (!QDir::isAbsolutePath(folder) || !QDir::isAbsolutePath(path))
        return std::nullopt;
    const QString base = QDir::cleanPath(folder);
    const QString item = QDir::cleanPath(path);
    // The closing slash keeps "/a/deck2/x" from counting as below "/a/deck". The root folder
    // already ends in one and would otherwise become "//", which no cleaned path starts with.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!item.startsWith(prefix) || item.size() == prefix.size())
        return std::nullopt;
    return item.mid(prefix.size());
}

QList<LWZipSourceFile> packageFiles(const QString& directoryPath)
{
    QList<LWZipSourceFile> files;
    // From an absolute folder the iterator gives absolute paths, and every name is taken below it.
    const QString root = QDir::cleanPath(QDir(directoryPath).absolutePath());
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        if (const std::optional<QString> name = pathBelow(root, source))
            files.append({ *name, source });
    }
    // The iterator promises no order. Comparing by code units, not by locale, gives the same order
    // on different machines: "a-b" comes before "a/b".
    std::sort(files.begin(), files.end(),
        [](const LWZipSourceFile& a, const LWZipSourceFile& b) { return a.entryName < b.entryName; });
    return files;
}

bool needsUTF8Flag(const QByteArray& name)
{
    // Where char is signed, a byte such as 0xC3 is negative and would fail the comparison without
    // the cast.
    return std::any_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) >= 0x80; });
}

namespace {

QString temporaryFileName(const QString& targetName, quint64 random)
{
    // A 64-bit number has at most 13 base-36 digits, written in lower case; the pattern in
    // removeStaleTemporaryFilesBeside counts on both.
    return QStringLiteral(".") + targetName + QLatin1Char('.') + QString::number(random, 36) + QStringLiteral(".tmp");
}

bool sameInode(const struct stat& a, const struct stat& b)
{
    // Inode numbers are unique only within one device, so both are compared.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int createTemporaryFileBeside(const QString& target, QString& temporaryPath, QString& reason)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = info.absolutePath() + QLatin1Char('/')
            + temporaryFileName(info.fileName(), QRandomGenerator::global()->generate64());
        const QByteArray native = QFile::encodeName(candidate);
        // O_EXCL makes a taken name fail with EEXIST instead of opening that file. Staying in the
        // target's folder keeps the later rename within one file system.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        // Locked before anything is written, and still the file at that name once locked: a sweep
        // deletes only files it holds the lock of, so it may have taken this one between the two
        // calls. A file system without locks gives no protection and no sweeping either.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool taken = !locked && errno == EWOULDBLOCK;
        struct stat opened;
        struct stat named;
        if (taken || ::fstat(fd, &opened) != 0 || ::stat(native.constData(), &named) != 0
            || !sameInode(opened, named)) {
            ::close(fd);
            continue;
        }
        // A replaced document keeps the permissions it had.
        struct stat st;
        if (::stat(QFile::encodeName(target).constData(), &st) == 0)
            ::fchmod(fd, st.st_mode & 07777);
        temporaryPath = candidate;
        return fd;
    }
    reason = QStringLiteral("cannot create a temporary file beside %1: %2").arg(target, errnoText());
    return -1;
}

int removeStaleTemporaryFilesBeside(const QString& target)
{
    const QFileInfo info(target);
    // Escaping makes the name literal; the brackets and the dot in "deck(1).zip" would otherwise
    // act as operators.
    const QRegularExpression pattern(
        QStringLiteral("^\\.%1\\.[0-9a-z]{1,13}\\.tmp$").arg(QRegularExpression::escape(info.fileName())));
    const QDir folder(info.absolutePath());
    int removed = 0;
    // The wildcard narrows the listing cheaply; the expression decides.
    const QStringList candidates
        = folder.entryList({ QStringLiteral(".*.tmp") }, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : candidates) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        struct stat named;
        if (::lstat(native.constData(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        // These flags cover a name that changed since lstat: a link fails to open, and a FIFO does
        // not block.
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Whoever writes the file holds its lock until it is renamed or removed.
        struct stat opened;
        // The order matters: the lock shows that no writer is at work, the comparison that the
        // name still means the locked file, and only then is the name removed. The lock is held
        // across the unlink and given up by the close.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && sameInode(opened, named)
            && ::unlink(native.constData()) == 0) {
            PMLOG_INFO(QStringLiteral("Removed the temporary file of a save that did not finish: %1")
                           .arg(folder.filePath(name)));
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

bool syncPath(const QString& path, int flags)
{
    // A folder can be opened only for reading, so the caller picks the flags. Syncing the folder
    // is what makes a rename inside it durable.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void closeInBackground(int fd)
{
    if (fd < 0)
        return;
    try {
        // The lambda holds the descriptor number and the detached thread outlives this call, so
        // the caller must not use or close the descriptor afterwards.
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: close it here, at the cost of the wait.
        ::close(fd);
    }
}

QString errnoText()
{
    // Call this right after the failure, before another call can replace errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

Error compressingError(const QString& path)
{
    return lwPersistenceErrorWithRecoverySuggestion(QStringLiteral("Error compressing document to URL: %1").arg(path));
}

bool readAt(int fd, quint64 offset, char* data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        // pread leaves the file position alone, so readers can share one descriptor. It may return
        // less than asked, and the loop then goes on from `done`; 0 means end of file and fails,
        // with part of the buffer possibly filled.
        const ssize_t count = ::pread(fd, data + done, size_t(size - done), off_t(offset + quint64(done)));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

} // namespace lwzip
