#pragma once
// LWCBinaryDocumentPersistence: writes and reads the package of a deck document over a FileWrapper
// tree. It knows nothing of zip: the zip-backed storage hands it a tree that reads an archive lazily
// or the tree of an unpacked copy, and writes the updated tree out itself.
//
// Package layout (names exact and case-sensitive; zip entries use "/" between components):
//   "All cards.lwick"   metadata record (LWDeckMetadataSchema) ‖ settings record
//                       (LWCUserDocumentSettingsSchema) ‖ the top-level cards as delimited records of
//                       LWCCardsDocumentSchema, compressed as one raw snappy block to the end of the
//                       entry (zero bytes for no cards). Replaced at every save; the cards are kept
//                       encoded between saves (LWCardRecordSlices), and only those that changed are
//                       encoded again.
//   "Data/Version"      the format version as decimal text, "1", no line end; written only when missing.
//   "Data/Files/<name>" the attachments (card images, the custom cover picture), byte for byte.
//   a how-to text file  the localized "HowToFileName" with "HowToFileContents", added at a save when
//                       no top-level entry has the extension "txt" (exact case).
//
// Reading checks the version first (missing or unreadable: "ErrorDocumentVersionCouldNotBeDetermined";
// not 1: "ErrorUnsupportedDocumentFormatDownloadLatest") and reads nothing else of a package it cannot
// read. An "All cards.lwick" that is missing, unreadable or empty, and a card section without cards
// while the metadata counts study cards, fail with "ErrorNoDataInDocument": such a file was cut off,
// and an empty deck read from it would be saved over it. A top-level record of the card stream that
// is not a card fails the read with an "RVRuvanet" error, for the same reason.
//
// Attachment names are single safe file names (FileWrapper::isSafeFileName); any other name is not
// found, and adding under it is refused.
//
// Limits: the card section decodes to at most RVSnappy::kMaxUncompressedLength bytes (1 GiB) and holds
// at most RVDocumentSchema::kMaxRecordsPerStream records (4,000,000, nested ones included), far beyond
// real decks (200,000 cards), and at most maximumRecordsForStoredBytes() of the bytes its entry takes
// in the file (the zip reader bounds how far an entry inflates). A file beyond either fails to open with the snappy or record error before
// anything is made from the excess; a save that would write beyond either fails the same way.
//
// Errors: format errors have the domain "LWPersistenceErrorDomain", code -1, and only the localized
// text as recovery suggestion; record, settings and snappy errors are passed on unchanged.
//
// Lifecycle: the object starts without a tree. A read of a version-1 package, a write, or an added
// attachment gives it one (mainFileWrapper), which later operations change in place. One object per
// package. Ownership: the tree is shared with whoever gave or asked for it.
// Thread safety: none of its own; callers use one object on one thread at a time.

#include "Error.h"
#include "FileWrapper.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCUserDocumentSettings.h"
#include "LWCUserDocumentSettingsSchema.h"
#include "LWCardRecordSlices.h"
#include "LWDeck.h"
#include "LWDeckMetadataSchema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class LWCBinaryDocumentPersistence {
public:
    static constexpr qint64 binaryVersion = 1;
    static inline const QString flashcardsDocumentFileExtension = QStringLiteral("flashcards");
    static inline const QString flashcardsDocumentUTI = QStringLiteral("com.lernwick.uti.flashcards.comp");
    // The attachment folder relative to the package ("Data/Files").
    static const QString& _cardImagesFolderSubpath();

    static inline const QString kAllCardsFileName = QStringLiteral("All cards.lwick");
    static inline const QString kDataFolderName = QStringLiteral("Data");
    static inline const QString kVersionFileName = QStringLiteral("Version");
    static inline const QString kFilesFolderName = QStringLiteral("Files");

    LWCBinaryDocumentPersistence();
    LWCBinaryDocumentPersistence(const LWCBinaryDocumentPersistence&) = delete;
    LWCBinaryDocumentPersistence& operator=(const LWCBinaryDocumentPersistence&) = delete;

    // The package's folder node; null until a tree is read or first written.
    const std::shared_ptr<FileWrapper>& mainFileWrapper() const { return m_mainFileWrapper; }
    const LWCCardsDocumentSchema& cardsSchema() const { return m_cardsSchema; }
    const LWDeckMetadataSchema& metadataSchema() const { return m_metadataSchema; }
    const LWCUserDocumentSettingsSchema& userSettingsSchema() const { return m_userSettingsSchema; }

    // --- Writing and reading

    // Brings the tree up to date for the deck and the settings (no settings: none of its own) and
    // returns it (mainFileWrapper), or null with the encoder's error. Never touches "Data/Files". The
    // deck must not change during the call. Cards whose change stamps (LWCard::changeStamp) show no
    // change since the last call keep their encoded records.
    std::shared_ptr<FileWrapper> updateFileWrapperForDeck(const std::shared_ptr<LWDeck>& deck,
        const LWCUserDocumentSettings* userDocumentSettings, Error* error = nullptr);
    // An entry of the package: its path, with "/" between components, and its bytes as pieces that
    // follow one another (the card section's pieces share the encoded cards' storage, so a big deck's
    // section is never copied into one buffer).
    struct PackageEntry {
        QString path;
        QList<QByteArray> contents;
    };
    // What updateFileWrapperForDeck would add to the tree, for a storage that writes the entries
    // beside the tree's own (an archive's) and leaves the tree as it is: "All cards.lwick", encoded the
    // same way (the encoded cards are kept alike), then "Data/Version" and the how-to file when the tree
    // lacks them. Nothing with the encoder's error.
    std::optional<QList<PackageEntry>> packageEntriesForDeck(const std::shared_ptr<LWDeck>& deck,
        const LWCUserDocumentSettings* userDocumentSettings, Error* error = nullptr);
    // Takes over the encoded cards of `other`, so that the next save here encodes only the cards
    // changed since other's last save.
    void takeEncodedCardsFrom(LWCBinaryDocumentPersistence& other);

    // Whether a read keeps the card records it decoded as the encoded cards (LWCardRecordSlices::
    // adoptRecords), so that the first save encodes only the cards changed since; off by default, as
    // it costs compressing the records once more. The cards of such a read then read their text from
    // those compressed records (LWCardRecordBlock), and the decoded records go after the read;
    // without it, the cards share the decoded records for as long as they live.
    void setAdoptsReadCardRecords(bool adopts) { m_adoptsReadCardRecords = adopts; }

    // The whole deck (cards set, finishInitialization run), or null with an error. The settings go to
    // `outUserDocumentSettings` when given; after a failure it may already be set (use it only
    // together with a deck).
    std::shared_ptr<LWDeck> readFromFileWrapper(const std::shared_ptr<FileWrapper>& fileWrapper,
        std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings, Error* error = nullptr);
    // Reading in two steps, so that a big deck can show before all its cards are decoded:
    // readDeckWithoutCardsFromFileWrapper reads and checks all that readFromFileWrapper does before the
    // card section, with the same errors, and answers the deck without cards (finishInitialization not
    // run) and the section's bytes; decodeCardSection then decodes them.
    struct CardSection {
        QByteArray contents; // the whole "All cards.lwick"
        quint64 offset = 0; // where the compressed card records begin
        qint64 studyCardsCount = 0; // as the metadata counts them
        // The bytes "All cards.lwick" takes in the file (compressed); nothing when unknown.
        std::optional<quint64> storedBytes;
    };
    // Records a card section may hold: kRecordsInAnyCardSection, plus kMaximumRecordsPerStoredByte for
    // each byte its entry takes in the file, and never more than RVDocumentSchema::kMaxRecordsPerStream.
    // The densest decks measured at 200,000 cards (three records each): empty cards rated alike as this
    // writer stores them, under four records a stored byte; generated dictionary cards deflated for
    // real by another writer, under ten. A file of a few hundred bytes that claims millions of
    // records is refused before anything is made of them.
    static constexpr quint64 kRecordsInAnyCardSection = 100000;
    static constexpr quint64 kMaximumRecordsPerStoredByte = 32;
    static quint64 maximumRecordsForStoredBytes(std::optional<quint64> storedBytes);
    std::shared_ptr<LWDeck> readDeckWithoutCardsFromFileWrapper(const std::shared_ptr<FileWrapper>& fileWrapper,
        std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings, CardSection* cardSection,
        Error* error = nullptr);
    // The top-level cards of the section, or nothing with the error readFromFileWrapper gives for
    // them. With a `firstRun` and a `firstRunCount` above 0, the first (up to) that many cards are
    // decoded before the others and handed to `firstRun` at once, and the answer then holds only the
    // cards after them; they are not handed over when the section is damaged among them (the answer
    // is the error then). The cards handed over belong to the caller from then on, and this object
    // never touches them again: only the records of the answered cards are adopted
    // (setAdoptsReadCardRecords). Runs on any one thread while nothing else uses this object, with
    // helpers on up to `threads` threads in all (0 chooses, as readFromFileWrapper does); `firstRun`
    // is called on the calling thread.
    std::optional<LWCardList> decodeCardSection(const CardSection& section, qsizetype firstRunCount,
        const std::function<void(LWCardList)>& firstRun, int threads = 0, Error* error = nullptr);

    // A deck holding only the metadata (cover style, counts, progress, direction, locales; no cards,
    // no finishing initialisation): decodes the first record only and never the card section, and
    // keeps only the head of the deck's entry in memory (kMetadataReadLimit bytes; a longer metadata
    // record is refused as cut off).
    static constexpr qsizetype kMetadataReadLimit = qsizetype(1) << 20;
    std::shared_ptr<LWDeck> readDeckMetadataFromFileWrapper(
        const std::shared_ptr<FileWrapper>& fileWrapper, Error* error = nullptr);

    // --- Attachments (the folder "Data/Files" of mainFileWrapper)

    // Adds a file under the name (a unique one when the name is taken), creating the package folder,
    // "Data" and "Files" as far as they are missing. Nothing unless both are given and the name is safe.
    void addNewAttachmentWithData(const std::optional<QByteArray>& data, const std::optional<QString>& fileName);
    void removeAttachmentWithName(const std::optional<QString>& fileName);
    bool hasCardAttachmentWithName(const std::optional<QString>& fileName) const;
    // The attachment's bytes; nothing for no name, an unsafe name, a missing entry or unreadable bytes.
    std::optional<QByteArray> dataForAttachmentWithName(const std::optional<QString>& fileName) const;
    // Whether "Files" holds a name the list lacks; false without "Files".
    bool hasImagesToPruneBasedOnFileNamesToKeep(const QStringList& fileNamesToKeep) const;
    // Removes every attachment the list lacks (logged); nothing for no list or no "Files". The caller
    // decides when: an attachment that an undoable change may bring back must stay in the list.
    void pruneAttachmentsOnlyKeepingFilesWithNames(const std::optional<QStringList>& fileNamesToKeep);
    // The package folder URL with "Data", "Files" and the name appended; nothing for no or an unsafe
    // name.
    static std::optional<QUrl> fileURLforSharingAttachmentWithFileName(
        const std::optional<QString>& fileName, const QUrl& documentURL);

    // --- Private helpers, public for tests

    std::shared_ptr<LWDeck> _readFromFileWrapper(const std::shared_ptr<FileWrapper>& fileWrapper,
        std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings, bool readOnlyMetadata,
        Error* error = nullptr, CardSection* outCardSection = nullptr);
    // "Data/Files" of mainFileWrapper, or null when either folder is missing.
    std::shared_ptr<FileWrapper> _filesFolderWrapper() const;
    // True unless a child name of the folder has the extension "txt".
    static bool _needsHowToOpenFile(const FileWrapper& folder);
    // The card section as updateFileWrapperForDeck writes it, brought up to date for the cards (see
    // LWCardRecordSlices): one raw snappy stream that decompresses to exactly the cards' delimited
    // records as cardsSchema().serializeDelimited writes them. Slices to encode are spread over up to
    // `threads` threads (0 chooses). The cards must not change during the call. On failure, the error
    // of the first card that cannot be encoded.
    std::optional<QByteArray> _compressedCardRecords(const LWCardList& cards, int threads = 0, Error* error = nullptr);
    // The cards' encoded slices kept between saves.
    const LWCardRecordSlices& _cardRecordSlices() const { return m_cardRecordSlices; }
    // The contents of "All cards.lwick" for the deck and the settings, or nothing with the encoder's error;
    // joined, or in pieces (metadata, settings, then the card section's pieces).
    std::optional<QByteArray> _allCardsContents(
        const std::shared_ptr<LWDeck>& deck, const LWCUserDocumentSettings* userDocumentSettings, Error* error);
    std::optional<QList<QByteArray>> _allCardsContentPieces(
        const std::shared_ptr<LWDeck>& deck, const LWCUserDocumentSettings* userDocumentSettings, Error* error);
    // Fills the out-parameter, when given, with a format error carrying the text; always true.
    static bool _setError(Error* error, const std::optional<QString>& localizedRecoverySuggestion);

private:
    std::shared_ptr<FileWrapper> m_mainFileWrapper;
    LWCCardsDocumentSchema m_cardsSchema;
    LWDeckMetadataSchema m_metadataSchema;
    LWCUserDocumentSettingsSchema m_userSettingsSchema;
    LWCardRecordSlices m_cardRecordSlices;
    bool m_adoptsReadCardRecords = false;
};
