#pragma once
// FileChangeWatch: tells when something may have happened to one file: written in place, replaced by
// a rename, created, deleted or moved away, or its folder moved or deleted.
//
// It watches the file's folder (inotify), not the file: the folder stays the same object while
// programs that save safely replace the file by renaming a temporary file over it, so the watch never
// has to be armed again and never misses the moment between two files. Events for other names in
// the folder are ignored. `changed` says only "look again"; the caller compares what is there with
// what it knows (FileIdentity), which also tells its own saves from other people's.
//
// All watches of the process share one inotify instance (the system allows few per user), and
// watches of one folder share its inotify watch.
//
// Main thread only (the thread with the event loop that created the first watch).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

class FileChangeWatch : public QObject {
    Q_OBJECT
public:
    explicit FileChangeWatch(QObject* parent = nullptr);
    ~FileChangeWatch() override;

    // Watches `path` from now on instead of the file watched before; false (and nothing watched)
    // when its folder cannot be watched.
    bool watch(const QString& path);
    void stop();

signals:
    void changed();

private:
    friend class FileChangeWatchHub;
    // From the shared instance: an event of the folder watch `wd`, about `name` (empty: the folder).
    void folderEvent(int wd, const QByteArray& name, uint32_t mask);

    int m_folderWatch = -1;
    QString m_folder;
    QByteArray m_name; // the file's name in its folder, as the system spells it
};
