#pragma once
// LWDeckSnaphot: what the deck-sharing upload sends, as three UTF-8 JSON texts (form parts "deckInfo",
// "cards" and "firstCards"): the deck dictionary without its cards, the whole card list, and a flat list
// of at most seven cards from the start of the tree for the service's preview. Made by
// LWDeckStoreContext::snapshotForDeck().
//
// Filled once by its creator and then only read; the three accessors are atomic, so the consumer may
// read on another thread. Each value is missing until set.

#include <QByteArray>
#include <mutex>
#include <optional>

class LWDeckSnaphot {
public:
    std::optional<QByteArray> deckInfoData() const;
    void setDeckInfoData(std::optional<QByteArray> data);
    std::optional<QByteArray> cardsData() const;
    void setCardsData(std::optional<QByteArray> data);
    std::optional<QByteArray> firstSevenCardsData() const;
    void setFirstSevenCardsData(std::optional<QByteArray> data);

private:
    mutable std::mutex m_mutex;
    std::optional<QByteArray> m_deckInfoData;
    std::optional<QByteArray> m_cardsData;
    std::optional<QByteArray> m_firstSevenCardsData;
};
