#pragma once
// Document: one open document, a file on disk or an untitled one, with its own undo manager, its
// change count, autosaving in place, and a queue of activities. Subclasses hold the model and
// implement reading and writing; this class decides when and on which thread they run.
//
// Reading: readFromURL runs on the main thread, when the document is opened (initWithContentsOfURL)
// and when it is reverted (revertToContentsOfURL). A successful read makes the document clean.
//
// Changes: every step registered on undoManager() marks the document changed, and undoing back to
// the saved state makes it clean again; changes made without undo are reported with
// updateChangeCount (see DocumentChangeCount for the exact rules).
//
// Autosave in place: a change that leaves the document edited starts a timer (autosavingDelay,
// not restarted by later changes); when it fires, a save to filePath() is queued. An untitled
// document is autosaved only when it was given an UntitledAutosave: its changes then go to that
// file (the document stays untitled and edited), which is removed once the document is saved to a
// real place or its changes are discarded. A failed autosave is not retried until the next change
// (or the close); autosaveFinished tells each autosave's outcome.
//
// Changes by others: the document records its file's identity (FileIdentity) when it reads or
// saves it, and watches it (FileChangeWatch). It never writes over a file whose identity changed
// since (changed, replaced, moved away or deleted): such a save in place fails with
// kFileChangedOnDiskError and leaves the file alone. The save compares before it starts, and the
// write compares again right before it replaces the file (fileIdentityToReplace), so a change made
// while the save runs is caught too; the identity recorded after a save is that of the file the
// write made (noteWrittenFileIdentity), and the file is looked at again once the save ended.
// When the watch sees a change while the document has no unsaved changes, the document reverts to
// the file quietly; when it has unsaved changes (or the file is gone, or an autosave was refused),
// fileChangedOnDisk is emitted, once per state of the file. The caller decides:
// saveOverChangedFile (keep mine), revertToContentsOfURL (take theirs), or a save elsewhere.
//
// Saving (autosave and saveToURL) runs writeToURL on a thread of its own, one save at a time per
// document, in the document's activity queue. The main thread BLOCKS while the write captures the
// in-memory state: from the start of writeToURL until the write calls unblockUserInteraction() (or
// returns). It waits on a condition variable and processes no events, so no timer, socket or queued
// call can change the model mid-capture. After the unblock point the main thread goes on while the
// write finishes (say, rebuilding an archive) from what it captured. Hence the write contract:
//   - before unblocking, it must never wait for the main thread (no BlockingQueuedConnection, no
//     blocking call to a main-thread object): the main thread is waiting for it and would deadlock;
//   - after unblocking, it must not touch the model any more: the main thread changes it again.
// The result comes back to the main thread with a queued call: the change count takes the captured
// state as saved (changes made during the save keep the document edited, and schedule the next
// save), saveFinished is emitted, the completion runs. A write that fails, returns false without an
// error, or throws, is reported as a failure with an Error, never as success; the document stays
// edited. Whether the file on disk is replaced safely (temporary file and rename) is the write's
// business. canSave() is asked on the main thread before each save and can refuse it.
//
// Activities: performActivityWithSynchronousWaiting queues work (a sheet, printing, an export)
// behind saves and reverts and other activities; each runs alone until it calls its completion.
// The queue is one line for all of them, so an autosave also waits while an activity runs.
//
// Closing: close() stops the queue (waiting activities are dropped; waiting saves and reverts
// report kUserCancelledError), waits for a running save to finish writing, then saves changes that
// are still unsaved, waiting for that save too. Nothing that was changed is silently dropped: close()
// answers false when changes could not be saved (an untitled document, a refused or failed save).
//
// Threads: the document lives on the main thread; every member is for the main thread except
// writeToURL (the saving thread) and unblockUserInteraction (the saving thread, inside writeToURL).
// Signals are emitted on the main thread. Ownership: the document owns its undo manager and its
// queue. Close a document before destroying it, since its write may still run on the saving thread
// (DocumentController closes the documents it owns); the destructor of an unclosed document waits
// for the write, but by then the subclass part is already gone.

#include "DocumentActivityQueue.h"
#include "DocumentChangeCount.h"
#include "Error.h"
#include "FileIdentity.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FileChangeWatch;
class UndoManager;
class UntitledAutosave;

class Document : public QObject {
    Q_OBJECT
public:
    static inline const QString kErrorDomain = QStringLiteral("NSCocoaErrorDomain");
    static constexpr qint64 kFileReadUnknownError = 256;
    static constexpr qint64 kFileReadNoSuchFileError = 260;
    static constexpr qint64 kFileWriteUnknownError = 512;
    static constexpr qint64 kFileWriteNoPermissionError = 513;
    static constexpr qint64 kFileWriteOutOfSpaceError = 640;
    static constexpr qint64 kFileWriteVolumeReadOnlyError = 642;
    static constexpr qint64 kUserCancelledError = 3072;
    // Ours: the platform has no code for a file changed by someone else since it was read or saved.
    static constexpr qint64 kFileChangedOnDiskError = 66000;
    static constexpr std::chrono::milliseconds kDefaultAutosavingDelay { 2000 };
    // How long a burst of changes to the file is gathered before the document looks at it.
    static constexpr std::chrono::milliseconds kFileCheckDelay { 200 };

    // Absent error: success.
    using Completion = std::function<void(const std::optional<Error>& error)>;

    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // Creation: call one of these once, right after constructing.
    // A new untitled document of `type`; subclasses build their initial model and call this.
    virtual bool initWithType(const QString& type, Error* error = nullptr);
    // A document read from the file at `path` (made absolute); false with the read's error.
    bool initWithContentsOfURL(const QString& path, const QString& type, Error* error = nullptr);
    // A document whose contents are read from `contentsPath` and that lives at `path` (absent: an
    // untitled document, as for a copy of a file). The contents file is only read, never written.
    bool initForURL(
        const std::optional<QString>& path, const QString& contentsPath, const QString& type, Error* error = nullptr);

    // Absent for an untitled document.
    std::optional<QString> filePath() const { return m_filePath; }
    QString fileType() const { return m_fileType; }
    // The name set with setDisplayName, else the file's name without its extension, else
    // "Untitled" (then "Untitled 2", "Untitled 3", ... for later untitled documents).
    QString displayName() const;
    void setDisplayName(const std::optional<QString>& name);

    UndoManager* undoManager() const { return m_undoManager; }

    void updateChangeCount(DocumentChangeType change);
    bool isDocumentEdited() const { return m_changeCount.isEdited(); }

    std::chrono::milliseconds autosavingDelay() const { return m_autosavingDelay; }
    void setAutosavingDelay(std::chrono::milliseconds delay) { m_autosavingDelay = delay; }

    // Queues a save to `path`; on success the document lives at `path` with `type` from then on.
    void saveToURL(const QString& path, const QString& type, Completion completion = {});
    // Queues a read of `path` that replaces the contents: on success the undo steps are removed
    // and the document is clean; a scheduled autosave of the discarded changes is cancelled.
    void revertToContentsOfURL(const QString& path, const QString& type, Completion completion = {});

    // Queues `block` behind the running and waiting saves, reverts and activities; the block runs
    // on the main thread and the activity lasts until it calls its completion handler (main
    // thread). The caller never blocks, whatever `waitSynchronously` says: blocking the main thread
    // until a sheet of an earlier activity closes would freeze it. The block runs at once when the
    // document is idle.
    void performActivityWithSynchronousWaiting(bool waitSynchronously, DocumentActivityQueue::Activity block);

    // Queues a save to filePath() that writes even when the file changed on disk since it was read
    // or saved (the user chose to keep the document's contents). Recreates a deleted file.
    void saveOverChangedFile(Completion completion = {});
    // Whether the file at filePath() is no longer the one last read or saved (changed or gone).
    bool hasFileChangedOnDisk() const;

    // Where the changes of an untitled document are autosaved (not owned by anyone else from now on);
    // null stops autosaving it. Ignored once the document has a file.
    void setUntitledAutosave(std::unique_ptr<UntitledAutosave> autosave);
    const UntitledAutosave* untitledAutosave() const { return m_untitledAutosave.get(); }
    // Deletes the autosaved copy of an untitled document whose changes are discarded (after close()).
    void discardUntitledAutosave();

    virtual bool close();
    bool isClosed() const { return m_closed; }

    // Saving thread, inside writeToURL: the file the write may replace at its path, as the document
    // last read or saved it (or as it was when the user chose to keep their version); absent when the
    // save goes to another place, where whatever is there may be replaced. A write that replaces the
    // file by renaming compares the file's identity with this right before the rename and, when it
    // differs, leaves the file alone and fails: the document then reports kFileChangedOnDiskError
    // (and fileChangedOnDisk for an autosave), as for a change found before the save.
    std::optional<FileIdentity> fileIdentityToReplace() const;
    // Saving thread, inside writeToURL: the identity of the file the write put at its path, taken
    // before the rename (FileIdentity::ofDescriptor), so that a file someone else puts there right
    // after is not taken for ours. Without it, the document looks at the path after the write.
    void noteWrittenFileIdentity(const FileIdentity& identity);

    // Saving thread, inside writeToURL: the in-memory state is captured, the main thread may go on.
    // Ignored (and logged) anywhere else; called at most once per save (later calls do nothing).
    void unblockUserInteraction();

signals:
    void documentEditedChanged(bool edited);
    void saveFinished(const QString& path, const std::optional<Error>& error);
    void readFinished(const QString& path, const std::optional<Error>& error);
    void closed();
    // The outcome of an autosave (in place or of an untitled document), after saveFinished.
    void autosaveFinished(const std::optional<Error>& error);
    // The file changed on disk while the document holds unsaved changes, or it is gone; emitted once
    // for each new state of the file.
    void fileChangedOnDisk();

protected:
    // Main thread. Fills the model from the file; false with an error when it cannot.
    virtual bool readFromURL(const QString& path, const QString& type, Error* error) = 0;
    // Saving thread (see the write contract above). `originalContentsPath` is the file the document
    // was read from or last saved to, absent for a document never saved.
    virtual bool writeToURL(
        const QString& path, const QString& type, const std::optional<QString>& originalContentsPath, Error* error)
        = 0;
    // Main thread, before every save. False refuses the save with `error`: a document that could
    // not be read must not write its stale contents over the file.
    virtual bool canSave(Error* error) const;

private:
    struct SaveOperation;

    std::shared_ptr<SaveOperation> makeSaveOperation(const QString& path, const QString& type, bool adoptsPath,
        Completion completion, DocumentActivityQueue::CompletionHandler activityDone);
    void beginSaveOperation(const std::shared_ptr<SaveOperation>& op);
    void runSaveOperation(const std::shared_ptr<SaveOperation>& op);
    void finishSaveOperation(const std::shared_ptr<SaveOperation>& op);
    void waitForRunningSave();

    void undoStackIndexChanged(int index);
    void contentsChanged();
    void reportEditedState();
    void scheduleAutosave();
    void autosaveTimerFired();

    // The file on disk (DocumentFileWatch.cpp).
    void recordFileOnDisk(const FileIdentity& identity);
    void watchFile();
    void fileOnDiskMayHaveChanged();
    void checkFileOnDisk();
    void noteFileChangedOnDisk(const FileIdentity& current);
    Error fileChangedOnDiskError(const QString& path) const;

    static thread_local SaveOperation* s_currentSave;

    std::optional<QString> m_filePath;
    QString m_fileType;
    std::optional<QString> m_displayName;
    mutable int m_untitledNumber = 0; // given on the first request for an untitled name
    UndoManager* m_undoManager;
    DocumentChangeCount m_changeCount;
    bool m_reportedEdited = false;

    DocumentActivityQueue m_activities;
    std::shared_ptr<SaveOperation> m_runningSave;
    QTimer m_autosaveTimer;
    std::chrono::milliseconds m_autosavingDelay = kDefaultAutosavingDelay;
    bool m_autosaveQueued = false;
    quint64 m_autosaveGeneration = 0; // a revert cancels the queued autosave by moving it on
    bool m_closed = false;
    bool m_closeSavedEverything = true;

    std::unique_ptr<UntitledAutosave> m_untitledAutosave;
    std::optional<FileIdentity> m_fileOnDisk; // as last read or saved; absent: nothing to compare
    std::optional<FileIdentity> m_reportedFileChange;
    FileChangeWatch* m_fileWatch = nullptr; // made when there is a file to watch
    QTimer m_fileCheckTimer; // gathers a burst of watch events into one look at the file
    bool m_revertQueued = false; // a quiet revert for a change on disk waits in the queue
};
