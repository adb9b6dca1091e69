// The instance part of LWDeckStoreContext: a cache of decks over a library of the first version.

#include "LWDeckStoreContext.h"

#include "Error.h"
#include "LWDeckStoreV1.h"
#include "PMLogger.h"

#include <QRandomGenerator>

LWDeckStoreContext::LWDeckStoreContext(std::shared_ptr<LWDeckStoreV1> store) : m_store(std::move(store)) { }

LWDeckStoreContext::~LWDeckStoreContext() = default;

std::shared_ptr<LWDeck> LWDeckStoreContext::deckFromSerializedDeck(const QString& identifier, const QJsonObject& serialized)
{
    std::shared_ptr<LWDeck> deck = _deckFromSerializedDeck(serialized);
    if (deck->legacyIdentifier() != identifier)
        PMLOG_WARN(QStringLiteral("Deck folder %1 names the identifier '%2'; the folder's name is used.")
                       .arg(identifier, deck->legacyIdentifier().value_or(QStringLiteral("(none)"))));
    m_cachedDecksByIdentifier.insert(identifier, deck);
    return deck;
}

std::shared_ptr<LWDeck> LWDeckStoreContext::deckForIdentifier(const QString& identifier, Error* error)
{
    if (const std::shared_ptr<LWDeck> cached = m_cachedDecksByIdentifier.value(identifier))
        return cached;
    const std::optional<QJsonObject> serialized = m_store->serializedDeckWithIdentifier(identifier, error);
    if (!serialized)
        return nullptr;
    return deckFromSerializedDeck(identifier, *serialized);
}

std::optional<QList<LWDeckStoreContext::ListedDeck>> LWDeckStoreContext::allDecks(Error* error)
{
    QList<ListedDeck> decks;
    std::optional<Error> listingError;
    m_store->enumerateDecks([&](const QString& identifier, const std::optional<QJsonObject>& serialized,
                                const std::optional<Error>& deckError, bool& stop) {
        if (identifier.isEmpty()) {
            listingError = deckError.value_or(Error::make(LWDeckStoreV1::kErrorDomain, 0, QStringLiteral("Error during listing decks.")));
            stop = true;
            return;
        }
        ListedDeck listed { identifier, nullptr, std::nullopt };
        if (const std::shared_ptr<LWDeck> cached = m_cachedDecksByIdentifier.value(identifier))
            listed.deck = cached;
        else if (serialized)
            listed.deck = deckFromSerializedDeck(identifier, *serialized);
        else
            listed.failureReason = deckError ? deckError->toString() : QStringLiteral("unreadable");
        decks << listed;
    });
    if (listingError) {
        if (error)
            *error = Error::make(LWDeckStoreV1::kErrorDomain, 0, QStringLiteral("Error during listing decks."));
        return std::nullopt;
    }
    return decks;
}

void LWDeckStoreContext::evictDeckFromCacheWithIdentifier(const QString& identifier)
{
    m_cachedDecksByIdentifier.remove(identifier);
}

QString LWDeckStoreContext::makeUniqueId(const std::function<quint32()>& random)
{
    QString identifier;
    for (int i = 0; i < 16; ++i) {
        const quint32 value = random ? random() : QRandomGenerator::global()->generate();
        identifier += QString::number(value & 0xF, 16);
    }
    return identifier;
}
