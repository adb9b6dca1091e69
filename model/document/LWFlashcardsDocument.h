#pragma once
// LWFlashcardsDocument: one open deck document (a ".flashcards" file, or a new untitled deck). It
// joins the document layer (Document: opening, autosaving in place, saving on a thread of its own,
// reverting, closing), the in-memory model (the LWDeck and the per-document settings) and the
// storage object (LWZipBackedBinaryDocumentPersistence), which reads and writes the zip package and
// owns the card attachments.
//
// Changes: whoever changes the model (editor, study screen, cover editor) tells the document through
// the change-recording operations below. They keep the deck's derived numbers current, mark the
// document changed as each operation says (so that autosave writes it), and emit the signal that
// says what changed; views follow the model through those signals only. The name says how the
// document is marked: "_usedUndoManager" (the caller registered an undo step, which marks it),
// "_recordChange" (the document marks itself), "WithoutUpdatingChangeCount" (not marked: the card
// page already recorded an undoable change).
//
// Unreadable files: a full read that fails still opens the document, in the error state, keeping
// the previous deck (none on a first open). Such a document never saves (canSave refuses), so it
// never writes an old deck over a file it could not read, say one from a newer version of the
// program; a successful re-read (revert) clears the state. A metadata-only document (previews)
// never saves either.
//
// Entries the deck file holds but cannot use (unsafe names such as "../x" or absolute paths, links,
// encrypted entries, unknown compression methods) are left out when it is read and when it is
// unpacked alike, so the deck opens and saves without them. A read that left some out logs one
// warning and records their names (skippedEntryNames), for the window to tell the user once:
// takeSkippedEntryNamesToReport answers them only the first time, and skippedEntriesFound is
// emitted for a window that is already open (a revert).
//
// Each save also stores the deck's tag (LWDocumentFileTags: the tags of the replaced file, with
// the preferred tag for decks with unstudied cards added or removed by the study progress) and the
// thumbnails of the new file.
//
// Attachments that undo may bring back: pruning unused attachments is put off while the undo manager
// holds steps (an undone card deletion or cover change may refer to them again). It runs once the
// undo steps are cleared, and when the document closes, keeping every name the deck still refers to
// (card HTML links "card-attachment:..." and the custom cover picture).
//
// Opening in two steps: a first open reads and checks everything but the top-level cards and then
// returns; the cards are decoded on a thread of their own (the parallel decode of the card section)
// while the window and its page come up. A first run of them in file order is appended as soon as it
// is decoded, the rest when all are (one append each: cardsAboutToBeAppendedByLoading, then
// cardsAppendedByLoading; cardLoadingFinished after the last). Until then deckWhileCardsLoad holds
// the deck with the cards appended so far, for the editor, which shows them and follows the appends.
// deck() and every operation that needs the whole deck (saving and canSave, closing, pruning, reading
// again) or unpacks the file (adding an attachment, sharing one) first wait for the decode and append
// what is left, so no caller ever sees or saves a deck with cards missing. Cards edited, inserted,
// moved or deleted while the rest decodes keep their places: the rest goes after them. A card section
// found damaged only then leaves the document as a failed first open does (error state, no deck, not
// saved), logged as such, and the delegate is told as after a reread (documentContentsReloadedFromDisk),
// so the window shows the error view. A reread (revert) reads everything at once.
//
// Left to the application shell, which attaches through registerFlashcardsDocumentType's factory (a
// subclass) and through these signals: window controllers, menu validation against actions
// (validateMenuItem answers the rule), printing, error sheets and alerts, beeps. Version browsing and
// cloud storage do not exist on Linux.
//
// Threads: main thread, except writeToURL and isReadyToUnblockUserInteractionNow (the saving thread,
// while the main thread is blocked until the unblock point), dataForAttachmentWithName and
// transientIdentifier (any thread), and lastAvailableFileSize (atomic). Ownership: the document owns
// its deck, settings and storage object; the delegate is not owned. Close a document before
// destroying it (DocumentController does).

#include "Document.h"
#include "Error.h"
#include "LWCUserDocumentSettings.h"
#include "LWCard.h"
#include "LWCoverStyle.h"
#include "LWDeck.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "LWZipBackedBinaryDocumentPersistence.h"

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DocumentController;
class LWFlashcardsDocument;
class UserDefaults;

// Told when the contents were read again from disk (a revert), whether or not the read succeeded.
// The deck window controller implements it.
class LWFlashcardsDocumentDelegate {
public:
    virtual ~LWFlashcardsDocumentDelegate() = default;
    virtual void documentContentsReloadedFromDisk(LWFlashcardsDocument* document) = 0;
};

class LWFlashcardsDocument : public Document, public LWZipBackedBinaryDocumentPersistenceDelegate {
    Q_OBJECT
public:
    // The user default naming the tag for decks that still have unstudied cards (empty: no tag).
    static inline const QString kPreferredTagForDecksWithUnstudiedCardsKey
        = QStringLiteral("LWPreferredTagForDecksWithUnstudiedCards");
    // The actions that stay enabled in the error state.
    static inline const QString kRevertDocumentToSavedAction = QStringLiteral("revertDocumentToSaved:");
    static inline const QString kBrowseDocumentVersionsAction = QStringLiteral("browseDocumentVersions:");
    // Unpacked copies younger than this are never swept: another running instance may own them.
    static constexpr std::chrono::minutes kStaleCachedFilePackageAge { 10 };

    using Factory = std::function<std::unique_ptr<LWFlashcardsDocument>()>;

    // A new document: fresh storage, settings without values, no deck, not in the error state, not
    // metadata-only, file size -1. Then call initWithType, initWithLegacyDeck or
    // initWithContentsOfURL (or readDeckMetadataFromURL for a preview).
    explicit LWFlashcardsDocument(QObject* parent = nullptr);
    ~LWFlashcardsDocument() override;

    // --- Class operations

    static QString flashcardsDocumentUTI(); // "com.lernwick.uti.flashcards.comp"
    static QString flashcardsDocumentFileExtension(); // "flashcards"
    static bool autosavesInPlace() { return true; }
    static bool usesUbiquitousStorage() { return false; } // no cloud storage on Linux

    // Makes the controller open "*.flashcards" files (and new untitled decks) as deck documents made
    // by `factory` (plain LWFlashcardsDocument when empty). The application calls it at start-up.
    static void registerFlashcardsDocumentType(DocumentController& controller, Factory factory = {});

    // The open deck document of the controller whose transient identifier is `identifier`.
    static LWFlashcardsDocument* documentForIdentifier(const QString& identifier, const DocumentController& controller);

    // Deletes "<UUID>.bundle" folders in the storage's cache folder (or `folder`) that belong to no
    // live deck document of this process and whose newest file is older than `minimumAge`: unpacked
    // copies left behind by a crash. Call at start-up. Answers the number of folders deleted.
    static int removeStaleCachedFilePackages(
        std::optional<QString> folder = std::nullopt, std::chrono::seconds minimumAge = kStaleCachedFilePackageAge);

    // --- Creation

    // A new untitled deck: one study card with the placeholder texts, key 0.
    bool initWithType(const QString& type, Error* error = nullptr) override;
    // Adopts a deck of an older deck library (finishInitialization is run on it).
    bool initWithLegacyDeck(std::shared_ptr<LWDeck> deck);
    // Reads only the deck's metadata (cover, counts, progress), for previews; the document is
    // metadata-only from then on, even when the read fails.
    bool readDeckMetadataFromURL(const QString& path, const QString& type, Error* error = nullptr);

    // Waits for a running save, prunes attachments the deck no longer uses, saves unsaved changes
    // (Document::close), then deletes the storage's unpacked copy.
    bool close() override;
    // Returns once the thumbnails of every save so far are written (they are written after the save
    // has answered).
    void waitForThumbnails();

    // --- Properties

    bool isErrorState() const { return m_isErrorState; }
    bool isMetadataOnly() const { return m_isMetadataOnly; }
    // Null until read or created; and after a failed first read. The whole deck: while the cards of
    // an open are still decoding, waits for them and appends them first (main thread).
    const std::shared_ptr<LWDeck>& deck() const;
    // The deck as it is now, without waiting: while cards load, it holds only those appended so far
    // (see the class comment). For a view that follows the appends.
    const std::shared_ptr<LWDeck>& deckWhileCardsLoad() const { return m_deck; }
    // Whether cards of the open are still to be appended.
    bool isLoadingCards() const { return m_cardLoad != nullptr; }
    // The deck's cover style; null without a deck.
    std::shared_ptr<LWCoverStyle> coverStyle() const;
    // Draws the deck's cover (the default style without a deck) into (0, 0, width, height) of the
    // rectangle's size, with the study progress pie when asked; a custom picture is read from the
    // document's attachments. Works for metadata-only documents (thumbnails).
    void drawCoverInRect(QPainter& painter, const QRectF& rect, bool includeDeckProgressPieChart) const;
    const std::shared_ptr<LWCUserDocumentSettings>& userDocumentSettings() const { return m_userDocumentSettings; }
    LWZipBackedBinaryDocumentPersistence& zipBackedPersistence() const { return *m_zipBackedPersistence; }
    // The display names of the entries the last successful read left out (see the class comment).
    const QStringList& skippedEntryNames() const { return m_skippedEntryNames; }
    // The names, the first time they are asked for after the read that found them; empty after that.
    QStringList takeSkippedEntryNamesToReport();
    // Bytes of the file after the last successful read or write; -1 when none is known.
    qint64 lastAvailableFileSize() const { return m_lastAvailableFileSize.load(); }
    // 32 lower-case hexadecimal digits from a cryptographic source, made on first request and kept
    // for the life of the document; never stored. Attachment URLs of open documents carry it.
    QString transientIdentifier() const;

    LWFlashcardsDocumentDelegate* delegate() const { return m_delegate; }
    void setDelegate(LWFlashcardsDocumentDelegate* delegate) { m_delegate = delegate; }

    // Where the preferred tag is read (UserDefaults::standard() unless set; not owned).
    void setUserDefaults(UserDefaults* defaults) { m_userDefaults = defaults; }

    // --- Attachments

    std::optional<QByteArray> dataForAttachmentWithName(const QString& fileName) const;
    // dataForAttachmentWithName for work on other threads that may outlive the document (a copy made
    // in the background): callable from any thread, at any time; it answers nothing once the
    // document closed.
    using AttachmentReader = std::function<std::optional<QByteArray>(const QString& fileName)>;
    AttachmentReader attachmentReaderForAnyThread() const;
    bool hasCardAttachmentWithName(const QString& fileName) const;
    // The attachment's file inside the unpacked copy (made when needed), to hand to other programs.
    std::optional<QUrl> fileURLforSharingAttachmentWithFileName(const QString& fileName);
    // The bytes of an attachment of that name in another open deck document of the controller (the
    // first found, in the controller's order).
    std::optional<QByteArray> searchOpenDocumentsForAttachmentWithName(
        const QString& fileName, const DocumentController& controller) const;

    // --- Change recording (see the class comment; each emits its signal)

    // Replaces the cover style (hand over a copy, never the style in use) and registers the undo
    // that puts the previous style back. Emits coverStyleChanged.
    void setCoverStyle(std::shared_ptr<LWCoverStyle> coverStyle);
    // Stores an attachment; marks the document changed.
    void addNewAttachmentWithData(const QByteArray& data, const QString& fileName);
    // Stores the custom cover picture; not marked (the cover-style change that uses it is).
    void addNewCoverImageWithData(const QByteArray& data, const QString& fileName);
    // Asks to remove every attachment but these names, the custom cover picture and whatever the
    // deck still refers to; put off while undo steps exist (see the class comment). Not marked.
    void pruneAttachmentsOnlyKeepingFilesWithNames(const QStringList& fileNames);
    // The undo manager, for the caller to register the undo of the card change it made. Emits
    // cardsChanged with the card.
    UndoManager* undoManagerAfterUpdatingCard(const std::shared_ptr<LWCard>& card);
    // Set a card text the card page has already recorded as an undoable change. Emit cardsChanged.
    void setTop(const std::optional<QString>& text, const std::shared_ptr<LWStudyCard>& card);
    void setBottom(const std::optional<QString>& text, const std::shared_ptr<LWStudyCard>& card);
    void setTitle(const std::optional<QString>& text, const std::shared_ptr<LWTopicCard>& card);
    // The caller moved, added or removed cards and registered the undo. Renumber (and recount for
    // additions and removals); emit cardTreeChanged (and countsChanged).
    void didReorderCards_usedUndoManager();
    void didAddCards_usedUndoManager();
    void didRemoveCards_usedUndoManager();
    // Ratings of the given cards (as the caller holds them, reversed proxies included; empty: any
    // card) changed or were cleared. Recounts, marks changed; emits studyStatsChanged, countsChanged.
    void didUpdateStudyStatsForMultipleCards_recordChange(const LWCardList& cards = {});
    // The caller changed the deck's speech locales. Marks changed; emits preferredLanguagesChanged.
    void didUpdatePreferredLanguages_recordChange();
    // The caller changed a per-document setting. Marks changed; emits settingsChanged.
    void didUpdateUserDocumentSettings_recordChange();
    // 0 forward, 1 reverse, 2 both. Marks changed; emits preferredStudyDirectionChanged.
    void updatePreferredStudyDirection(qint64 direction);

    // --- For the shell

    // In the error state only revert (and version browsing, which Linux lacks) are enabled.
    virtual bool validateMenuItem(const QString& action) const;
    // Logs the error the shell is about to present and answers it unchanged.
    virtual Error willPresentError(const Error& error) const;
    // The base name of files made from the deck (exports, print jobs): the file name without its
    // extension, else the display name without a "flashcards" extension; "/" becomes ":".
    QString derivedFileBaseName() const;
    // Appends the document's block of a problem report.
    void _debugAddDocumentDetailsTo(QString& text) const;

    // --- Storage delegate (saving thread)
    void isReadyToUnblockUserInteractionNow() override;

signals:
    // The deck and the settings were replaced by a read.
    void deckChanged();
    // Texts of these cards changed.
    void cardsChanged(const LWCardList& cards);
    // Cards were added, removed or moved; sequence numbers may differ.
    void cardTreeChanged();
    // Ratings of these cards changed (empty: of any card).
    void studyStatsChanged(const LWCardList& cards);
    // Study-card count, unstudied count or progress were recomputed.
    void countsChanged();
    void coverStyleChanged();
    void settingsChanged();
    void preferredLanguagesChanged();
    void preferredStudyDirectionChanged();
    // Cards decoded after the open go to the end of the deck's top-level list: [first, first + count)
    // (see the class comment).
    void cardsAboutToBeAppendedByLoading(qsizetype first, qsizetype count);
    void cardsAppendedByLoading(qsizetype first, qsizetype count);
    // The last cards of the open are in the deck (or the decode failed and the document is in the
    // error state).
    void cardLoadingFinished();
    // A read left out these unusable entries of the file (see the class comment).
    void skippedEntriesFound(const QStringList& names);

protected:
    // Full read: always true (a failure leads to the error state).
    bool readFromURL(const QString& path, const QString& type, Error* error) override;
    bool writeToURL(const QString& path, const QString& type, const std::optional<QString>& originalContentsPath,
        Error* error) override;
    // Refuses in the error state and for metadata-only documents.
    bool canSave(Error* error) const override;

private:
    struct SaveCapture;

    // The size of the file, or -1.
    static qint64 fileSizeAtPath(const std::optional<QString>& path);
    static Error metadataOnlyWriteError(const QString& path);
    Error errorStateWriteError(const QString& path) const;

    void setDeck(std::shared_ptr<LWDeck> deck);

    // Loading the cards after an open (LWFlashcardsDocumentCardLoading.cpp).
    struct CardLoad;
    void startCardLoad(LWZipBackedBinaryDocumentPersistence::CardSectionDecoder decoder, const QString& path);
    // Appends the first run when it is there and not yet appended.
    void appendFirstRunOfLoadedCards();
    // Waits for the decode and appends the rest, or enters the error state; nothing when no load runs.
    void finishCardLoad();
    // For the const accessors that must hand out the whole deck.
    void finishCardLoadForReading() const { const_cast<LWFlashcardsDocument*>(this)->finishCardLoad(); }
    void appendLoadedCards(LWCardList cards, bool isLastPart);
    void failCardLoad(const Error& error, const QString& path);
    // Lets the worker end without appending anything (the document goes away).
    void abandonCardLoad();
    bool hasDeckToChange(const char* operation) const;

    // Pruning (LWFlashcardsDocumentAttachments.cpp).
    void undoStepsChanged();
    void schedulePendingPrune();
    // Prunes now, keeping `keep` and every name the deck refers to; true when something was removed.
    bool pruneKeepingReferencedNames(const QStringList& keep);
    void pruneBeforeClosing();
    void waitForRunningWrite();
    // Why this document may not be written to `path` (metadata only, or not read): nothing when it may.
    std::optional<Error> writeRefusal(const QString& path) const;
    void writeThumbnails(const QString& path, const SaveCapture& capture);

    // The live documents of the process, whose unpacked copies the sweep keeps
    // (LWFlashcardsDocumentCachedPackages.cpp).
    static void noteLiveDocument(LWFlashcardsDocument* document, bool alive);

    bool m_isErrorState = false;
    bool m_isMetadataOnly = false;
    std::shared_ptr<LWDeck> m_deck;
    // The decode of the open's cards while it runs or waits to be appended; null otherwise.
    std::shared_ptr<CardLoad> m_cardLoad;
    std::shared_ptr<LWCUserDocumentSettings> m_userDocumentSettings;
    QStringList m_skippedEntryNames;
    bool m_skippedEntriesReported = false;
    // Shared only with attachmentReaderForAnyThread's readers.
    std::shared_ptr<LWZipBackedBinaryDocumentPersistence> m_zipBackedPersistence;
    LWFlashcardsDocumentDelegate* m_delegate = nullptr;
    UserDefaults* m_userDefaults;
    std::atomic<qint64> m_lastAvailableFileSize { -1 };

    mutable std::mutex m_transientIdentifierMutex;
    mutable std::optional<QString> m_transientIdentifier;

    // A prune was asked for and waits until no undo step exists (or the document closes); it also
    // keeps the names the caller gave last.
    bool m_prunePending = false;
    QStringList m_pruneKeeping;
    bool m_pruneQueued = false;
    // A prune changed the unpacked copy and no save has captured it yet.
    std::atomic<bool> m_prunedSinceLastSave { false };

    // Whether writeToURL runs, so that close can prune only once the archive rebuild is over.
    std::mutex m_writeMutex;
    std::condition_variable m_writeFinished;
    bool m_writeRunning = false;

    // The thumbnails of the last save (encoded, both sizes) and the cover they show: the style, the
    // custom picture's name and bytes. A save whose cover is the same stores them again instead of
    // drawing them. Used by writeToURL only, one save at a time.
    QList<QByteArray> m_thumbnailPictures;
    std::shared_ptr<const LWCoverStyle> m_thumbnailCoverStyle;
    std::optional<QString> m_thumbnailCustomImageName;
    std::optional<QByteArray> m_thumbnailCustomImageData;
    // Draws and writes the thumbnails after each save, one at a time in the order of the saves; the
    // members above belong to it.
    QThreadPool m_thumbnailWriter;
};
