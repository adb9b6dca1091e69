/*
 * Pairs each autosave path with an open descriptor on a neighbouring lock file; holding that
 * descriptor is what ownership means here. Both reserve() and claimOrphans() obtain it through
 * lock() and pass it to the object, which closes it once, in remove() or in the destructor.
 */
#include "UntitledAutosave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLockSuffix = QStringLiteral(".lock");

bool makePrivateFolder(const QString& folder)
{
    // mkpath also succeeds for an existing folder, so the mode is tightened on every call, not
    // just at creation.
    if (!QDir().mkpath(folder))
        return false;
    // Unsaved decks are the user's own business: nobody else reads them.
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}

} // namespace

UntitledAutosave::UntitledAutosave(QString path, int lockDescriptor)
    : m_path(std::move(path))
    , m_lockDescriptor(lockDescriptor)
{
}

UntitledAutosave::~UntitledAutosave()
{
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor);
}

QString UntitledAutosave::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Autosave Information"));
}

QString UntitledAutosave::lockPathFor(const QString& path)
{
    return path + kLockSuffix;
}

int UntitledAutosave::lock(const QString& lockPath)
{
    // A child program that inherited the descriptor would keep the lock alive after this process
    // ended; O_CLOEXEC prevents that.
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // Fails at once instead of waiting for the owner. flock treats separate opens as rivals even
    // within one process, so claimOrphans() also passes over autosaves this process holds.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::unique_ptr<UntitledAutosave> UntitledAutosave::reserve(const QString& folder, const QString& extension)
{
    if (!makePrivateFolder(folder))
        return nullptr;
    const QString path = QDir(folder).filePath(
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + extension);
    // Only the lock file is created here; the autosave itself appears with the first save.
    const int fd = lock(lockPathFor(path));
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<UntitledAutosave>(new UntitledAutosave(path, fd));
}

std::vector<std::unique_ptr<UntitledAutosave>> UntitledAutosave::claimOrphans(const QString& folder)
{
    std::vector<std::unique_ptr<UntitledAutosave>> claimed;
    const QDir dir(folder);
    if (!dir.exists())
        return claimed;
    // QDir::Time sorts newest first, so Reversed gives oldest first.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : files) {
        const QString path = info.absoluteFilePath();
        if (path.endsWith(kLockSuffix)) {
            const QString autosavePath = path.chopped(kLockSuffix.size());
            // Its autosave has an entry of its own in this list and is dealt with there.
            if (QFileInfo::exists(autosavePath))
                continue;
            // A lock without its autosave: remove it unless a living process still holds it.
            const int fd = lock(path);
            if (fd >= 0) {
                QFile::remove(path);
                ::close(fd);
            }
            continue;
        }
        // Temporary files of a save that was cut off start with a dot and are never offered.
        if (info.fileName().startsWith(QLatin1Char('.')))
            continue;
        // Creates the lock file if it has gone missing, so an autosave without one can still be
        // claimed.
        const int fd = lock(lockPathFor(path));
        if (fd >= 0)
            claimed.push_back(std::unique_ptr<UntitledAutosave>(new UntitledAutosave(path, fd)));
    }
    return claimed;
}

void UntitledAutosave::remove()
{
    // Both files go while the lock is still held, so another process cannot claim the autosave
    // halfway through.
    QFile::remove(m_path);
    QFile::remove(lockPathFor(m_path));
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor);
    // Keeps the destructor or a second remove() from closing a descriptor number the system may
    // have reused.
    m_lockDescriptor = -1;
}
