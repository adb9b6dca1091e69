#include "LWApplicationLogFile.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool LWRotateLogFileIfLarger(const QString& path, qint64 maximumSize)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= maximumSize)
        return false;
    const QString aside = path + QStringLiteral(".1");
    QFile::remove(aside);
    return QFile::rename(path, aside);
}

bool LWRedirectStandardErrorToLogFile(const QString& path)
{
    if (isatty(STDERR_FILENO))
        return false;
    // Appending through a descriptor keeps every write at the end even when two launches share the
    // file for a moment; the log may hold private paths, hence 0600.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::fflush(stderr);
    const bool redirected = ::dup2(fd, STDERR_FILENO) >= 0;
    ::close(fd);
    return redirected;
}
