#include "LWZipArchiveSupport.h"

#include "LWPersistenceErrors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace lwzip {


LocalDate localDateOf(const QDateTime& modified)
{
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
    const quint32 day = quint32(date.day) | (quint32(date.month) << 5) | (quint32(date.year - 1980) << 9);
    const quint32 time = quint32(date.second / 2) | (quint32(date.minute) << 5) | (quint32(date.hour) << 11);
    return (day << 16) | time;
}

QList<LWZipSourceFile> packageFiles(const QString& directoryPath)
{
    QList<LWZipSourceFile> files;
    const QDir root(directoryPath);
    QDirIterator it(directoryPath, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        files.append({ root.relativeFilePath(source), source });
    }
    std::sort(files.begin(), files.end(),
        [](const LWZipSourceFile& a, const LWZipSourceFile& b) { return a.entryName < b.entryName; });
    return files;
}

bool needsUTF8Flag(const QByteArray& name)
{
    return std::any_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) >= 0x80; });
}

QString createTemporaryFileBeside(const QString& target, QString& reason)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // A replaced document keeps the permissions it had.
            struct stat st;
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

bool syncPath(const QString& path, int flags)
{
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
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: close it here, at the cost of the wait.
        ::close(fd);
    }
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

Error compressingError(const QString& path)
{
    return lwPersistenceErrorWithRecoverySuggestion(QStringLiteral("Error compressing document to URL: %1").arg(path));
}

} // namespace lwzip
