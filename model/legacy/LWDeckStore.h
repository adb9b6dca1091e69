#pragma once
// LWDeckStore: what every deck library store offers to the deck cache over it (LWDeckStoreContext):
// its version, whether a deck folder exists, and the listing of its decks. LWDeckStoreV1 is the one
// store; the cache compares versions before it takes decks over from another store.
//
// Synchronous, on the caller's thread.

#include "Error.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class LWDeckStore {
public:
    virtual ~LWDeckStore() = default;

    virtual qint64 storeVersion() const = 0;
    // Whether a deck folder of that identifier exists; false for none or an unsafe identifier.
    virtual bool deckExistsWithIdentifier(const std::optional<QString>& identifier) const = 0;

    // Every deck folder in listing order: the identifier (the folder's name without its extension)
    // and the deck dictionary with "cards" added, or the error of that deck. A library that cannot be
    // listed calls once with an empty identifier and the error. Setting `stop` ends the enumeration.
    using DeckVisitor = std::function<void(const QString& identifier, const std::optional<QJsonObject>& deck,
        const std::optional<Error>& error, bool& stop)>;
    virtual void enumerateDecks(const DeckVisitor& visit) const = 0;
};
