// LWDeckDocument: the file-access queue and what runs through it (opening, saving and closing with and
// without waiting, change recording, attachments), moving packages, copying cards into a new package,
// and the presenter operations.

#include "FileWrapper.h"
#include "LWCUniqueId.h"
#include "LWCardWalk.h"
#include "LWCoverStyle.h"
#include "LWDeckDocument.h"
#include "LWLocalizedStrings.h"
#include "PMFileSystem.h"
#include "PMLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The document whose queued block runs on this thread, so a synchronous call from inside a block
// runs at once instead of waiting for itself.
thread_local const LWDeckDocument* t_runningDocument = nullptr;

// With an application object the call is always posted, even from the main thread itself, so it
// runs later from the event loop and never inside the caller. Without one there is no loop to post
// to, and the call runs at once on the current thread.
void onMainThread(std::function<void()> call)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
    else
        call();
}

// Completion and error are captured by value, because the callers pass an Error local to a queued
// block that is gone by the time the main thread gets to the message. An empty completion posts
// nothing.
void deliver(const LWDeckDocument::CompletionHandler& completion, const std::optional<Error>& error)
{
    if (completion)
        onMainThread([completion, error] { completion(error); });
}

// Every failure made here carries the same domain and code, so only the reason text and the path
// in the user info tell one from another.
Error fileError(const QString& path, const QString& reason)
{
    Error error = Error::make(QStringLiteral("NSCocoaErrorDomain"), 512, reason);
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}

// Moves without ever replacing what is at the target (RENAME_NOREPLACE).
bool moveItem(const QString& from, const QString& to, QString* reason)
{
    // The kernel checks for an existing target and renames in one step, so nothing can appear at
    // the target between a test and the move. It is a pure rename: a target on another file system
    // fails too, since nothing is copied.
    if (::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
            QFile::encodeName(to).constData(), 1u)
        == 0)
        return true;
    *reason = QString::fromLocal8Bit(strerror(errno));
    return false;
}

// QFileInfo takes the part after the last slash as the file name. For "/a/x.studydeck/" the name
// and suffix would be empty and path() would give the package itself instead of "/a". The size
// test keeps the root "/" whole.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

// --- The queue ---------------------------------------------------------------------------------------

void LWDeckDocument::runQueued(const std::function<void()>& block)
{
    // The flag is read from m_persistence directly, here and after the block, because
    // persistence() may first read the tree again from disk, which this bookkeeping must not
    // cause.
    const bool unsavedBefore = m_persistence.hasUnsavedChanges();
    // The marker is set only while the block runs; performSynchronousFileAccess compares it with
    // its own document to recognise a call from inside the queue.
    t_runningDocument = this;
    block();
    t_runningDocument = nullptr;
    const bool unsaved = m_persistence.hasUnsavedChanges();
    // Only the net effect of a block is reported: a flag that is set and cleared again within one
    // block sends no message. The observer is copied into the message, so delivering it does not
    // touch the document.
    if (unsaved != unsavedBefore && m_unsavedChangesObserver)
        onMainThread([observer = m_unsavedChangesObserver, unsaved] { observer(unsaved); });
}

void LWDeckDocument::performAsynchronousFileAccess(std::function<void()> block)
{
    if (!block)
        return;
    // The raw pointer stays valid because destroying the document waits for this pool to finish
    // its queued work.
    m_fileAccessQueue.start([this, block = std::move(block)] { runQueued(block); });
}

void LWDeckDocument::performSynchronousFileAccess(const std::function<void()>& block)
{
    if (!block)
        return;
    // The pool has a single thread, so a block that queued more work and waited for it would wait
    // forever. The comparison is per document: a block of one document that calls another still
    // queues there and waits. A nested block skips runQueued, which leaves the marker and the flag
    // comparison to the outer block.
    if (t_runningDocument == this) {
        block();
        return;
    }
    QSemaphore done;
    // Capturing by reference works because the caller stays blocked in acquire() until the block
    // has finished. The release comes after runQueued, so a message to the observer is already
    // posted when the caller continues.
    m_fileAccessQueue.start([this, &block, &done] {
        runQueued(block);
        done.release();
    });
    done.acquire();
}

QUrl LWDeckDocument::fileURL() const
{
    // Returns a copy taken under the lock, so callers on other threads never see a half-assigned
    // URL. The mutex is not recursive: do not call this while holding it.
    std::lock_guard lock(m_urlMutex);
    return m_fileURL;
}

QString LWDeckDocument::identifierForLog() const
{
    // Before a deck is set the name comes from the file: "/tmp/AB12.studydeck" gives "AB12". Only
    // the last extension is dropped, so "a.b.studydeck" gives "a.b".
    return m_deck ? m_deck->legacyIdentifier().value_or(QString())
                  : QFileInfo(fileURL().toLocalFile()).completeBaseName();
}

bool LWDeckDocument::hasUnsavedChanges()
{
    bool unsaved = false;
    // Waiting for a turn on the queue means that the hooks of changes recorded earlier have
    // already run, so the answer includes them.
    performSynchronousFileAccess([&] { unsaved = persistence().hasUnsavedChanges(); });
    return unsaved;
}

// --- Opening, saving, closing ------------------------------------------------------------------------

bool LWDeckDocument::synchronousOpenExistingDocument(Error* error)
{
    // Clears what an earlier call may have left, so the caller does not mistake an old error for
    // one of this open.
    if (error)
        *error = Error();
    bool open = false;
    performSynchronousFileAccess([&] { open = synchronousOpenExistingDocumentOnQueue(error); });
    return open;
}

void LWDeckDocument::openExistingDocumentWithCompletionHandler(CompletionHandler completion)
{
    // This is decided on the calling thread, before anything is queued, and a close that is still
    // queued has not cleared the flag yet. Wait for the close's completion before opening again.
    if (m_isOpen) {
        PMLOG_ERROR(QStringLiteral("Ignoring attempt to open an already open document: %1").arg(identifierForLog()));
        if (completion)
            completion(std::nullopt);
        return;
    }
    performAsynchronousFileAccess([this, completion = std::move(completion)] {
        Error error;
        const bool open = synchronousOpenExistingDocumentOnQueue(&error);
        // The success flag decides, not the contents of the error, so whatever the read left in it
        // is dropped when the document is open.
        deliver(completion, open ? std::nullopt : std::optional<Error>(error));
    });
}

bool LWDeckDocument::saveAndClose(Error* error)
{
    bool closed = false;
    performSynchronousFileAccess([&] { closed = saveAndCloseOnQueue(error); });
    return closed;
}

bool LWDeckDocument::writeIfUnsaved(Error* error)
{
    // Being open is tested first, so a closed document does not touch its persistence. A new
    // document is written even with a clear unsaved flag, as its package may not exist yet. True
    // therefore means that nothing failed, not that something was written. Call it on the queue
    // only.
    if (!m_isOpen || !(persistence().hasUnsavedChanges() || m_isNewDocument))
        return true;
    return write(error);
}

bool LWDeckDocument::synchronousSave()
{
    bool saved = false;
    // The null error drops the reason for a failure; use the asynchronous save or saveAndClose
    // where the caller needs it.
    performSynchronousFileAccess([&] { saved = writeIfUnsaved(nullptr); });
    return saved;
}

void LWDeckDocument::autosaveWithCompletionHandler(CompletionHandler completion)
{
    // Queue order settles what is saved: changes recorded before this call have had their hooks
    // run by then, while later ones wait for the next save.
    performAsynchronousFileAccess([this, completion = std::move(completion)] {
        Error error;
        const bool saved = writeIfUnsaved(&error);
        deliver(completion, saved ? std::nullopt : std::optional<Error>(error));
    });
}

void LWDeckDocument::closeWithCompletionHandler(CompletionHandler completion)
{
    performAsynchronousFileAccess([this, completion = std::move(completion)] {
        // Closing twice is harmless: the second close writes nothing and completes without error.
        if (!m_isOpen) {
            deliver(completion, std::nullopt);
            return;
        }
        Error error;
        const bool saved = writeIfUnsaved(&error);
        // The URL is read without the mutex because a reported move assigns it on this same queue,
        // so it cannot change during this block.
        PMLOG_DEBUG(QStringLiteral("Closed document: %1").arg(m_fileURL.toLocalFile()));
        // Cleared only after the write, since writeIfUnsaved does nothing for a closed document.
        // For the same reason, a later save will not retry a write that failed here; the
        // completion's error is the only sign of it.
        m_isOpen = false;
        deliver(completion, saved ? std::nullopt : std::optional<Error>(error));
    });
}

// --- Attachments and preview -------------------------------------------------------------------------

bool LWDeckDocument::hasCardAttachmentWithName(const QString& fileName)
{
    bool has = false;
    performSynchronousFileAccess([&] { has = persistence().hasCardAttachmentWithName(fileName); });
    return has;
}

void LWDeckDocument::pruneAttachmentsOnlyKeepingFilesWithNames(const QStringList& fileNames)
{
    performSynchronousFileAccess([&] { persistence().pruneAttachmentsOnlyKeepingFilesWithNames(fileNames); });
}

std::optional<QUrl> LWDeckDocument::fileURLforAttachmentWithFileName(const QString& fileName) const
{
    // Works on a copy of the URL and does not wait for the queue. After a reported move it keeps
    // giving the old location until the queued update has run.
    return LWCDeckDocumentPersistence::fileURLforAttachmentWithFileName(fileName, fileURL());
}

std::shared_ptr<LWCDeckPreview> LWDeckDocument::deckPreview() const
{
    // Reads the deck on the calling thread without the queue, so call it where the deck is
    // changed, not in parallel with a change. Without a deck there is no preview.
    if (!m_deck)
        return nullptr;
    auto preview = std::make_shared<LWCDeckPreview>();
    preview->setIdentifier(m_deck->legacyIdentifier());
    preview->setTitle(m_deck->legacyTitle());
    preview->setStudyCardsCount(m_deck->studyCardsCount());
    preview->setStudyProgress(m_deck->studyProgress());
    const std::shared_ptr<LWCoverStyle> cover = m_deck->coverStyle();
    // The cover is an object of its own and is copied, so later edits to the deck's cover do not
    // show in a preview already handed out.
    preview->setCoverStyle(cover ? cover->copy() : nullptr);
    return preview;
}

// --- Change recording --------------------------------------------------------------------------------

void LWDeckDocument::updateTitle(const std::optional<QString>& title)
{
    // The deck is changed before the hook is queued, so the hook finds the new value when it runs.
    // Without a deck the hook is queued all the same. The other update operations follow this
    // order too.
    if (m_deck)
        m_deck->setLegacyTitle(title);
    didModifyTitle();
}

void LWDeckDocument::updateCoverStyle(const std::shared_ptr<LWCoverStyle>& coverStyle)
{
    if (m_deck)
        m_deck->setCoverStyle(coverStyle);
    performAsynchronousFileAccess([this] { persistence().didModifyCoverStyle(); });
}

void LWDeckDocument::updatePreferredStudyDirection(qint64 direction)
{
    if (m_deck)
        m_deck->setPreferredStudyDirection(direction);
    performAsynchronousFileAccess([this] { persistence().didModifyPreferredStudyDirection(); });
}

void LWDeckDocument::didModifyTitle()
{
    performAsynchronousFileAccess([this] { persistence().didModifyTitle(); });
}

void LWDeckDocument::didModifyPreferredLanguages()
{
    performAsynchronousFileAccess([this] { persistence().didModifyPreferredLanguages(); });
}

void LWDeckDocument::didUpdateStudyStatsForCardWithIdentifier(const std::optional<QString>& identifier)
{
    // Count and progress are derived from the cards, so they are brought up to date before the
    // persistence hears of the change.
    if (m_deck)
        m_deck->updateStudyCardsCountAndDeckProgress();
    performAsynchronousFileAccess(
        [this, identifier] { persistence().didUpdateStudyStatsForCardWithIdentifier(identifier); });
}

void LWDeckDocument::didReorderCards()
{
    // Call this after the cards are in their new order: the sequence numbers are recomputed from
    // the deck as it stands now, and count and progress are left alone.
    if (m_deck)
        m_deck->updateCardSequenceNumbers();
    performAsynchronousFileAccess([this] { persistence().didReorderCards(); });
}

void LWDeckDocument::didAddCards()
{
    // The cards must already be in the deck, because this only refreshes the derived values:
    // count, progress and sequence numbers.
    if (m_deck) {
        m_deck->updateStudyCardsCountAndDeckProgress();
        m_deck->updateCardSequenceNumbers();
    }
    performAsynchronousFileAccess([this] { persistence().didAddCards(); });
}

void LWDeckDocument::didDeleteCards(const LWCardList& cards)
{
    if (m_deck) {
        m_deck->updateStudyCardsCountAndDeckProgress();
        m_deck->updateCardSequenceNumbers();
    }
    // The deck no longer needs to hold these cards, so the list is captured by value; its shared
    // pointers keep them alive until the hook has run.
    performAsynchronousFileAccess([this, cards] { persistence().didDeleteCards(cards); });
}

void LWDeckDocument::didUpdateContentsForCard(const std::shared_ptr<LWCard>& card)
{
    // The card is shared, not copied, so the hook sees its contents as they are when it runs,
    // including edits made after this call.
    performAsynchronousFileAccess([this, card] { persistence().didUpdateContentsForCard(card); });
}

// --- Moving and copying ------------------------------------------------------------------------------

void LWDeckDocument::moveDocumentAtURL(const QUrl& source, const QUrl& target, CompletionHandler completion)
{
    // This runs on the global pool, not on a document's queue, so it is not ordered with the saves
    // of an open document at the source. Close that document first.
    QThreadPool::globalInstance()->start([source, target, completion = std::move(completion)] {
        const QString from = withoutTrailingSlash(source.toLocalFile());
        const QString to = withoutTrailingSlash(target.toLocalFile());
        const QString folder = QFileInfo(to).path();
        if (!QDir().mkpath(folder)) {
            const Error error = fileError(folder, QStringLiteral("The folder cannot be created."));
            PMLOG_WARN(QStringLiteral("Error creating target folder: %1. Error: %2").arg(folder, error.toString()));
            deliver(completion, error);
            return;
        }
        QString reason;
        // The package goes first: if it cannot be moved, the sidecar is left beside it and the
        // pair stays together.
        if (!moveItem(from, to, &reason)) {
            const Error error = fileError(from, reason);
            PMLOG_WARN(QStringLiteral("Error moving document to: %1 Error: %2").arg(to, error.toString()));
            deliver(completion, error);
            return;
        }
        PMLOG_DEBUG(QStringLiteral("Moved document to: %1").arg(to));
        const QString sidecar
            = LWCDeckDocumentPersistence::previewFileURLforDeckURL(QUrl::fromLocalFile(from)).toLocalFile();
        const QString newSidecar = folder + QLatin1Char('/') + QFileInfo(sidecar).fileName();
        if (moveItem(sidecar, newSidecar, &reason))
            PMLOG_DEBUG(QStringLiteral("Moved document preview to: %1").arg(newSidecar));
        else
            PMLOG_WARN(QStringLiteral("Error moving document preview file to: %1 Error: %2").arg(newSidecar, reason));
        deliver(completion, std::nullopt);
    });
}

std::optional<QUrl> LWDeckDocument::copyCardsIntoNewDocument(
    const LWCardList& cards, const QStringList& imageNames, std::shared_ptr<LWCDeckPreview>* preview, Error* error)
{
    // Image names come from card text: each must name a file in "files", never a path.
    for (const QString& name : imageNames) {
        // All names are checked before anything is created, so a refused name leaves no new
        // package behind.
        if (!FileWrapper::isSafeFileName(name)) {
            if (error)
                *error = fileError(name, QStringLiteral("The image name \"%1\" is not a file name.").arg(name));
            return std::nullopt;
        }
    }
    // One identifier serves as both the deck's identifier and the package's file name, which must
    // agree because opening a package takes the identifier from the file name.
    const QString identifier = LWCUniqueId::makeUniqueId();
    auto deck
        = LWDeck::legacyDeckWithTitle(LWDeckViewLocalizedString(QStringLiteral("NewDeckInitialTitle")), identifier);
    LWCardList copies;
    for (const std::shared_ptr<LWCard>& card : cards)
        if (card)
            copies << card->copy();
    // The identifiers are replaced on the copies, before they enter the new deck, so the source
    // deck keeps its own and no card of the two decks shares one.
    lwWalkCards(copies, [](const std::shared_ptr<LWCard>& card) {
        card->setLegacyIdentifier(LWCUniqueId::makeUniqueId());
        return true;
    });
    deck->setCards(std::move(copies));

    const QUrl newURL = QUrl::fromLocalFile(
        PMFileSystem::temporaryFolderPath() + QLatin1Char('/') + fileNameForDeckIdentifier(identifier));
    std::shared_ptr<LWCDeckPreview> newPreview;
    {
        // The inner document has its own queue, so this works even when called from a block of the
        // current document. The scope ends its life before the images are added to the package
        // folder directly.
        LWDeckDocument document(newURL);
        document.openNewDocumentWithDeck(deck);
        newPreview = document.deckPreview();
        Error saveError;
        if (!document.saveAndClose(&saveError)) {
            // A failed save leaves the document open, and it must be closed before its destructor
            // runs.
            document.discardChangesAndClose();
            if (error)
                *error = saveError;
            return std::nullopt;
        }
    }
    const QString newFiles = newURL.toLocalFile() + QLatin1Char('/') + LWCDeckDocumentPersistence::_filesFolderName();
    // The save may or may not have made this folder, so it is created only when absent. The
    // package folder around it exists by now, so a single mkdir level is enough.
    if (!QFileInfo(newFiles).isDir() && !QDir().mkdir(newFiles)) {
        if (error)
            *error = fileError(newFiles, QStringLiteral("The folder cannot be created."));
        return std::nullopt;
    }
    PMLOG_DEBUG(QStringLiteral("Made files folder for document: %1").arg(newURL.toLocalFile()));
    bool copied = true;
    // Read on the queue, so no save of this package replaces the folder while its images are copied.
    performSynchronousFileAccess([&] {
        for (const QString& name : imageNames) {
            const QString from = fileURL().toLocalFile() + QLatin1Char('/')
                + LWCDeckDocumentPersistence::_filesFolderName() + QLatin1Char('/') + name;
            const QString to = newFiles + QLatin1Char('/') + name;
            QFile source(from);
            // QFile::copy does not replace an existing file, so each image name may be listed only
            // once. The first failure ends the loop and makes the whole operation return nothing.
            if (!source.copy(to)) {
                const Error copyError = fileError(from, source.errorString());
                PMLOG_WARN(QStringLiteral("Error copying deck image from: %1 to: %2. Error: %3")
                               .arg(from, to, copyError.toString()));
                if (error)
                    *error = copyError;
                copied = false;
                return;
            }
        }
    });
    if (!copied)
        return std::nullopt;
    // Set only on full success, so the caller's preview is left as it was after any failure.
    if (preview)
        *preview = newPreview;
    return newURL;
}

// --- Presenter operations ----------------------------------------------------------------------------

void LWDeckDocument::accommodatePresentedItemDeletionWithCompletionHandler(
    const std::function<void(const std::optional<Error>&)>& completion)
{
    // Unlike the other delegate messages this one is sent directly on the calling thread, so the
    // delegate has handled the deletion before the completion is called.
    if (m_delegate)
        m_delegate->deckDocumentDeletedBySomebodyElse(this);
    if (completion)
        completion(std::nullopt);
}

void LWDeckDocument::presentedItemDidChange()
{
    PMLOG_DEBUG(QStringLiteral("Document %1 changed.").arg(identifierForLog()));
    m_wasChangedInMeantime = true;
}

void LWDeckDocument::presentedSubitemDidAppearAtURL(const QUrl&)
{
    m_wasChangedInMeantime = true;
}

void LWDeckDocument::presentedSubitemDidChangeAtURL(const QUrl& url)
{
    // The trailing slash is removed first because a folder URL ending in one would have no suffix
    // and slip past the test. The suffix comparison is case-sensitive.
    if (LWCDeckDocumentPersistence::isInternalFolderItem(url)
        || QFileInfo(withoutTrailingSlash(url.toLocalFile())).suffix() == deckDocumentPathExtension())
        return;
    PMLOG_DEBUG(QStringLiteral("Document %1 subitem '%2' changed.")
                    .arg(identifierForLog(), QFileInfo(url.toLocalFile()).fileName()));
    m_wasChangedInMeantime = true;
}

void LWDeckDocument::presentedItemDidGainVersion(const LWDeckFileVersion& version)
{
    PMLOG_DEBUG(QStringLiteral("Document %1 gained %2 version from %3.")
                    .arg(identifierForLog(), version.isConflict ? QStringLiteral("conflict") : QStringLiteral("normal"),
                        version.savingComputerName));
    // A normal version is only logged. A second conflict version replaces the first, so the
    // delegate hears of the latest one when the writer is done.
    if (version.isConflict)
        m_gainedConflictVersion = version;
}

void LWDeckDocument::presentedItemDidMoveToURL(const QUrl& url)
{
    PMLOG_DEBUG(QStringLiteral("Deck moved to URL: %1").arg(url.toString()));
    // On the queue, so no file access in progress sees the location change under it.
    performAsynchronousFileAccess([this, url] {
        // The queue keeps file work from seeing the change halfway, and the lock does the same for
        // fileURL(), which other threads call without queueing.
        std::lock_guard lock(m_urlMutex);
        m_fileURL = url;
    });
}

void LWDeckDocument::relinquishPresentedItemToReader(const std::function<void(std::function<void()>)>& reader)
{
    PMLOG_DEBUG(QStringLiteral("Somebody eles wants to read"));
    // Nothing is saved or held back for the reader, so the function it gets back has nothing to
    // undo and only logs.
    if (reader)
        reader([] { PMLOG_DEBUG(QStringLiteral("Somebody else is done reading")); });
}

void LWDeckDocument::relinquishPresentedItemToWriter(const std::function<void(std::function<void()>)>& writer)
{
    const QString identifier = identifierForLog();
    PMLOG_DEBUG(QStringLiteral("Somebody eles wants to write to %1").arg(identifier));
    // Both records are cleared before the writer starts, so what is judged afterwards happened
    // during its turn and not before.
    m_gainedConflictVersion.reset();
    m_wasChangedInMeantime = false;
    if (!writer)
        return;
    // The function handed out uses the document directly, so the writer must call it while the
    // document still exists; only the message posted at its end checks for that.
    writer([this, identifier] {
        PMLOG_DEBUG(QStringLiteral("Somebody else is done writing to %1").arg(identifier));
        // The records are copied and then cleared, so the posted message carries its own values
        // and a following writer cannot alter them. No conflict and no change sends nothing; a
        // change alone sends the changed message; a conflict sends the version, with its stale
        // argument true exactly when a change was seen as well.
        const bool changed = m_wasChangedInMeantime;
        const std::optional<LWDeckFileVersion> conflict = m_gainedConflictVersion;
        m_wasChangedInMeantime = false;
        m_gainedConflictVersion.reset();
        if (!conflict && !changed) {
            PMLOG_DEBUG(QStringLiteral("Document %1 changed by somebody else with no changes.").arg(identifier));
            return;
        }
        if (!conflict)
            PMLOG_DEBUG(QStringLiteral("Document %1 updated by somebody else.").arg(identifier));
        else if (changed)
            PMLOG_DEBUG(QStringLiteral("Document %1 got new conflict version from '%2' and ours is stale.")
                            .arg(identifier, conflict->savingComputerName));
        else
            PMLOG_DEBUG(QStringLiteral("Document %1 got new conflict version from '%2'. Ours is current.")
                            .arg(identifier, conflict->savingComputerName));
        onMainThread([this, alive = std::weak_ptr<int>(m_lifetime), changed, conflict] {
            // The delegate is looked up at delivery, not when the message was posted, so one that
            // has been cleared in between gets nothing.
            if (alive.expired() || !m_delegate)
                return;
            if (conflict)
                m_delegate->deckDocumentGainedConflictVersion(this, *conflict, changed);
            else
                m_delegate->deckDocumentChangedBySomebodyElse(this);
        });
    });
}

void LWDeckDocument::savePresentedItemChangesWithCompletionHandler(
    const std::function<void(const std::optional<Error>&)>& completion)
{
    performAsynchronousFileAccess([this, completion] {
        Error error;
        bool saved = true;
        // Only the unsaved flag counts here: unlike in writeIfUnsaved, a new document whose flag
        // is clear is not written.
        if (m_isOpen && persistence().hasUnsavedChanges()) {
            PMLOG_DEBUG(QStringLiteral("Saving %1 because someboy wants us to.").arg(identifierForLog()));
            saved = write(&error);
        }
        // Called inside the queued block, so synchronous operations of this document made from the
        // completion run at once, and the rest of the queue waits until it returns.
        if (completion)
            completion(saved ? std::nullopt : std::optional<Error>(error));
    });
}
