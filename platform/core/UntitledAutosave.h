#pragma once
// UntitledAutosave: the file where an untitled document's changes are autosaved, so that a crash
// does not lose them, and the lock that says a running process owns it.
//
// The files live in one folder (defaultFolder(): "Autosave Information" under the application's
// data folder, mode 0700), named "<uuid>.<extension>", each with a lock file "<uuid>.<extension>.lock"
// on which the owning process holds an exclusive flock(2) for as long as the object lives. The
// system drops the lock when the process ends, crash or not, so an autosave whose lock can be taken
// belongs to nobody: claimOrphans() hands those to the caller (at start-up, to offer them back).
// The autosave file itself is replaced by each save (temporary file and rename), which is why the
// lock sits on a file of its own.
//
// Destroying the object releases the lock and leaves the files (they are offered again at the next
// start); remove() deletes both. Main thread or any single thread; not shared between threads.

#include <QString>
#include <memory>
#include <vector>

class UntitledAutosave {
public:
    ~UntitledAutosave();
    UntitledAutosave(const UntitledAutosave&) = delete;
    UntitledAutosave& operator=(const UntitledAutosave&) = delete;

    // The folder the application keeps its untitled autosaves in.
    static QString defaultFolder();

    // A new autosave location in `folder` (made with mode 0700 when missing), locked; null when the
    // folder or the lock file cannot be made.
    static std::unique_ptr<UntitledAutosave> reserve(const QString& folder, const QString& extension);
    // The autosave files in `folder` that no living process holds, each now locked for the caller,
    // oldest first. Lock files left without their autosave are removed.
    static std::vector<std::unique_ptr<UntitledAutosave>> claimOrphans(const QString& folder);

    // The autosave file (it may not exist yet: nothing was autosaved).
    const QString& path() const { return m_path; }
    // Deletes the autosave file and its lock file and releases the lock.
    void remove();

private:
    UntitledAutosave(QString path, int lockDescriptor);
    static QString lockPathFor(const QString& path);
    // An open descriptor of the lock file with the exclusive lock taken, or -1.
    static int lock(const QString& lockPath);

    QString m_path;
    int m_lockDescriptor;
};
