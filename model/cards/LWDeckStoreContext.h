#pragma once
// LWDeckStoreContext: the JSON form of whole decks, as the deck library of earlier versions stored them
// and as the deck-sharing service exchanges them, and the snapshot that a sharing upload sends.
// (These are the class operations of the deck store that belong to the document model; the store of old
// deck libraries builds on them.)
//
// Deck dictionary, nine members:
//   "identifier"               legacyIdentifier ("" when missing; read: missing stays missing)
//   "title"                    legacyTitle ("" when missing; read: "n/a" when missing)
//   "coverStyle"               the cover's JSON form (LWCoverStyle), null when there is no cover
//   "studyCardsCount"          integer
//   "cards"                    the top-level card dictionaries (LWCardJSONSerialization)
//   "studyProgress"            double, percent
//   "preferredStudyDirection"  integer 0, 1 or 2 (read: anything else gives 0, logged unless it was 0)
//   "downloadDate", "author"   always null, never read
//
// Reading checks the JSON kind of every member; a member of the wrong kind counts as missing, except that
// numbers written as text are read as old libraries read them: leading white space, an optional sign and
// the leading digits (and, for doubles, a fraction and an exponent); integers written as doubles are cut
// toward zero. Missing numbers read as 0. A read deck is not finished: the caller runs
// LWDeck::finishInitialization() before using it.
//
// The class operations are pure functions of their arguments (apart from the log); any thread, one deck
// per call. The instance (a cache of decks over a library of the first version) is built with the
// legacy store in model/legacy (LWDeckStoreContextCache.cpp) and is used by one thread at a time; its
// signals are emitted on that thread, during the call that made the change.
//
// The cache keys decks by their folder names, never by the identifier inside their JSON, so two
// folders that name the same identifier stay two decks; operations given a deck object use the key
// it is cached under (its legacy identifier when it is not cached). Only the forwarded image,
// deletion, restore and pruning operations change files; deck data is never written.

#include "LWCard.h"
#include "LWDeck.h"
#include "LWDeckSnaphot.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Error;
class LWDeckStore;
class LWDeckStoreV1;

class LWDeckStoreContext : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY hasChangesChanged)
public:
    // --- A cache of decks over a library of the first version

    // One deck of a listing: its identifier (the deck folder's name), and the deck or why it could
    // not be read.
    struct ListedDeck {
        QString identifier;
        std::shared_ptr<LWDeck> deck;
        std::optional<QString> failureReason;
    };

    explicit LWDeckStoreContext(std::shared_ptr<LWDeckStoreV1> store, QObject* parent = nullptr);
    ~LWDeckStoreContext() override;
    const std::shared_ptr<LWDeckStoreV1>& store() const { return m_store; }

    // A new deck titled `title` with a fresh makeUniqueId(), no cards and the default cover; neither
    // cached nor marked changed (didAddDeck does both).
    std::shared_ptr<LWDeck> makeNewDeckWithTitle(const std::optional<QString>& title) const;
    // The first readable deck of the library, after sorting by `lessThan` when given; nullptr when
    // there is none or the library cannot be listed.
    std::shared_ptr<LWDeck> firstAvailableDeckSortedWith(
        const std::function<bool(const LWDeck&, const LWDeck&)>& lessThan = {});
    // Marks the deck as changed.
    void didModifyDeck(const std::shared_ptr<LWDeck>& deck);
    // Caches the deck under its legacy identifier, marks it changed and emits deckAdded. A deck
    // without an identifier is refused (logged).
    void didAddDeck(const std::shared_ptr<LWDeck>& deck);
    bool hasChanges() const { return !m_modifiedDeckIdentifiers.isEmpty(); }
    const QSet<QString>& modifiedDeckIdentifiers() const { return m_modifiedDeckIdentifiers; }

    // The store's image operations under the deck's key; image files are named by makeUniqueId().
    std::optional<QString> attachImageData(
        const QByteArray& data, const QString& fileExtension, const std::shared_ptr<LWDeck>& deck);
    bool moveImageAtPath(const QString& path, const std::shared_ptr<LWDeck>& deck);
    std::optional<QString> pathForExistingAttachment(
        const QString& fileName, const std::shared_ptr<LWDeck>& deck) const;
    std::optional<QString> pathForExistingAttachment(const QString& fileName, const QString& deckIdentifier) const;
    void pruneImagesKeepingImagesWithIdentifiers(const QStringList& keep, const QString& deckIdentifier);

    // The store's deletion; on success the deck leaves the cache and the changed set, and deckDeleted
    // is emitted.
    bool markDeckAsDeleted(const std::optional<QString>& identifier, Error* error = nullptr);
    // The store's restore, then the deck is read again and added (didAddDeck).
    bool restoreDeckPendingDeletion(const std::optional<QString>& identifier, Error* error = nullptr);
    void pruneDeletedDecks();

    // Takes over the readable decks of another store of the same version into the cache (marked as
    // added; nothing is written, images stay in the other store). Decks whose folder name this store
    // already has are skipped, unreadable ones logged and skipped. The number taken over, or -1 with
    // the error for a store of another version.
    qint64 importDecksFromExternalDeckStore(const LWDeckStore& otherStore, Error* error = nullptr);

    // The deck's cards read from the store's "cards" file (not cached).
    std::optional<LWCardList> cardsForDeckWithIdentifier(const QString& identifier, Error* error = nullptr);

    // "Deck Cache: %ld decks, %ld modified".
    QString _cacheStats() const;
    // The store's statistics and a table of the library's decks, for diagnostics.
    QString _deckStatistics();

    // The cached deck of that folder identifier, else read, built and cached; nullptr with the error.
    std::shared_ptr<LWDeck> deckForIdentifier(const QString& identifier, Error* error = nullptr);
    // Every deck folder in listing order, each read (or taken from the cache) on its own, so one
    // unreadable deck never hides the others. Decks are cached under their folder names, so two
    // folders whose JSON names the same identifier stay two decks. Nothing (with the error) only when
    // the library cannot be listed.
    std::optional<QList<ListedDeck>> allDecks(Error* error = nullptr);
    void evictDeckFromCacheWithIdentifier(const QString& identifier);
    qint64 cachedDecksCount() const { return m_cachedDecksByIdentifier.size(); }

    // 16 lower-case hexadecimal digits, each from its own draw of `random` (a uniform source of
    // 32-bit values; the system's generator when empty).
    static QString makeUniqueId(const std::function<quint32()>& random = {});

    // The number of cards in LWDeckSnaphot::firstSevenCardsData.
    static constexpr qint64 kSnapshotFirstCardsCount = 7;

    static QJsonObject _serializeDeckWithoutStudyStats(const LWDeck& deck);
    // A new, unfinished deck from a deck dictionary.
    static std::shared_ptr<LWDeck> _deckFromSerializedDeck(const QJsonObject& serializedDeck);
    // The deck of a downloaded shared deck (whose card list the download has put under "cards").
    static std::shared_ptr<LWDeck> makeNewDeckFromDownloadData(const QJsonObject& downloadData);

    static QJsonArray _primitiveArrayForCardsWithoutStudyStats(const LWCardList& cards);
    // Anything but a JSON array gives an empty list.
    static LWCardList _cardsFromPrimitiveArray(const QJsonValue& primitiveArray);

    // The three texts of a sharing upload: the deck dictionary without "cards", the "cards" list, and
    // the first cards (_copyFirst with kSnapshotFirstCardsCount). The deck is the sharing copy that the
    // upload prepared (fresh card identifiers, no statistics).
    static std::shared_ptr<LWDeckSnaphot> snapshotForDeck(const LWDeck& deck);

    // Appends the first cards of the tree to `into`, flat and in tree order: before each card the walk
    // ends once `into` holds `count` or more entries; a study card is appended itself, a topic card as a
    // copy without children, followed by its own children.
    static void _copyFirst(qint64 count, const LWCardList& cards, LWCardList& into);

signals:
    // A deck entered the cache as added (didAddDeck, restore, import).
    void deckAdded(const std::shared_ptr<LWDeck>& deck);
    // A deck was marked as deleted in the store.
    void deckDeleted(const QString& identifier);
    void hasChangesChanged(bool hasChanges);

private:
    std::shared_ptr<LWDeck> deckFromSerializedDeck(const QString& identifier, const QJsonObject& serialized);
    // The key the deck is cached under, else its legacy identifier.
    QString keyOf(const std::shared_ptr<LWDeck>& deck) const;
    void addDeck(const QString& key, const std::shared_ptr<LWDeck>& deck);
    void setModified(const QString& key, bool modified);

    std::shared_ptr<LWDeckStoreV1> m_store;
    QHash<QString, std::shared_ptr<LWDeck>> m_cachedDecksByIdentifier;
    QSet<QString> m_modifiedDeckIdentifiers;
};
