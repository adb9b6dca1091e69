#pragma once
// LWCDeckDocumentPersistence: the study-deck package of the second version, ".studydeck" folders
// (format: doc/study-deck-package.md). It turns a package tree (FileWrapper) into a deck and a deck
// into a package tree, keeping the tree between saves so that a save adds only the entries that are
// missing; the change hooks drop the entries a change made stale. The deck's identifier is the
// package's name without its extension; the caller passes it in.
//
// Names from files never become paths unchecked: a table-of-contents identifier that is not a single
// safe file name stem fails the read ("Invalid toc entry"), and before a save every card whose
// identifier is missing, empty, unsafe or already used in the deck gets a fresh one, so no two cards
// share a file. A deck without a title is written with an empty "title", and a package without one
// reads as untitled, so every package this writes reads back.
//
// Errors: domain "DeckDocumentPersistence", 1000 with the fixed descriptions of the format, 1001 for
// another format version; the save's JSON failures use "LWPersistence", -1.
//
// The preview sidecar is read back by its own readers (LWCDeckDocumentPersistencePreview.cpp), which
// read at most kMaximumPreviewBytes of a sidecar and parse it strictly.
//
// Not locked: one thread at a time (the owning LWDeckDocument's); class operations on any thread.

#include "Error.h"
#include "FileWrapper.h"
#include "LWCDeckPreview.h"
#include "LWCard.h"
#include "LWDeck.h"
#include "LWStudyStats.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class LWCDeckDocumentPersistence {
public:
    static inline const QString kErrorDomain = QStringLiteral("DeckDocumentPersistence");
    static constexpr qint64 kReadErrorCode = 1000;
    static constexpr qint64 kVersionErrorCode = 1001;
    static constexpr qint64 binaryVersion = 1;
    // The longest card identifier used as a file name stem, in UTF-8 bytes.
    static constexpr qsizetype kMaximumIdentifierBytes = 200;
    // What a read takes from a package at most; a package over any of them fails to read, naming the
    // limit ("... is larger than N bytes", "More than N toc entries", "Duplicate toc entry: ...").
    // Each card or topic file.
    static constexpr qint64 kMaximumCardFileBytes = 16 * 1024 * 1024;
    // Each card's statistics file (its ratings beyond kLWLegacyMaximumRatingsPerCard are not kept).
    static constexpr qint64 kMaximumStatsFileBytes = 4 * 1024 * 1024;
    // "toc.json".
    static constexpr qint64 kMaximumTableOfContentsBytes = 64 * 1024 * 1024;
    // Every other file: title, version, progress, study direction, languages, cover.
    static constexpr qint64 kMaximumSmallFileBytes = 1024 * 1024;
    // Entries of the table of contents, topics and their cards together; an identifier named twice
    // is refused (each entry is a file of its own).
    static constexpr qsizetype kMaximumTableOfContentsEntries = 500000;
    // The card and statistics files of one package together.
    static constexpr qint64 kMaximumPackageBytes = 1024LL * 1024 * 1024;

    static QString defaultPathExtension() { return QStringLiteral("studydeck"); }
    static QString defaultPreviewPathExtension() { return QStringLiteral("deckpreview"); }
    static QString _titleFileName() { return QStringLiteral("title"); }
    static QString _filesFolderName() { return QStringLiteral("files"); }

    static QUrl previewFileURLforDeckURL(const QUrl& deckURL);
    static std::optional<QString> deckIdentifierFromPreviewFileURL(const QUrl& previewURL);
    static std::optional<QString> deckIdentifierFromFilename(const QString& fileName);
    static QString cardIdentifierFromCardURL(const QUrl& cardURL);
    // Package + "files" + name; nothing when the name is not a single safe file name.
    static std::optional<QUrl> fileURLforAttachmentWithFileName(const QString& fileName, const QUrl& documentURL);
    static QString statsFileNameForCardIdentifier(const QString& identifier);
    static bool isInternalFolderItem(const QUrl& url);
    static bool fillReadError(Error* error, const std::optional<QString>& description);
    // Whether the identifier may be a card file's stem: no "/" or NUL, not "." or "..", at most
    // kMaximumIdentifierBytes in UTF-8. Empty is allowed (a card without identifier in other builds).
    static bool isSafeCardIdentifier(const QString& identifier);

    // The sidecar's JSON for the deck.
    static QByteArray previewDataForDeck(const LWDeck& deck);

    // --- The sidecar read back, and a package's preview data

    // The largest sidecar read.
    static constexpr qint64 kMaximumPreviewBytes = 4 * 1024 * 1024;
    // A preview from sidecar JSON (strict); nullptr (logged) when it is not a JSON object. Title and
    // identifier default to empty; "downloadDate" and "author" are not read.
    static std::shared_ptr<LWCDeckPreview> previewFromJSONData(
        const QByteArray& data, const std::optional<QString>& deckIdentifier);
    // Reads a sidecar file; the identifier is its name without its last two extensions.
    static std::shared_ptr<LWCDeckPreview> _loadPreviewFromURL(const QUrl& previewURL, Error* error = nullptr);
    // Sidecar JSON rebuilt from a package on disk: its "title", "cover.json", "progress" (0 when it
    // cannot be read) and the number of study-card files in "cards".
    static std::optional<QByteArray> rebuildMinimalPreviewDataForDeckAtURL(const QUrl& deckURL, Error* error = nullptr);
    // That data read back, under the package's name without its extension.
    static std::shared_ptr<LWCDeckPreview> previewForDeckAtURL(const QUrl& deckURL, Error* error = nullptr);
    // The sidecar object from a preview record (the same keys and fixed values as from a deck).
    static QJsonObject _previewJSONDictionaryForDeckPreview(const LWCDeckPreview& preview);
    static QJsonObject _coverStyleToJSONDictionary(const std::shared_ptr<LWCoverStyle>& coverStyle);
    static std::shared_ptr<LWCoverStyle> _coverStyleFromJSONDictionary(const QJsonValue& dictionary);
    // {"name": "", "externalId": ""}: the package keeps no author.
    static QJsonObject _authorToJSONDictionary();

    // --- Recovery of damaged packages (not used by reading)

    // A flat table of contents from the names in "cards": "<id>.card" a study entry, any other name a
    // topic entry without children; sorted by name. Names that are no safe identifiers are left out.
    static QJsonArray _rebuildTableOfContentsFromCardsFolderWrapper(const FileWrapper& cardsFolder);
    // Card-file JSON standing in for a lost card: type "s" a study card with top "???", otherwise a
    // topic titled "???".
    static QByteArray _placeholderDataForMissingCardOfType(const QString& type, const QString& identifier);
    // The "versionhistory" texts of a card file (parsed leniently); empty when absent or unreadable.
    static QStringList _versionHistoryFromCardData(const QByteArray& cardData);
    static QStringList _versionHistoryFromCardJSON(const QJsonObject& cardFile);
    // The sidecar object of these values.
    static QJsonObject _previewJSON(const std::optional<QString>& title,
        const std::shared_ptr<LWCoverStyle>& coverStyle, double progress, qint64 studyCardsCount);

    // The statistics object of one direction, and back (ratings outside 1-3 become 3).
    static QJsonObject _studyStatsToJSON(const LWStudyStats* stats);
    static std::shared_ptr<LWStudyStats> _studyStatsFromJSON(const QJsonObject& object);

    // --- Instance

    const std::shared_ptr<FileWrapper>& mainFileWrapper() const { return m_mainFileWrapper; }
    void setMainFileWrapper(std::shared_ptr<FileWrapper> tree) { m_mainFileWrapper = std::move(tree); }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    // A finished deck, or nullptr with the error. The tree is kept even when reading fails.
    std::shared_ptr<LWDeck> readFromFileWrapper(
        std::shared_ptr<FileWrapper> tree, const std::optional<QString>& deckIdentifier, Error* error = nullptr);
    // Adds what the tree lacks; the caller writes the result. Nullptr with the error on a JSON failure
    // (entries added before it stay).
    std::shared_ptr<FileWrapper> updateFileWrapperForDeck(LWDeck& deck, Error* error = nullptr);
    void didSuccessfullySaveDocument() { m_hasUnsavedChanges = false; }

    // Change hooks.
    void didModifyTitle();
    void didModifyCoverStyle();
    void didModifyPreferredLanguages();
    void didModifyPreferredStudyDirection();
    void didAddCards();
    void didReorderCards();
    void didUpdateStudyStatsForCardWithIdentifier(const std::optional<QString>& identifier);
    void didUpdateContentsForCard(const std::shared_ptr<LWCard>& card);
    void didDeleteCards(const LWCardList& cards);
    void didModifyEverything();

    // Attachments in "files" (names must be single safe file names).
    void addNewAttachmentWithData(const std::optional<QByteArray>& data, const std::optional<QString>& fileName);
    bool hasCardAttachmentWithName(const QString& fileName) const;
    std::optional<QByteArray> dataForAttachmentWithName(const QString& fileName) const;
    void pruneAttachmentsOnlyKeepingFilesWithNames(const QStringList& fileNames);

private:
    std::shared_ptr<FileWrapper> childFolder(const QString& name, bool create);
    void dropEntries(const QStringList& names);

    std::shared_ptr<FileWrapper> m_mainFileWrapper;
    bool m_hasUnsavedChanges = false;
};
