#include "FileChangeWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE
    | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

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
    delete m_notifier;
    m_notifier = nullptr;
    if (m_inotify >= 0)
        ::close(m_inotify); // drops its watches too
    m_inotify = -1;
    m_folderWatch = -1;
    m_folder.clear();
    m_name.clear();
}

bool FileChangeWatch::watch(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    m_name = QFile::encodeName(info.fileName());
    if (m_inotify >= 0 && m_folderWatch >= 0 && folder == m_folder)
        return true;
    stop();
    m_name = QFile::encodeName(info.fileName());
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return false;
    m_folderWatch = ::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), kFolderEvents);
    if (m_folderWatch < 0) {
        stop();
        return false;
    }
    m_folder = folder;
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FileChangeWatch::readEvents);
    return true;
}

void FileChangeWatch::readEvents()
{
    bool relevant = false;
    bool folderGone = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(m_inotify, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) {
                relevant = true;
                folderGone = folderGone || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED));
            } else if (event->len > 0 && m_name == QByteArray(event->name)) {
                relevant = true;
            }
        }
    }
    if (folderGone) {
        // The folder is no longer where it was: nothing more to hear from it.
        const QString path = m_folder + QLatin1Char('/') + QFile::decodeName(m_name);
        stop();
        watch(path);
    }
    if (relevant)
        emit changed();
}
