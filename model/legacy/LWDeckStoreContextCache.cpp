// The instance part of LWDeckStoreContext: a cache of decks over a library of the first version.

#include "Error.h"
#include "LWCoverStyle.h"
#include "LWDeckStoreContext.h"
#include "LWDeckStoreV1.h"
#include "LWLocalizedStrings.h"
#include "PMLogger.h"

#include <QRandomGenerator>
#include <algorithm>

// Nothing is read here; a deck enters the cache when it is first asked for, listed, added or
// imported. The store must not be null, since the methods below call it without a check. Once
// cached, a deck is handed out as the same shared object until it is evicted, deleted or replaced,
// so edits made through one pointer are seen by the other holders.
LWDeckStoreContext::LWDeckStoreContext(std::shared_ptr<LWDeckStoreV1> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
{
}

LWDeckStoreContext::~LWDeckStoreContext() = default;

std::shared_ptr<LWDeck> LWDeckStoreContext::deckFromSerializedDeck(
    const QString& identifier, const QJsonObject& serialized)
{
    // The folder's name is the cache key even when the JSON names another identifier. A folder
    // "a1.deck" whose deckinfo says "b2" is cached under "a1" and only a warning is logged; the
    // deck object keeps "b2", which is why keyOf searches the cache before it asks the deck.
    std::shared_ptr<LWDeck> deck = _deckFromSerializedDeck(serialized);
    if (deck->legacyIdentifier() != identifier)
        PMLOG_WARN(QStringLiteral("Deck folder %1 names the identifier '%2'; the folder's name is used.")
                       .arg(identifier, deck->legacyIdentifier().value_or(QStringLiteral("(none)"))));
    m_cachedDecksByIdentifier.insert(identifier, deck);
    return deck;
}

std::shared_ptr<LWDeck> LWDeckStoreContext::deckForIdentifier(const QString& identifier, Error* error)
{
    // A cached deck is returned without reading the disk, and `error` is then left as the caller
    // passed it. The cached object may hold changes that are not saved yet, so it has to win over
    // the files.
    if (const std::shared_ptr<LWDeck> cached = m_cachedDecksByIdentifier.value(identifier))
        return cached;
    const std::optional<QJsonObject> serialized = m_store->serializedDeckWithIdentifier(identifier, error);
    if (!serialized)
        return nullptr;
    return deckFromSerializedDeck(identifier, *serialized);
}

namespace {

// What the user reads about a deck that cannot be read: the description with its cause, without the
// error's domain and code.
QString readableReason(const Error& error)
{
    // An open error with the cause "cards is not a list" reads "An error occurred while opening
    // the deck: cards is not a list." The final full stop is cut first so that the colon can
    // follow the sentence. A refusal has its reason in the description and no separate cause, so
    // it passes through unchanged.
    QString text = error.localizedDescription().value_or(QStringLiteral("The deck cannot be read."));
    if (const std::optional<QString> cause = error.stringEntry(QStringLiteral("NSDebugDescription"))) {
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        text += QStringLiteral(": ") + *cause + QLatin1Char('.');
    }
    return text;
}

} // namespace

std::optional<QList<LWDeckStoreContext::ListedDeck>> LWDeckStoreContext::allDecks(Error* error)
{
    QList<ListedDeck> decks;
    std::optional<Error> listingError;
    // The store decides which decks are listed and in what order; the cache only decides which
    // object stands for each. A deck that is cached but has no folder yet is therefore not in the
    // result.
    m_store->enumerateDecks([&](const QString& identifier, const std::optional<QJsonObject>& serialized,
                                const std::optional<Error>& deckError, bool& stop) {
        // An empty identifier is the store's sign that the library itself could not be listed.
        // value_or makes sure listingError is set even if no error came along, because the test
        // after the enumeration looks only at whether it holds a value.
        if (identifier.isEmpty()) {
            listingError = deckError.value_or(Error());
            stop = true;
            return;
        }
        ListedDeck listed { identifier, nullptr, std::nullopt };
        // The cached deck goes first, even when its files could not be read this time, so unsaved
        // edits are not replaced by the version on disk. Otherwise the deck is built and cached,
        // or the entry carries a reason in place of a deck.
        if (const std::shared_ptr<LWDeck> cached = m_cachedDecksByIdentifier.value(identifier))
            listed.deck = cached;
        else if (serialized)
            listed.deck = deckFromSerializedDeck(identifier, *serialized);
        else
            listed.failureReason = deckError ? readableReason(*deckError) : QStringLiteral("unreadable");
        decks << listed;
    });
    // The caller gets the general localized message, not the store's own error. An unreadable
    // single deck does not lead here; it stays in the list with its failureReason.
    if (listingError) {
        if (error)
            *error = Error::make(
                LWDeckStoreV1::kErrorDomain, 0, LWPersistenceLocalizedString(QStringLiteral("ErrorListingAllDecks")));
        return std::nullopt;
    }
    return decks;
}

void LWDeckStoreContext::evictDeckFromCacheWithIdentifier(const QString& identifier)
{
    // The store and the set of modified identifiers are left alone. Holders of the old pointer
    // keep their object, while the next deckForIdentifier builds a new one from disk.
    m_cachedDecksByIdentifier.remove(identifier);
}

QString LWDeckStoreContext::makeUniqueId(const std::function<quint32()>& random)
{
    QString identifier;
    // Sixteen lower-case hex digits, one for each random number, of which only the low four bits
    // count: 0x2F gives 15, written "f". A caller that passes its own `random` gets a repeatable
    // identifier; an empty function falls back to Qt's global generator.
    for (int i = 0; i < 16; ++i) {
        const quint32 value = random ? random() : QRandomGenerator::global()->generate();
        identifier += QString::number(value & 0xF, 16);
    }
    return identifier;
}

// --- Changes -----------------------------------------------------------------------------------------

std::shared_ptr<LWDeck> LWDeckStoreContext::makeNewDeckWithTitle(const std::optional<QString>& title) const
{
    // The deck is neither cached nor marked as modified here; it becomes part of the context only
    // when it is passed to didAddDeck.
    std::shared_ptr<LWDeck> deck = LWDeck::legacyDeckWithTitle(title, makeUniqueId());
    deck->setCards({});
    deck->setCoverStyle(LWCoverStyle::defaultStyle());
    return deck;
}

std::shared_ptr<LWDeck> LWDeckStoreContext::firstAvailableDeckSortedWith(
    const std::function<bool(const LWDeck&, const LWDeck&)>& lessThan)
{
    // Listing builds and caches each readable deck, so this costs a full read of the library even
    // though one deck is returned. Null means either that the listing failed or that no deck could
    // be read.
    const std::optional<QList<ListedDeck>> listed = allDecks();
    if (!listed)
        return nullptr;
    QList<std::shared_ptr<LWDeck>> decks;
    for (const ListedDeck& entry : *listed)
        if (entry.deck)
            decks << entry.deck;
    // The sort is stable, so decks that compare equal keep the listing order. Without a comparison
    // the first readable deck in that order is taken.
    if (lessThan)
        std::stable_sort(decks.begin(), decks.end(), [&](const auto& a, const auto& b) { return lessThan(*a, *b); });
    return decks.isEmpty() ? nullptr : decks.first();
}

QString LWDeckStoreContext::keyOf(const std::shared_ptr<LWDeck>& deck) const
{
    // The search compares pointers, not contents, and walks the whole cache. It finds the folder's
    // name for a deck whose JSON names a different identifier. A deck that is not cached falls
    // back to its own identifier, and an empty string means there is no key.
    for (auto it = m_cachedDecksByIdentifier.cbegin(); it != m_cachedDecksByIdentifier.cend(); ++it)
        if (it.value() == deck)
            return it.key();
    return deck ? deck->legacyIdentifier().value_or(QString()) : QString();
}

void LWDeckStoreContext::setModified(const QString& key, bool modified)
{
    // hasChanges() is taken before and after the set changes, so the signal goes out only when the
    // answer flips. Marking a second deck, or the same deck twice, stays silent.
    const bool had = hasChanges();
    if (modified)
        m_modifiedDeckIdentifiers.insert(key);
    else
        m_modifiedDeckIdentifiers.remove(key);
    if (had != hasChanges())
        emit hasChangesChanged(hasChanges());
}

void LWDeckStoreContext::didModifyDeck(const std::shared_ptr<LWDeck>& deck)
{
    // A deck without a key is ignored, since an empty entry in the modified set could not be
    // traced back to a deck.
    const QString key = keyOf(deck);
    if (!key.isEmpty())
        setModified(key, true);
}

void LWDeckStoreContext::addDeck(const QString& key, const std::shared_ptr<LWDeck>& deck)
{
    // The deck is cached and marked before deckAdded is emitted, so a slot that looks it up
    // already finds it. An entry under the same key is replaced; callers that must not overwrite a
    // deck have to check first, as the import does.
    m_cachedDecksByIdentifier.insert(key, deck);
    setModified(key, true);
    emit deckAdded(deck);
}

void LWDeckStoreContext::didAddDeck(const std::shared_ptr<LWDeck>& deck)
{
    if (!deck)
        return;
    // The deck's own identifier is the key, because a new deck has no folder whose name could be
    // used instead.
    const QString key = deck->legacyIdentifier().value_or(QString());
    if (key.isEmpty()) {
        PMLOG_WARN(
            QStringLiteral("Not adding a deck without identifier: %1").arg(deck->legacyTitle().value_or(QString())));
        return;
    }
    addDeck(key, deck);
}

// --- Images and deletion -----------------------------------------------------------------------------

std::optional<QString> LWDeckStoreContext::attachImageData(
    const QByteArray& data, const QString& fileExtension, const std::shared_ptr<LWDeck>& deck)
{
    // keyOf picks the folder, so the image lands beside the deck even when the JSON identifier
    // differs from the folder's name. The new file gets a fresh random base name.
    return m_store->attachImageData(data, fileExtension, keyOf(deck), makeUniqueId());
}

bool LWDeckStoreContext::moveImageAtPath(const QString& path, const std::shared_ptr<LWDeck>& deck)
{
    return m_store->moveImageAtPath(path, keyOf(deck));
}

std::optional<QString> LWDeckStoreContext::pathForExistingAttachment(
    const QString& fileName, const std::shared_ptr<LWDeck>& deck) const
{
    return m_store->pathForExistingAttachment(fileName, keyOf(deck));
}

std::optional<QString> LWDeckStoreContext::pathForExistingAttachment(
    const QString& fileName, const QString& deckIdentifier) const
{
    return m_store->pathForExistingAttachment(fileName, deckIdentifier);
}

void LWDeckStoreContext::pruneImagesKeepingImagesWithIdentifiers(const QStringList& keep, const QString& deckIdentifier)
{
    m_store->pruneImagesKeepingImagesWithIdentifiers(keep, deckIdentifier);
}

bool LWDeckStoreContext::markDeckAsDeleted(const std::optional<QString>& identifier, Error* error)
{
    // Cache and modified mark change only after the store has succeeded, so a failed deletion
    // leaves the deck usable. The dereferences below rely on the store failing for a missing
    // identifier.
    if (!m_store->markDeckAsDeleted(identifier, error))
        return false;
    // Clearing the modified mark keeps a deleted deck from counting as an unsaved change. The
    // signal comes last, when the context no longer knows the deck.
    m_cachedDecksByIdentifier.remove(*identifier);
    setModified(*identifier, false);
    emit deckDeleted(*identifier);
    return true;
}

bool LWDeckStoreContext::restoreDeckPendingDeletion(const std::optional<QString>& identifier, Error* error)
{
    if (!m_store->restoreDeckPendingDeletion(identifier, error))
        return false;
    Error readError;
    // markDeckAsDeleted dropped the deck from the cache, so this normally reads the restored
    // folder. addDeck then marks the deck as modified and announces it like a new one.
    const std::shared_ptr<LWDeck> deck = deckForIdentifier(*identifier, &readError);
    if (!deck) {
        PMLOG_WARN(QStringLiteral("Error reading restored deck: %1 Error: %2").arg(*identifier, readError.toString()));
        if (error)
            *error = readError;
        return false;
    }
    addDeck(*identifier, deck);
    return true;
}

void LWDeckStoreContext::pruneDeletedDecks()
{
    m_store->pruneDeletedDecks();
}

// --- Import and cards --------------------------------------------------------------------------------

qint64 LWDeckStoreContext::importDecksFromExternalDeckStore(const LWDeckStore& otherStore, Error* error)
{
    // The error is cleared at the start, so afterwards it is set only for a version mismatch. That
    // case returns -1 before any deck is read, whereas 0 means that the enumeration ran and
    // nothing was added.
    if (error)
        *error = Error();
    if (otherStore.storeVersion() != m_store->storeVersion()) {
        if (error)
            *error = Error::make(LWDeckStoreV1::kErrorDomain, 1,
                // The format is the compiled-in string table's.
                QString::asprintf(LWPersistenceLocalizedString(QStringLiteral("ImportStoreVersionUnsupportedFormat"))
                                      .toUtf8()
                                      .constData(),
                    long(otherStore.storeVersion())));
        return -1;
    }
    qint64 imported = 0;
    otherStore.enumerateDecks([&](const QString& identifier, const std::optional<QJsonObject>& serialized,
                                  const std::optional<Error>& deckError, bool&) {
        // A deck that cannot be read is logged and skipped, and the rest are still imported. The
        // failed listing of a whole library arrives here too and ends as a count of 0.
        if (!serialized) {
            PMLOG_WARN(QStringLiteral("Error importing external deck: %1")
                           .arg(deckError ? deckError->toString() : identifier));
            return;
        }
        // The plain conversion is used, not deckFromSerializedDeck, because that one would cache
        // the deck at once and replace an existing entry before the duplicate check below.
        const std::shared_ptr<LWDeck> deck = _deckFromSerializedDeck(*serialized);
        const QString title = deck ? deck->legacyTitle().value_or(QString()) : QString();
        if (!deck || identifier.isEmpty()) {
            PMLOG_WARN(QStringLiteral("Error parsing serialized deck while importing external deck."));
        } else if (m_store->deckExistsWithIdentifier(identifier) || m_cachedDecksByIdentifier.contains(identifier)) {
            PMLOG_INFO(QStringLiteral("Deck '%1' with identifier %2 already exists. Won't import again.")
                           .arg(title, identifier));
        } else {
            // Importing writes no files: the deck is cached and marked as modified. The cache is
            // part of the duplicate check for this reason, as an earlier import may not have a
            // folder yet.
            addDeck(identifier, deck);
            ++imported;
            PMLOG_INFO(QStringLiteral("Imported deck: %1/%2").arg(title, identifier));
        }
    });
    return imported;
}

std::optional<LWCardList> LWDeckStoreContext::cardsForDeckWithIdentifier(const QString& identifier, Error* error)
{
    Error readError;
    // The cards come from the file and not from a cached deck, so unsaved card edits are not in
    // the result. A local error is used so that the log has the reason even when the caller passed
    // no `error`.
    const std::optional<QJsonArray> cards = m_store->serializedCardsForDeckIdentifier(identifier, &readError);
    if (!cards) {
        PMLOG_WARN(
            QStringLiteral("Error resolving cards for deck: %1. Error: %2").arg(identifier, readError.toString()));
        if (error)
            *error = readError;
        return std::nullopt;
    }
    if (error)
        *error = Error();
    return _cardsFromPrimitiveArray(*cards);
}

// --- Diagnostics -------------------------------------------------------------------------------------

QString LWDeckStoreContext::_cacheStats() const
{
    return QStringLiteral("Deck Cache: %1 decks, %2 modified")
        .arg(m_cachedDecksByIdentifier.size())
        .arg(m_modifiedDeckIdentifiers.size());
}

QString LWDeckStoreContext::_deckStatistics()
{
    QString text = m_store->_deckStatistics() + QStringLiteral("\nDecks:\n");
    Error error;
    // The listing fills the cache as a side effect. Unreadable decks are left out of both the rows
    // and the totals.
    const std::optional<QList<ListedDeck>> decks = allDecks(&error);
    qint64 count = 0;
    if (!decks) {
        text += QStringLiteral("  Error: %1").arg(error.toString());
    } else {
        text += QStringLiteral("  Title\tNum Cards\tID \tStudy progress \tDownload date \tAuthor\n");
        qint64 studyCards = 0;
        for (const ListedDeck& listed : *decks) {
            if (!listed.deck)
                continue;
            ++count;
            studyCards += listed.deck->studyCardsCount();
            // One pass, so a title holding "%2" stays as it is.
            text += QStringLiteral("  %1\t(%2 cards) \t<%3> \t%4\n")
                        .arg(listed.deck->legacyTitle().value_or(QString()),
                            QString::number(listed.deck->studyCardsCount()), listed.identifier,
                            QString::number(listed.deck->studyProgress(), 'f', 2));
        }
        text += QStringLiteral("\n\n%1 study cards total\n").arg(studyCards);
    }
    return text + QStringLiteral("%1 decks total\n").arg(count);
}
