#pragma once
// LWDeckStoreV1: the deck library of the first version, read-only: "DeckLibrary_v1" in the
// application-data folder, one folder "<identifier>.deck" per deck holding "deckinfo" (the deck's
// JSON without cards), "cards" (the card JSON list) and "files/" (its images). Folders marked
// ".pendingDelete" (deleted) or ".upgraded" (converted) are not decks any more. Extensions are
// compared case-sensitively.
//
// Identifiers are folder names: a deck is always found through its folder, never through a path
// built from the JSON inside it, and an identifier that is not a single safe file name is refused.
// JSON files are read whole up to kLWLegacyMaximumJSONBytes and parsed strictly.
//
// Errors: domain "LWPersistenceErrorDomain": -1 (reading failed), 0 (no such deck). Synchronous, on
// the caller's thread; no state besides the path.

#include "Error.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class LWDeckStoreV1 {
public:
    static constexpr qint64 kStoreVersion = 1;
    static inline const QString kErrorDomain = QStringLiteral("LWPersistenceErrorDomain");

    // "<parent>/DeckLibrary_v1"; touches no disk.
    static QString storePathForParentPath(const QString& parentPath);
    // The store in that parent folder, or nullptr while its folder does not exist.
    static std::shared_ptr<LWDeckStoreV1> openExistingDeckStoreInDirectory(const QString& parentPath);

    qint64 storeVersion() const { return kStoreVersion; }
    const QString& storePath() const { return m_storePath; }
    // "<store>/<identifier>.deck"; nothing for an identifier that is not a single safe file name.
    std::optional<QString> deckFolderPath(const QString& identifier) const;

    // Every deck folder in listing order: the identifier (the folder's name without ".deck") and the
    // deck dictionary with "cards" added, or the error of that deck. A library that cannot be listed
    // calls once with an empty identifier and the error. Setting `stop` ends the enumeration.
    using DeckVisitor = std::function<void(
        const QString& identifier, const std::optional<QJsonObject>& deck, const std::optional<Error>& error, bool& stop)>;
    void enumerateDecks(const DeckVisitor& visit) const;

    std::optional<QJsonObject> serializedDeckWithIdentifier(const std::optional<QString>& identifier, Error* error = nullptr) const;
    // The entries of the deck's "files" folder, hidden ones included; empty when it has none.
    std::optional<QList<QUrl>> internalURLsForDeckAttachments(const QString& identifier, Error* error = nullptr) const;

    // "Store version: %ld\nStore path   : %@\n".
    QString _deckStatistics() const;

private:
    explicit LWDeckStoreV1(QString storePath) : m_storePath(std::move(storePath)) { }
    std::optional<QJsonDocument> readJSONFile(const QString& path, Error* error) const;

    QString m_storePath;
};

// Reads a whole file of at most `maximumBytes`; nothing (with the reason) when it cannot be read or
// is larger.
std::optional<QByteArray> lwReadFileBounded(const QString& path, qint64 maximumBytes, QString* reason = nullptr);
