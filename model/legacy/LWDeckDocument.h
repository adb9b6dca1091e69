#pragma once
// LWDeckDocument: one study-deck package of the second version on disk ("<deck id>.studydeck"), its
// deck and its persistence (LWCDeckDocumentPersistence). The upgrades use it to write new packages
// from old libraries and to read packages before they become current deck documents.
//
// A save replaces the package folder as a whole: the tree is written into a hidden sibling folder,
// which is then exchanged with the package (renameat2 RENAME_EXCHANGE; where the file system lacks
// it, the old package is renamed aside first), so a crash leaves the old package or the new one,
// never a mix; the file system is synced once before the exchange, not file by file. After each
// save the preview sidecar is written beside the package (its failure only logs).
//
// Threads: every file access and every persistence call runs on the document's own file-access queue
// (a thread pool of one thread), in the order queued. The synchronous operations wait for their turn
// there; called from the queue itself they run at once instead of waiting for themselves. The
// asynchronous ones deliver to their completion on the main thread. The change-recording operations
// update the deck on the calling thread and queue the persistence's hook; the deck must not be changed
// while a save is queued or running (wait for its completion first). The document waits for its
// queue when destroyed. Close a document before destroying it.
//
// Linux has no file coordination, file presenters or conflict versions: reads and writes are plain
// file operations (the package is replaced whole, see above), being open registers nothing, and
// nothing calls the presenter operations by itself. They are kept, with their bookkeeping and their
// messages to the delegate, for a watcher of the package to call (on any thread but the queue).

#include "Error.h"
#include "LWCDeckDocumentPersistence.h"
#include "LWDeck.h"

#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class LWDeckDocument;

// A version of the package left by another writer (platforms with file versions only).
struct LWDeckFileVersion {
    QUrl url;
    QString savingComputerName;
    bool isConflict = false;
};

// Told of changes made by others; the document does not own it, and it must outlive the document or be
// cleared. Messages arrive on the main thread, the deletion on the presenter's calling thread.
class LWDeckDocumentDelegate {
public:
    virtual ~LWDeckDocumentDelegate() = default;
    virtual void deckDocumentDeletedBySomebodyElse(LWDeckDocument* document) = 0;
    virtual void deckDocumentChangedBySomebodyElse(LWDeckDocument* document) = 0;
    virtual void deckDocumentGainedConflictVersion(
        LWDeckDocument* document, const LWDeckFileVersion& version, bool contentsAreStale)
        = 0;
};

class LWDeckDocument {
public:
    using CompletionHandler = std::function<void(const std::optional<Error>& error)>;

    explicit LWDeckDocument(QUrl fileURL, LWDeckDocumentDelegate* delegate = nullptr);
    ~LWDeckDocument();
    LWDeckDocument(const LWDeckDocument&) = delete;
    LWDeckDocument& operator=(const LWDeckDocument&) = delete;

    static QString deckDocumentPathExtension() { return LWCDeckDocumentPersistence::defaultPathExtension(); }
    static QString deckPreviewPathExtension() { return LWCDeckDocumentPersistence::defaultPreviewPathExtension(); }
    // "<identifier>.studydeck".
    static QString fileNameForDeckIdentifier(const QString& identifier);

    QUrl fileURL() const;
    LWDeckDocumentDelegate* delegate() const { return m_delegate; }
    void setDelegate(LWDeckDocumentDelegate* delegate) { m_delegate = delegate; }
    bool isOpen() const { return m_isOpen; }
    bool isNewDocument() const { return m_isNewDocument; }
    const std::shared_ptr<LWDeck>& deck() const { return m_deck; }
    // The persistence, its tree current with the package on disk (after a save it is read again
    // from the new package when first needed). On the queue, or while nothing is queued.
    LWCDeckDocumentPersistence& persistence();
    // The persistence's unsaved flag (asked on the queue).
    bool hasUnsavedChanges();
    // Called on the main thread with the new value whenever a queued block changed the unsaved flag.
    // Set it before queueing work.
    void setUnsavedChangesObserver(std::function<void(bool hasUnsavedChanges)> observer)
    {
        m_unsavedChangesObserver = std::move(observer);
    }
    const std::optional<Error>& readError() const { return m_readError; }

    // Takes the deck as a new package's contents (the whole package is written at the next save).
    // An open document keeps its deck (logged).
    void openNewDocumentWithDeck(std::shared_ptr<LWDeck> deck);
    // Reads the package; the deck identifier is the file name without its extension. True when open.
    bool synchronousOpenExistingDocument(Error* error = nullptr);
    // The same read on the queue; the completion gets the error (none on success) on the main thread.
    // An open document calls it at once, on the calling thread, without error.
    void openExistingDocumentWithCompletionHandler(CompletionHandler completion);

    void addNewAttachmentWithData(const QByteArray& data, const QString& fileName);
    bool hasCardAttachmentWithName(const QString& fileName);
    void pruneAttachmentsOnlyKeepingFilesWithNames(const QStringList& fileNames);
    // The package + "files" + the name; nothing for a name that is not a single safe file name.
    std::optional<QUrl> fileURLforAttachmentWithFileName(const QString& fileName) const;
    // Identifier, title, study-card count, progress and a copy of the cover of the deck.
    std::shared_ptr<LWCDeckPreview> deckPreview() const;

    // --- Change recording: the deck changes on the calling thread, the hook runs on the queue.

    void updateTitle(const std::optional<QString>& title);
    void updateCoverStyle(const std::shared_ptr<LWCoverStyle>& coverStyle);
    void updatePreferredStudyDirection(qint64 direction);
    void didModifyTitle();
    void didModifyPreferredLanguages();
    void didUpdateStudyStatsForCardWithIdentifier(const std::optional<QString>& identifier);
    void didReorderCards();
    void didAddCards();
    void didDeleteCards(const LWCardList& cards);
    void didUpdateContentsForCard(const std::shared_ptr<LWCard>& card);

    // --- Moving and copying

    // Moves a package and then its sidecar on a background thread, creating the target's folder and
    // never replacing anything at the target. The completion gets the package's error on the main
    // thread; a sidecar that cannot be moved only logs.
    static void moveDocumentAtURL(const QUrl& source, const QUrl& target, CompletionHandler completion);
    // Copies the cards (deep, every card with a fresh identifier) into a new package "New deck" in the
    // temporary folder, with the named images of this package's "files". The new package's URL and
    // its preview, or nothing with the error; image names must be single safe file names.
    std::optional<QUrl> copyCardsIntoNewDocument(const LWCardList& cards, const QStringList& imageNames,
        std::shared_ptr<LWCDeckPreview>* preview, Error* error = nullptr);

    // --- Presenter operations (see the top of the file)

    // Sends deckDocumentDeletedBySomebodyElse, then calls the completion without error. Stays open.
    void accommodatePresentedItemDeletionWithCompletionHandler(
        const std::function<void(const std::optional<Error>&)>& completion);
    void presentedItemDidChange();
    void presentedSubitemDidAppearAtURL(const QUrl& url);
    // Changes of the "cards" and "stats" folders themselves and of study-deck URLs do not count.
    void presentedSubitemDidChangeAtURL(const QUrl& url);
    void presentedItemDidGainVersion(const LWDeckFileVersion& version);
    void presentedItemDidMoveToURL(const QUrl& url);
    // Lets the reader go at once; `reader` gets the function to call when it is done.
    void relinquishPresentedItemToReader(const std::function<void(std::function<void()> reacquirer)>& reader);
    // Lets the writer go at once; when it calls back, what happened meanwhile decides the delegate's
    // message (changed, a conflict version with stale or current contents, or nothing).
    void relinquishPresentedItemToWriter(const std::function<void(std::function<void()> reacquirer)>& writer);
    // Writes unsaved changes on the queue; the completion is called there.
    void savePresentedItemChangesWithCompletionHandler(
        const std::function<void(const std::optional<Error>&)>& completion);

    // Whether a save syncs the file system before the new package takes the old one's place (yes by
    // default). A caller that writes many packages may turn it off and call lwSyncFileSystemOf once
    // before it relies on them.
    void setSyncsFileSystem(bool syncs) { m_syncsFileSystem = syncs; }

    // Writes the package a save would write into its hidden sibling folder now, so that callers that
    // save many packages can do this part side by side; the next saveAndClose only puts it in place.
    // The deck and the attachments must not change in between. No logging; false with the error.
    bool stageSave(Error* error = nullptr);
    // Writes unsaved changes, then closes. On a failed write the document stays open (false).
    bool saveAndClose(Error* error = nullptr);
    // Closes without writing anything (a staged package is removed).
    void discardChangesAndClose();
    // Writes unsaved changes, waiting; true when nothing failed.
    bool synchronousSave();
    // Writes unsaved changes on the queue; the completion (optional) gets the error on the main thread.
    void autosaveWithCompletionHandler(CompletionHandler completion = {});
    // On the queue: writes unsaved changes and closes even when the write failed; the completion gets
    // the write's error on the main thread.
    void closeWithCompletionHandler(CompletionHandler completion = {});

private:
    bool write(Error* error);
    bool writeStaging(Error* error);
    void writePreview();
    bool synchronousOpenExistingDocumentOnQueue(Error* error);
    bool saveAndCloseOnQueue(Error* error);
    bool writeIfUnsaved(Error* error);
    // Runs `block` on the file-access queue without / with waiting for it.
    void performAsynchronousFileAccess(std::function<void()> block);
    void performSynchronousFileAccess(const std::function<void()>& block);
    QString identifierForLog() const;
    // Runs a block as the queue's current work and tells the observer when the unsaved flag changed.
    void runQueued(const std::function<void()>& block);

    mutable std::mutex m_urlMutex; // guards m_fileURL, which a move reported by a watcher changes
    QUrl m_fileURL;
    LWDeckDocumentDelegate* m_delegate = nullptr;
    std::function<void(bool)> m_unsavedChangesObserver;
    std::atomic<bool> m_isOpen = false;
    std::atomic<bool> m_isNewDocument = false;
    std::atomic<bool> m_wasChangedInMeantime = false;
    std::optional<LWDeckFileVersion> m_gainedConflictVersion; // on the presenter's calling thread only
    std::shared_ptr<LWDeck> m_deck;
    LWCDeckDocumentPersistence m_persistence;
    std::optional<Error> m_readError;
    bool m_syncsFileSystem = true;
    bool m_treeNeedsReading = false;
    QString m_stagingPath; // a package written by stageSave, not yet in place
    // Expires with the document, so a message queued for the main thread finds it gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
    // Last, so that it is the first to go: its destruction waits for the queued work.
    QThreadPool m_fileAccessQueue;
};

// Puts everything written so far to the file system that holds `path` on the disk (syncfs).
bool lwSyncFileSystemOf(const QString& path);

// Replaces the folder at `target` by the folder at `replacement` in one step where the file system
// allows it (the old folder then goes); a missing target is simply renamed into place. False with
// errno set when neither works; `replacement` is then left where it was.
bool lwReplaceFolderAtomically(const QString& replacement, const QString& target);
