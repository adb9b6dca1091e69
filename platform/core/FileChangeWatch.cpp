/*
 * Reports changes to single files by watching the folders that hold them through inotify, so a
 * file that is replaced by a rename or does not exist yet can still be followed. One hub reads the
 * events for the whole process and passes them to the watches of the folder concerned; each watch
 * then picks out its own file name. The hub has no locks, so it and its watches belong on one
 * thread.
 */
#include "FileChangeWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE
    | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

// The process's one inotify instance and the watches of each folder.
class FileChangeWatchHub : public QObject {
public:
    static FileChangeWatchHub& shared()
    {
        // Never destroyed: watches may outlive any owner that could destroy it.
        static auto* hub = new FileChangeWatchHub;
        return *hub;
    }

    int add(const QString& folder, FileChangeWatch* watch)
    {
        if (m_inotify < 0)
            return -1;
        // For a folder already watched, inotify returns the descriptor it gave before, so several
        // watches share one entry. It is negative when the folder cannot be watched, for example
        // because it is missing.
        const int wd = ::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), kFolderEvents);
        if (wd >= 0)
            m_watches[wd].append(watch);
        return wd;
    }

    void remove(int wd, FileChangeWatch* watch)
    {
        auto it = m_watches.find(wd);
        if (it == m_watches.end())
            return;
        it->removeAll(watch);
        // The system's watch goes only with its last user. The entry is erased first, so the
        // IN_IGNORED event that follows finds nobody to notify.
        if (it->isEmpty()) {
            m_watches.erase(it);
            ::inotify_rm_watch(m_inotify, wd);
        }
    }

private:
    FileChangeWatchHub()
    {
        // Non-blocking mode is required: readEvents reads until nothing is left, and the last read
        // would otherwise hang the thread. On failure m_inotify stays negative and add() refuses
        // each request.
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0)
            return;
        auto* notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &FileChangeWatchHub::readEvents);
    }

    void readEvents()
    {
        struct Delivery {
            QPointer<FileChangeWatch> watch;
            int wd;
            QByteArray name;
            uint32_t mask;
        };
        // Events are gathered first and delivered after reading, because a receiver may add or
        // remove watches, changing m_watches, or delete a watch, which QPointer then shows as
        // null.
        QList<Delivery> deliveries;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t count = ::read(m_inotify, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event is a fixed header plus len bytes of name, padded with zeros: a 16-byte
                // header with len 16 moves on by 32. The QByteArray made below stops at the first
                // zero, dropping the padding.
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
                const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
                if (event->mask & IN_Q_OVERFLOW) {
                    // Events were lost: everyone looks again.
                    for (auto it = m_watches.cbegin(); it != m_watches.cend(); ++it)
                        for (FileChangeWatch* watch : it.value())
                            deliveries.append({ watch, it.key(), QByteArray(), IN_Q_OVERFLOW });
                    continue;
                }
                // A copy, since the entry may be removed before the list is used.
                const QList<FileChangeWatch*> watches = m_watches.value(event->wd);
                // The system dropped the watch (the folder went away): it must not be removed again.
                if (event->mask & IN_IGNORED)
                    m_watches.remove(event->wd);
                for (FileChangeWatch* watch : watches)
                    deliveries.append({ watch, event->wd, name, event->mask });
            }
        }
        for (const Delivery& delivery : std::as_const(deliveries)) {
            if (delivery.watch)
                delivery.watch->folderEvent(delivery.wd, delivery.name, delivery.mask);
        }
    }

    int m_inotify = -1;
    QHash<int, QList<FileChangeWatch*>> m_watches; // by inotify watch descriptor
};

FileChangeWatch::FileChangeWatch(QObject* parent)
    : QObject(parent)
{
}

FileChangeWatch::~FileChangeWatch()
{
    stop();
}

void FileChangeWatch::stop()
{
    if (m_folderWatch >= 0)
        FileChangeWatchHub::shared().remove(m_folderWatch, this);
    m_folderWatch = -1;
    m_folder.clear();
    m_name.clear();
}

bool FileChangeWatch::watch(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // Another file in the same folder needs only a new name; the system's watch stays.
    if (m_folderWatch >= 0 && folder == m_folder) {
        m_name = QFile::encodeName(info.fileName());
        return true;
    }
    stop();
    m_folderWatch = FileChangeWatchHub::shared().add(folder, this);
    if (m_folderWatch < 0)
        return false;
    m_folder = folder;
    m_name = QFile::encodeName(info.fileName());
    return true;
}

void FileChangeWatch::folderEvent(int wd, const QByteArray& name, uint32_t mask)
{
    // A late event of a folder watch given up since (the folder went away and was looked for again).
    if (wd != m_folderWatch)
        return;
    if (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        // The folder is no longer where it was: watch whatever stands at the path now.
        const QString path = m_folder + QLatin1Char('/') + QFile::decodeName(m_name);
        if (mask & IN_IGNORED)
            m_folderWatch = -1; // dropped by the system already
        // After a move the system's watch still follows the folder to its new place, so it is
        // given up here. The path was put together beforehand because stop() clears its parts. If
        // nothing can be watched there now, changed() is still emitted, so the owner can look and
        // try again.
        stop();
        watch(path);
        emit changed();
        return;
    }
    // An overflow event carries no name, so it is recognised by its mask and counts as a possible
    // change.
    if ((mask & IN_Q_OVERFLOW) || name == m_name)
        emit changed();
}
