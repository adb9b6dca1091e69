#include "Document.h"

#include "FileChangeWatch.h"
#include "SystemLog.h"
#include "UndoManager.h"
#include "UntitledAutosave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QUndoStack>
#include <condition_variable>
#include <exception>
#include <mutex>

// One save, shared by the main thread and the saving thread.
struct Document::SaveOperation {
    Document* document = nullptr;
    QString path;
    QString type;
    std::optional<QString> originalContentsPath;
    bool adoptsPath = false;
    bool isAutosave = false;
    bool isUntitledAutosave = false; // the document stays untitled and edited
    bool overwritesChangedFile = false;
    Completion completion;
    DocumentActivityQueue::CompletionHandler activityDone;

    std::mutex mutex;
    std::condition_variable changed;
    bool unblocked = false; // guarded by mutex
    bool finished = false; // guarded by mutex: the saving thread no longer touches the document
    std::optional<Error> error; // guarded by mutex until the result reached the main thread
    FileIdentity written; // guarded by mutex: the file right after a successful write
    // What the write may replace at `path` (set before the write starts, then read-only); absent: whatever is there.
    std::optional<FileIdentity> toReplace;
    // Saving thread, inside the write: the identity of the file it put at `path`, when it said so.
    std::optional<FileIdentity> writtenByWrite;
    bool changedByOthers = false; // guarded by mutex: the write failed and the file is not toReplace

    bool handled = false; // main thread
};

thread_local Document::SaveOperation* Document::s_currentSave = nullptr;

namespace {

QThreadPool& savingThreadPool()
{
    // Never destroyed: a save may still be finishing while the process exits.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("DocumentSaving"));
        return p;
    }();
    return *pool;
}

QString absolutePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

Error documentError(qint64 code, const QString& description, const QString& path)
{
    Error error = Error::make(Document::kErrorDomain, code, description);
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}

Error closedError(const QString& path)
{
    return documentError(Document::kUserCancelledError,
        QCoreApplication::translate("Document", "The document was closed before the operation could run."), path);
}

int s_untitledDocumentCount = 0;

} // namespace

Document::Document(QObject* parent)
    : QObject(parent)
    , m_undoManager(new UndoManager(this))
{
    connect(m_undoManager->undoStack(), &QUndoStack::indexChanged, this, &Document::undoStackIndexChanged);
    m_autosaveTimer.setSingleShot(true);
    connect(&m_autosaveTimer, &QTimer::timeout, this, &Document::autosaveTimerFired);
    m_fileCheckTimer.setSingleShot(true);
    m_fileCheckTimer.setInterval(kFileCheckDelay);
    connect(&m_fileCheckTimer, &QTimer::timeout, this, &Document::checkFileOnDisk);
}

Document::~Document()
{
    if (std::shared_ptr<SaveOperation> op = m_runningSave) {
        systemLogLine(QStringLiteral("Document: %1 destroyed while saving; waiting for the write").arg(displayName()));
        std::unique_lock lock(op->mutex);
        op->changed.wait(lock, [&] { return op->finished; });
    }
}

bool Document::initWithType(const QString& type, Error* error)
{
    m_fileType = type;
    return true;
}

bool Document::initWithContentsOfURL(const QString& path, const QString& type, Error* error)
{
    return initForURL(path, path, type, error);
}

bool Document::initForURL(
    const std::optional<QString>& path, const QString& contentsPath, const QString& type, Error* error)
{
    const QString absolute = absolutePath(contentsPath);
    m_filePath = path ? std::optional<QString>(absolutePath(*path)) : std::nullopt;
    m_fileType = type;
    // Taken before the read: a change made while it reads then shows as a change.
    const FileIdentity identity = FileIdentity::ofPath(absolute);
    Error readError;
    const bool ok = readFromURL(absolute, type, &readError);
    std::optional<Error> failure;
    if (ok) {
        m_changeCount.update(DocumentChangeType::ChangeCleared);
        reportEditedState();
        if (m_filePath && *m_filePath == absolute)
            recordFileOnDisk(identity);
    } else {
        failure = readError.domain().isEmpty() ? documentError(kFileReadUnknownError,
                      QCoreApplication::translate("Document", "The file could not be read."), absolute)
                                               : readError;
        setOutError(error, *failure);
    }
    emit readFinished(absolute, failure);
    return ok;
}

QString Document::displayName() const
{
    if (m_displayName)
        return *m_displayName;
    if (m_filePath)
        return QFileInfo(*m_filePath).completeBaseName();
    if (m_untitledNumber == 0)
        m_untitledNumber = ++s_untitledDocumentCount;
    const QString untitled = QCoreApplication::translate("Document", "Untitled");
    return m_untitledNumber == 1 ? untitled : QStringLiteral("%1 %2").arg(untitled).arg(m_untitledNumber);
}

void Document::setDisplayName(const std::optional<QString>& name)
{
    m_displayName = name;
}

void Document::updateChangeCount(DocumentChangeType change)
{
    m_changeCount.update(change);
    if (change == DocumentChangeType::ChangeCleared)
        reportEditedState();
    else
        contentsChanged();
}

void Document::undoStackIndexChanged(int index)
{
    // The step objects serve as identities: QUndoStack makes a new step before it deletes the
    // undone steps that the new one replaces, so a replacement never shares an address with them.
    const QUndoStack* stack = m_undoManager->undoStack();
    QList<quintptr> steps;
    steps.reserve(stack->count());
    for (int i = 0; i < stack->count(); ++i)
        steps.append(reinterpret_cast<quintptr>(stack->command(i)));
    m_changeCount.undoStackChanged(index, steps);
    contentsChanged();
}

void Document::contentsChanged()
{
    reportEditedState();
    if (isDocumentEdited())
        scheduleAutosave();
}

void Document::reportEditedState()
{
    const bool edited = isDocumentEdited();
    if (edited == m_reportedEdited)
        return;
    m_reportedEdited = edited;
    emit documentEditedChanged(edited);
}

bool Document::canSave(Error* error) const
{
    return true;
}

// Autosave --------------------------------------------------------------------------------------

void Document::scheduleAutosave()
{
    // Not restarted by later changes: a stream of changes must not put the save off for ever.
    if (m_closed || (!m_filePath && !m_untitledAutosave) || m_autosaveQueued || m_autosaveTimer.isActive())
        return;
    m_autosaveTimer.start(m_autosavingDelay);
}

void Document::autosaveTimerFired()
{
    if (m_closed || m_autosaveQueued)
        return;
    m_autosaveQueued = true;
    const quint64 generation = m_autosaveGeneration;
    m_activities.enqueue([this, generation](DocumentActivityQueue::CompletionHandler done) {
        if (generation != m_autosaveGeneration) {
            done(); // cancelled by a revert
            return;
        }
        m_autosaveQueued = false;
        // Changes made from now on schedule the next save, which queues behind this one.
        if (!isDocumentEdited() || (!m_filePath && !m_untitledAutosave)) {
            done();
            return;
        }
        const QString path = m_filePath ? *m_filePath : m_untitledAutosave->path();
        auto op = makeSaveOperation(path, m_fileType, false, {}, std::move(done));
        op->isAutosave = true;
        op->isUntitledAutosave = !m_filePath;
        beginSaveOperation(op);
    });
}

// Saving ----------------------------------------------------------------------------------------

void Document::saveToURL(const QString& path, const QString& type, Completion completion)
{
    const QString absolute = absolutePath(path);
    m_activities.enqueue(
        [this, absolute, type, completion](DocumentActivityQueue::CompletionHandler done) {
            beginSaveOperation(makeSaveOperation(absolute, type, true, completion, std::move(done)));
        },
        [absolute, completion] {
            if (completion)
                completion(closedError(absolute));
        });
}

std::shared_ptr<Document::SaveOperation> Document::makeSaveOperation(const QString& path, const QString& type,
    bool adoptsPath, Completion completion, DocumentActivityQueue::CompletionHandler activityDone)
{
    auto op = std::make_shared<SaveOperation>();
    op->document = this;
    op->path = path;
    op->type = type;
    op->originalContentsPath = m_filePath;
    op->adoptsPath = adoptsPath;
    op->completion = std::move(completion);
    op->activityDone = std::move(activityDone);
    return op;
}

void Document::beginSaveOperation(const std::shared_ptr<SaveOperation>& op)
{
    Error refusal;
    if (!canSave(&refusal)) {
        op->error = refusal.domain().isEmpty() ? documentError(kFileWriteUnknownError,
                        QCoreApplication::translate("Document", "The document cannot be saved."), op->path)
                                               : refusal;
        finishSaveOperation(op);
        return;
    }
    if (m_filePath && op->path == *m_filePath && !op->overwritesChangedFile && hasFileChangedOnDisk()) {
        op->error = fileChangedOnDiskError(op->path);
        // Whoever can ask the user hears of it; without anyone, the save just fails. An explicit
        // save answers its caller, who asks.
        if (op->isAutosave)
            noteFileChangedOnDisk(FileIdentity::ofPath(op->path));
        finishSaveOperation(op);
        return;
    }
    if (m_filePath && op->path == *m_filePath) {
        // Compared again by the write right before it replaces the file: someone else's file that
        // arrives while we write is never written over. Keeping one's version replaces the file the
        // user decided about, and no later one.
        if (op->overwritesChangedFile)
            op->toReplace = FileIdentity::ofPath(op->path);
        else
            op->toReplace = m_fileOnDisk;
    }
    m_changeCount.beginSave();
    m_runningSave = op;
    // A thread of its own at once, beyond the pool's maximum: the main thread is about to wait
    // for this write and must never wait behind other documents' saves for a free thread.
    QThreadPool& pool = savingThreadPool();
    pool.reserveThread();
    pool.startOnReservedThread([this, op] { runSaveOperation(op); });

    std::unique_lock lock(op->mutex);
    op->changed.wait(lock, [&] { return op->unblocked || op->finished; });
}

void Document::runSaveOperation(const std::shared_ptr<SaveOperation>& op)
{
    Error error;
    bool ok = false;
    s_currentSave = op.get();
    // An exception must not escape into the thread pool: the main thread would wait for ever.
    try {
        ok = writeToURL(op->path, op->type, op->originalContentsPath, &error);
    } catch (const std::exception& e) {
        error = documentError(kFileWriteUnknownError, QString::fromLocal8Bit(e.what()), op->path);
    } catch (...) {
        error = Error();
    }
    s_currentSave = nullptr;
    if (!ok && error.domain().isEmpty())
        error = documentError(kFileWriteUnknownError,
            QCoreApplication::translate("Document", "The document could not be saved."), op->path);

    // What the write put there, as it said; else right after the write, before anyone else is
    // likely to change the file again.
    const FileIdentity written = !ok ? FileIdentity() : op->writtenByWrite.value_or(FileIdentity::ofPath(op->path));
    // A write that failed because the file was no longer the one it may replace is a change by others.
    const bool changedByOthers = !ok && op->toReplace && FileIdentity::ofPath(op->path) != *op->toReplace;
    {
        std::lock_guard lock(op->mutex);
        if (!ok)
            op->error = error;
        op->written = written;
        op->changedByOthers = changedByOthers;
    }
    // Posted while the document is certainly alive: close() and the destructor wait for
    // `finished`, which is set only afterwards.
    QMetaObject::invokeMethod(
        this, [this, op] { finishSaveOperation(op); }, Qt::QueuedConnection);
    {
        std::lock_guard lock(op->mutex);
        op->finished = true;
    }
    op->changed.notify_all();
}

std::optional<FileIdentity> Document::fileIdentityToReplace() const
{
    const SaveOperation* op = s_currentSave;
    return op && op->document == this ? op->toReplace : std::nullopt;
}

void Document::noteWrittenFileIdentity(const FileIdentity& identity)
{
    SaveOperation* op = s_currentSave;
    if (op && op->document == this)
        op->writtenByWrite = identity;
}

void Document::unblockUserInteraction()
{
    SaveOperation* op = s_currentSave;
    if (!op || op->document != this) {
        systemLogLine(
            QStringLiteral("Document: unblockUserInteraction called outside a save of %1; ignored").arg(displayName()));
        return;
    }
    {
        std::lock_guard lock(op->mutex);
        op->unblocked = true;
    }
    op->changed.notify_all();
}

void Document::finishSaveOperation(const std::shared_ptr<SaveOperation>& op)
{
    // close() may have handled this result already, before the queued call arrived.
    if (op->handled)
        return;
    op->handled = true;
    std::optional<Error> error;
    FileIdentity written;
    bool changedByOthers = false;
    {
        std::lock_guard lock(op->mutex);
        error = op->error;
        written = op->written;
        changedByOthers = op->changedByOthers;
    }
    if (changedByOthers) {
        // Their file stays; the user decides as for any change by others. An explicit save answers
        // its caller, who asks.
        systemLogLine(QStringLiteral("Document: %1 changed on disk while it was being saved; not written over: %2")
                          .arg(op->path, error ? error->toString() : QString()));
        error = fileChangedOnDiskError(op->path);
        if (op->isAutosave)
            noteFileChangedOnDisk(FileIdentity::ofPath(op->path));
    }
    if (m_runningSave == op)
        m_runningSave.reset();

    if (!error && op->isUntitledAutosave) {
        // A copy against a crash, not a save: the document keeps its changes.
        m_changeCount.saveEnded();
    } else if (!error) {
        m_changeCount.saveSucceeded();
        if (op->adoptsPath) {
            m_filePath = op->path;
            m_fileType = op->type;
            // The changes have a real place now.
            if (m_untitledAutosave) {
                m_untitledAutosave->remove();
                m_untitledAutosave.reset();
            }
        }
        if (m_filePath && op->path == *m_filePath) {
            recordFileOnDisk(written);
            // A change by others while we saved was not looked at (checkFileOnDisk waits for saves).
            if (FileIdentity::ofPath(op->path) != written)
                m_fileCheckTimer.start();
        }
    } else {
        m_changeCount.saveEnded();
        systemLogLine(QStringLiteral("Document: saving %1 failed: %2").arg(op->path, error->toString()));
    }
    reportEditedState();
    // Changes made while an untitled document got its path found no path to schedule a save for.
    if (!error && isDocumentEdited())
        scheduleAutosave();

    emit saveFinished(op->path, error);
    if (op->isAutosave)
        emit autosaveFinished(error);
    if (op->completion)
        op->completion(error);
    if (op->activityDone)
        op->activityDone();
}

void Document::waitForRunningSave()
{
    const std::shared_ptr<SaveOperation> op = m_runningSave;
    if (!op)
        return;
    {
        std::unique_lock lock(op->mutex);
        op->changed.wait(lock, [&] { return op->finished; });
    }
    finishSaveOperation(op);
}

// Reverting, activities, closing ------------------------------------------------------------------

void Document::revertToContentsOfURL(const QString& path, const QString& type, Completion completion)
{
    const QString absolute = absolutePath(path);
    // The unsaved changes are what the revert discards: an autosave must not write them first.
    m_autosaveTimer.stop();
    ++m_autosaveGeneration;
    m_autosaveQueued = false;
    m_activities.enqueue(
        [this, absolute, type, completion](DocumentActivityQueue::CompletionHandler done) {
            m_revertQueued = false;
            const FileIdentity identity = FileIdentity::ofPath(absolute);
            Error readError;
            std::optional<Error> failure;
            if (readFromURL(absolute, type, &readError)) {
                m_filePath = absolute;
                m_fileType = type;
                recordFileOnDisk(identity);
                m_undoManager->removeAllActions();
                m_changeCount.update(DocumentChangeType::ChangeCleared);
                reportEditedState();
            } else {
                failure = readError.domain().isEmpty() ? documentError(kFileReadUnknownError,
                              QCoreApplication::translate("Document", "The file could not be read."), absolute)
                                                       : readError;
                // The changes stay; they are saved as if the revert had not been asked for.
                if (isDocumentEdited())
                    scheduleAutosave();
            }
            emit readFinished(absolute, failure);
            if (completion)
                completion(failure);
            done();
        },
        [absolute, completion] {
            if (completion)
                completion(closedError(absolute));
        });
}

void Document::saveOverChangedFile(Completion completion)
{
    m_activities.enqueue(
        [this, completion](DocumentActivityQueue::CompletionHandler done) {
            if (!m_filePath) {
                if (completion)
                    completion(documentError(kFileWriteUnknownError,
                        QCoreApplication::translate("Document", "The document has no file to save to."),
                        displayName()));
                done();
                return;
            }
            auto op = makeSaveOperation(*m_filePath, m_fileType, false, completion, std::move(done));
            op->overwritesChangedFile = true;
            beginSaveOperation(op);
        },
        [this, completion] {
            if (completion)
                completion(closedError(m_filePath.value_or(QString())));
        });
}

void Document::setUntitledAutosave(std::unique_ptr<UntitledAutosave> autosave)
{
    m_untitledAutosave = std::move(autosave);
    if (m_untitledAutosave && isDocumentEdited())
        scheduleAutosave();
}

void Document::discardUntitledAutosave()
{
    m_autosaveTimer.stop();
    if (m_untitledAutosave && !m_runningSave) {
        m_untitledAutosave->remove();
        m_untitledAutosave.reset();
    }
}

void Document::performActivityWithSynchronousWaiting(bool waitSynchronously, DocumentActivityQueue::Activity block)
{
    m_activities.enqueue(std::move(block));
}

bool Document::close()
{
    if (m_closed)
        return m_closeSavedEverything;
    m_closed = true;
    m_autosaveTimer.stop();
    m_fileCheckTimer.stop();
    delete m_fileWatch;
    m_fileWatch = nullptr;
    m_activities.close();
    waitForRunningSave();

    if (isDocumentEdited()) {
        std::optional<Error> error;
        if (m_filePath) {
            auto op = makeSaveOperation(
                *m_filePath, m_fileType, false, [&error](const std::optional<Error>& e) { error = e; }, {});
            beginSaveOperation(op);
            waitForRunningSave();
        } else {
            // Its changes are kept where the next start finds them, but it has no file of its own.
            if (m_untitledAutosave) {
                auto op = makeSaveOperation(m_untitledAutosave->path(), m_fileType, false, {}, {});
                op->isUntitledAutosave = true;
                beginSaveOperation(op);
                waitForRunningSave();
            }
            error = documentError(
                kFileWriteUnknownError, QStringLiteral("An untitled document has no file to save to."), displayName());
        }
        if (error) {
            m_closeSavedEverything = false;
            systemLogLine(
                QStringLiteral("Document: %1 closed with unsaved changes: %2").arg(displayName(), error->toString()));
        }
    }
    // Nothing unsaved is left to recover from the untitled autosave.
    if (m_untitledAutosave && !isDocumentEdited())
        discardUntitledAutosave();
    emit closed();
    return m_closeSavedEverything;
}
