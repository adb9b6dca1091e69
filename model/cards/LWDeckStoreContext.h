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
// legacy store in model/legacy (LWDeckStoreContextCache.cpp) and is used by one thread at a time.

#include "LWCard.h"
#include "LWDeck.h"
#include "LWDeckSnaphot.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

class Error;
class LWDeckStoreV1;

class LWDeckStoreContext {
public:
    // --- A cache of decks over a library of the first version

    // One deck of a listing: its identifier (the deck folder's name), and the deck or why it could
    // not be read.
    struct ListedDeck {
        QString identifier;
        std::shared_ptr<LWDeck> deck;
        std::optional<QString> failureReason;
    };

    explicit LWDeckStoreContext(std::shared_ptr<LWDeckStoreV1> store);
    ~LWDeckStoreContext();
    const std::shared_ptr<LWDeckStoreV1>& store() const { return m_store; }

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

private:
    std::shared_ptr<LWDeck> deckFromSerializedDeck(const QString& identifier, const QJsonObject& serialized);

    std::shared_ptr<LWDeckStoreV1> m_store;
    QHash<QString, std::shared_ptr<LWDeck>> m_cachedDecksByIdentifier;
};
