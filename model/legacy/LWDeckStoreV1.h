#pragma once
// LWDeckStoreV1: the deck library of the first version: "DeckLibrary_v1" in the
// application-data folder, one folder "<identifier>.deck" per deck holding "deckinfo" (the deck's
// JSON without cards), "cards" (the card JSON list) and "files/" (its images). Folders marked
// ".pendingDelete" (deleted) or ".upgraded" (converted) are not decks any more. Extensions are
// compared case-sensitively.
//
// Identifiers are folder names: a deck is always found through its folder, never through a path
// built from the JSON inside it, and an identifier that is not a single safe file name is refused.
// JSON files are read whole up to kLWLegacyMaximumJSONBytes and parsed strictly.
//
// Writing keeps to the same rules: a deck is saved, marked deleted, restored or given images only
// under a safe identifier, image names are single safe file names, and a missing identifier is a
// failure, never a success. Pruning images never removes one whose identifier the deck's cards still
// mention, whatever the caller asked to keep. JSON files are replaced atomically, one at a time.
//
// Errors: domain "LWPersistenceErrorDomain": -1 (reading or saving failed), 0 (no such deck, a file
// of the deck not saved). Synchronous, on the caller's thread; no state besides the path.

#include "Error.h"
#include "LWDeckStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class LWDeckStoreV1 : public LWDeckStore {
public:
    static constexpr qint64 kStoreVersion = 1;
    static inline const QString kErrorDomain = QStringLiteral("LWPersistenceErrorDomain");

    // "<parent>/DeckLibrary_v1"; touches no disk.
    static QString storePathForParentPath(const QString& parentPath);
    // The store in that parent folder, or nullptr while its folder does not exist.
    static std::shared_ptr<LWDeckStoreV1> openExistingDeckStoreInDirectory(const QString& parentPath);
    // The same, creating the library folder (with its parents) when it is missing; nullptr with the
    // file system's reason when that fails.
    static std::shared_ptr<LWDeckStoreV1> openDeckStoreInDirectory(const QString& parentPath, Error* error = nullptr);

    qint64 storeVersion() const override { return kStoreVersion; }
    bool deckExistsWithIdentifier(const std::optional<QString>& identifier) const override;
    const QString& storePath() const { return m_storePath; }
    // "<store>/<identifier>.deck"; nothing for an identifier that is not a single safe file name.
    std::optional<QString> deckFolderPath(const QString& identifier) const;

    void enumerateDecks(const DeckVisitor& visit) const override;

    std::optional<QJsonObject> serializedDeckWithIdentifier(
        const std::optional<QString>& identifier, Error* error = nullptr) const;
    // The "cards" file alone.
    std::optional<QJsonArray> serializedCardsForDeckIdentifier(
        const std::optional<QString>& identifier, Error* error = nullptr) const;

    // Writes "deckinfo" (the dictionary without "cards"), then "cards", each atomically, creating the
    // deck folder when needed. False with the error for no dictionary (no error then), a missing,
    // empty or unsafe "identifier", a dictionary without "cards", or a failed write.
    bool saveSerializedDeck(const std::optional<QJsonObject>& serializedDeck, Error* error = nullptr) const;

    // Moves the deck folder aside as "<id>.deck.pendingDelete". A deck that does not exist counts as
    // deleted (true); no identifier or an unsafe one is a failure.
    bool markDeckAsDeleted(const std::optional<QString>& identifier, Error* error = nullptr) const;
    // Moves a folder marked as deleted back; fails when there is none or the deck folder exists again.
    bool restoreDeckPendingDeletion(const std::optional<QString>& identifier, Error* error = nullptr) const;
    // Removes every folder marked as deleted, with its contents.
    void pruneDeletedDecks() const;

    // Removes the deck's images whose identifiers (file names without extension) are neither in
    // `keep` nor mentioned anywhere in the deck's "cards" text; removes nothing when that text cannot
    // be read.
    void pruneImagesKeepingImagesWithIdentifiers(
        const std::optional<QStringList>& keep, const std::optional<QString>& deckIdentifier) const;
    // Writes the data atomically as "<baseName>.<trimmed extension>" into the deck's "files"; the file
    // name, or nothing when an argument is missing, the name is not a single safe file name, the deck
    // does not exist or the write fails.
    std::optional<QString> attachImageData(const std::optional<QByteArray>& data,
        const std::optional<QString>& fileExtension, const std::optional<QString>& deckIdentifier,
        const std::optional<QString>& baseName) const;
    // Moves the file into the deck's "files" under its own name, never over an existing file.
    bool moveImageAtPath(const std::optional<QString>& path, const std::optional<QString>& deckIdentifier) const;
    // The path of that file in the deck's "files" when something that is not a folder is there.
    std::optional<QString> pathForExistingAttachment(
        const std::optional<QString>& fileName, const std::optional<QString>& deckIdentifier) const;
    bool hasAttachmentWithName(
        const std::optional<QString>& fileName, const std::optional<QString>& deckIdentifier) const;
    // The names in the deck's "files"; nothing when it cannot be listed.
    std::optional<QStringList> _listDeckImageFileNames(const QString& deckIdentifier) const;
    // The entries of the deck's "files" folder, hidden ones included; empty when it has none.
    std::optional<QList<QUrl>> internalURLsForDeckAttachments(const QString& identifier, Error* error = nullptr) const;

    // "Store version: %ld\nStore path   : %@\n".
    QString _deckStatistics() const;

private:
    explicit LWDeckStoreV1(QString storePath)
        : m_storePath(std::move(storePath))
    {
    }
    std::optional<QJsonDocument> readJSONFile(const QString& path, Error* error) const;
    std::optional<QJsonArray> readCardsFile(const QString& folder, Error* error) const;
    // The deck folder of a safe identifier; otherwise nothing, with `refusal` logged and the general
    // save error.
    std::optional<QString> deckFolderOrRefuse(
        const std::optional<QString>& identifier, const QString& refusal, Error* error) const;
    bool saveAsJSON(const QJsonDocument& document, const QString& path, Error* error) const;
    std::optional<QString> filesFolderOfExistingDeck(const std::optional<QString>& identifier, bool create) const;

    QString m_storePath;
};

// Reads a whole regular file of at most `maximumBytes`; nothing (with the reason) when it cannot be
// read, is larger, or is a link (a link is never followed, even one put there after a check).
// `refused` is set when the file is over the limit or a link rather than unreadable.
std::optional<QByteArray> lwReadFileBounded(
    const QString& path, qint64 maximumBytes, QString* reason = nullptr, bool* refused = nullptr);

// Why the item at `path` may not be read as part of the library in `root`, or nothing when it may:
// `path` lies outside `root`; an item between them, `path` itself or (for a folder) anything below it
// is a symbolic link; or the resolved path lies outside the resolved root. The root itself may be a
// link (the user's own folder). A missing item is no refusal (reading it fails on its own).
// Old libraries are outside data: a link there could pull any local file into a deck that may be
// shared.
std::optional<QString> lwLegacyLinkRefusal(const QString& root, const QString& path);
