#include "LWSessionTemporaryDirectory.h"

#include "PMFileSystem.h"
#include "PMLogger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Error posixError(int code, const QString& path)
{
    Error error
        = Error::make(LWSessionTemporaryDirectory::kErrorDomain, code, QString::fromLocal8Bit(std::strerror(code)));
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}

} // namespace

QString LWSessionTemporaryDirectory::processGloballyUniqueString()
{
    static const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-')
        + QString::number(qint64(::getpid()));
    return unique;
}

std::optional<qint64> LWSessionTemporaryDirectory::processIdentifierOfFolderName(const QString& name)
{
    // Only names made by processGloballyUniqueString: other programs may use "session-" names too.
    static const QRegularExpression pattern(
        QStringLiteral("^session-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-([1-9][0-9]{0,9})$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

std::optional<QString> LWSessionTemporaryDirectory::create(
    const QString& parentFolder, const QString& uniqueString, Error* error)
{
    // Absolute, so the folder stays the same one whatever the working folder becomes; no parent (Qt
    // gives none for a $TMPDIR that does not exist) means the system's temporary folder.
    const QString parent
        = parentFolder.isEmpty() ? PMFileSystem::temporaryFolderPath() : PMFileSystem::absolutePath(parentFolder);
    QDir().mkpath(parent);
    const QString path = QDir(parent).filePath(kNamePrefix + uniqueString);
    const QByteArray encoded = QFile::encodeName(path);
    // mkdir fails with EEXIST for anything already there, dangling links included.
    if (::mkdir(encoded.constData(), 0700) != 0) {
        setOutError(error, posixError(errno, path));
        return std::nullopt;
    }
    // The umask may have taken bits away; the folder is ours, so set exactly what we want.
    ::chmod(encoded.constData(), 0700);
    return path;
}

bool LWSessionTemporaryDirectory::isProcessRunning(qint64 processIdentifier)
{
    if (processIdentifier <= 0 || processIdentifier > qint64(INT32_MAX))
        return false;
    return ::kill(pid_t(processIdentifier), 0) == 0 || errno == EPERM;
}

int LWSessionTemporaryDirectory::removeStaleSessionFolders(
    const QString& parentFolder, const std::function<bool(qint64)>& isRunning)
{
    const auto running = isRunning ? isRunning : [](qint64 pid) { return isProcessRunning(pid); };
    const QDir parent(parentFolder);
    int removed = 0;
    const QStringList names
        = parent.entryList({ kNamePrefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const std::optional<qint64> pid = processIdentifierOfFolderName(name);
        if (!pid || *pid == qint64(::getpid()) || running(*pid))
            continue;
        const QString path = parent.filePath(name);
        struct stat info { };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        if (QDir(path).removeRecursively()) {
            ++removed;
            PMLOG_INFO(QStringLiteral("Removed the session temporary folder of an earlier launch: %1").arg(path));
        }
    }
    return removed;
}

void LWSessionTemporaryDirectory::remove(const QString& path)
{
    QDir(path).removeRecursively();
}
