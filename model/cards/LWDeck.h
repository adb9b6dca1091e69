#pragma once
// LWDeck: the in-memory model of one deck. It holds the tree of cards below the cover (the cover card is
// the deck itself, key 0), the cover style, the study direction and the speech locales the learner chose,
// and the counts and progress derived from the cards' statistics. It hands out the primary keys of new
// cards, numbers the study cards, walks the card tree, finds cards that duplicate existing ones, moves a
// deck identifier in and out of the image links of card HTML for sharing, and rotates study lists.
//
// Derived values: studyCardsCount, unstudiedStudyCardsCount and studyProgress are recomputed from the tree
// by updateStudyCardsCountAndDeckProgress() / finishInitialization(); primary keys, sequence numbers and
// lastUsedCardPrimaryKey are never stored and are assigned afresh when a deck has been read. After
// finishInitialization() the cards carry the keys lastUsed+1 ... in tree order (a topic before its
// children) and the study cards the sequence numbers 1, 2, 3 ...
//
// Ownership: the deck owns its top-level list; cards are shared pointers compared by identity. Missing
// statistics (a sharing copy drops them) read as empty statistics everywhere (LWStudyCard).
//
// Threads: one thread at a time uses a deck (the main thread for an open document, or the background task
// that builds or serialises it). nextAvailableCardPrimaryKey() takes the deck's own recursive lock, and
// legacyIdentifier, legacyTitle and coverStyle have atomic accessors; nothing else is locked.
//
// Every walk over the tree uses an explicit stack, so trees of any depth are safe. Walks skip null
// elements, go depth-first in list order, and must not run while the lists they walk change.

#include "LWCard.h"
#include "LWCoverStyle.h"
#include "LWStudyCard.h"
#include "RVObject.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class LWDeck : public rv::Object {
public:
    // Direction 0, no cards, LWCoverStyle::defaultStyle(), last used key 0, counters 0, no identifiers
    // and no locales.
    LWDeck();
    ~LWDeck() override;
    LWDeck(const LWDeck&) = delete;
    LWDeck& operator=(const LWDeck&) = delete;

    // The record descriptor of the deck's metadata: coverStyle (nested), studyCardsCount (signed),
    // studyProgress (double), preferredStudyDirection (signed), topPreferredLocaleIdentifier and
    // bottomPreferredLocaleIdentifier (strings). See LWDeckMetadataSchema.
    static const rv::ClassInfo& rvClassInfo();

    // A new deck of a legacy store or the sharing service.
    static std::shared_ptr<LWDeck> legacyDeckWithTitle(std::optional<QString> title, std::optional<QString> identifier);

    // A new deck with this deck's legacy identifier and title, study-card count, progress, a copy of the
    // cover style, both locales and a deep copy of the cards (keys, sequence numbers and statistics kept).
    // Direction, unstudied count and last used key stay as in a new deck.
    std::shared_ptr<LWDeck> duplicate() const;

    // "Deck with %ld study cards, progress: %.2f", numbers in the C locale.
    QString debugDescription() const;

    // --- Properties

    std::optional<QString> legacyIdentifier() const;
    void setLegacyIdentifier(std::optional<QString> identifier);
    std::optional<QString> legacyTitle() const;
    void setLegacyTitle(std::optional<QString> title);

    const LWCardList& cards() const { return m_cards; }
    // The top-level list itself, for editing in place.
    LWCardList& mutableCards() { return m_cards; }
    void setCards(LWCardList cards) { m_cards = std::move(cards); }

    std::shared_ptr<LWCoverStyle> coverStyle() const;
    void setCoverStyle(std::shared_ptr<LWCoverStyle> coverStyle);

    qint64 studyCardsCount() const { return m_studyCardsCount; }
    void setStudyCardsCount(qint64 count) { m_studyCardsCount = count; }
    qint64 unstudiedStudyCardsCount() const { return m_unstudiedStudyCardsCount; }
    void setUnstudiedStudyCardsCount(qint64 count) { m_unstudiedStudyCardsCount = count; }
    // Percent of the study cards that are not unstudied, 0 ... 100.
    double studyProgress() const { return m_studyProgress; }
    void setStudyProgress(double progress) { m_studyProgress = progress; }
    // 0 forward, 1 reverse, 2 both (the codes of LWStudyCard::buildStudyCardListFrom).
    qint64 preferredStudyDirection() const { return m_preferredStudyDirection; }
    void setPreferredStudyDirection(qint64 direction) { m_preferredStudyDirection = direction; }
    const std::optional<QString>& topPreferredLocaleIdentifier() const { return m_topPreferredLocaleIdentifier; }
    void setTopPreferredLocaleIdentifier(std::optional<QString> identifier)
    {
        m_topPreferredLocaleIdentifier = std::move(identifier);
    }
    const std::optional<QString>& bottomPreferredLocaleIdentifier() const { return m_bottomPreferredLocaleIdentifier; }
    void setBottomPreferredLocaleIdentifier(std::optional<QString> identifier)
    {
        m_bottomPreferredLocaleIdentifier = std::move(identifier);
    }
    qint64 lastUsedCardPrimaryKey() const { return m_lastUsedCardPrimaryKey; }
    void setLastUsedCardPrimaryKey(qint64 key) { m_lastUsedCardPrimaryKey = key; }

    // --- Keys and numbering

    // Increments lastUsedCardPrimaryKey under the deck's lock and returns the new value.
    qint64 nextAvailableCardPrimaryKey();
    // Gives every card a new key (topics before their children), numbers the study cards from 1 and
    // recounts. Run after a deck was read, upgraded or generated, before it is used.
    void finishInitialization();
    // For a deck whose top-level cards are read in parts after it was set up without them: appends
    // the cards of the next part, giving them the primary keys finishInitialization would (after
    // those handed out so far), and renumbers the deck. With `isLastPart` the counts and the
    // progress are recomputed too; before it, they stay as the file's metadata has them.
    void appendCardsReadLater(LWCardList cards, bool isLastPart);
    // Recounts without touching keys or sequence numbers.
    void updateStudyCardsCountAndDeckProgress();
    // Numbers the study cards from 1 in tree order (after cards were added, moved or deleted).
    void updateCardSequenceNumbers();

    // Counts the study cards and the unstudied ones; with `alsoFinishInitialization` assigns keys and
    // sequence numbers on the way. Sets studyProgress ((S - U) / S * 100, 0 without study cards), then
    // studyCardsCount, then unstudiedStudyCardsCount.
    void _updateStudyCardsCountAndDeckProgress_alsoFinishInitialization(bool alsoFinishInitialization);
    // Numbers the study cards in and below `cards` from `startSequence`; returns the next unused number.
    static qint64 _updateCardSequenceNumbersFor(const LWCardList& cards, qint64 startSequence);

    // --- Tree walks and searches

    // The callback of a walk: the card, whether it is a topic card, and a stop flag (false on entry);
    // setting it ends the whole walk at once (a topic's children are then not visited).
    using CardVisitor = std::function<void(const std::shared_ptr<LWCard>& card, bool isTopicCard, bool& stop)>;

    // Visits every card of the list and below its topics, depth-first in order, each topic before its
    // children. An empty callback walks without calling anything.
    static void traverseAllCards(const LWCardList& cards, const CardVisitor& forEach);
    // The same walk; true when the callback stopped it.
    static bool _didStopWhenTraversingAllCards(const LWCardList& cards, const CardVisitor& forEach);

    // Pairs of duplicates: for every study card in and below `cards` whose content key equals that of a
    // card of this deck, the deck's card followed by the incoming card (flat list: existing, incoming,
    // ...). Of several equal cards in the deck the last one in tree order is paired. Topic cards are never
    // paired. `totalStudyCardsEvaluated`, when given, receives the number of non-topic incoming cards.
    LWCardList findDuplicateStudyCardPairsBasedOn(
        const LWCardList& cards, qint64* totalStudyCardsEvaluated = nullptr) const;
    // Removes the incoming card of every pair (the elements at positions 1, 3, 5 ...) from `cards`, by
    // identity; cards that are not in the tree are passed over.
    void removeDuplicateStudyCards(const LWCardList& pairs, LWCardList& cards) const;
    // Removes that very object from `cards` when it is an element; otherwise from the child lists of its
    // topics, searched in order (each list before the lists below it), stopping at the first removal.
    // True when the card was removed.
    static bool _removeStudyCard(const std::shared_ptr<LWCard>& card, LWCardList& cards);
    // The content key: SHA-1 of UTF-8(top), "_bbbbb~", UTF-8(bottom), a missing side adding nothing.
    static QByteArray _sha1ForStudyCard(const LWStudyCard& card);

    // --- Image links of card HTML ("card-attachment://name" <-> "card-attachment:<deck id>/name")

    // Rewrites top and bottom of every study card and the title of every topic card in and below `cards`
    // with _injectDeckIdentifier. With `resetStudyStats` the study cards' statistics in both directions
    // become missing first.
    static void injectDeckIdentifier(const QString& deckIdentifier, const LWCardList& cards, bool resetStudyStats);
    // Every "card-attachment://" becomes "card-attachment:<identifier>/". Plain text substitution: text
    // outside links that contains the scheme text is rewritten too.
    static std::optional<QString> _injectDeckIdentifier(
        const QString& deckIdentifier, const std::optional<QString>& cardHTML);
    // The same walk, replacing "card-attachment:<from>/" by "card-attachment:<to>/"; with
    // `resetStudyStats` only the forward statistics become missing.
    static void updateCardImageLinksFromDeckId(
        const QString& fromDeckId, const QString& toDeckId, const LWCardList& cards, bool resetStudyStats);
    static std::optional<QString> _replaceImageLinksDeckId(
        const QString& fromDeckId, const QString& toDeckId, const std::optional<QString>& text);
    // Turns every "card-attachment:<identifier>/" back into "card-attachment://" in the titles of topic
    // cards and the sides of study cards in and below `cards`.
    static void removeDeckIdentifier(const QString& deckIdentifier, const LWCardList& cards);
    static std::optional<QString> _removeDeckIdentifier(
        const QString& deckIdentifier, const std::optional<QString>& cardHTML);

    // --- Study order

    // With no start card, or one that is not an element (identity), the given list itself; otherwise a new
    // list that begins at the start card, runs to the end and continues with the elements before it.
    static LWCardList arrangeCards(const LWCardList& cards, const std::shared_ptr<LWCard>& startingWith);
    // The same rotation over a study list, as the study screen uses it.
    static LWStudyCardList arrangeStudyCards(
        const LWStudyCardList& cards, const std::shared_ptr<LWStudyCard>& startingWith);

    // Decks with at least this many top-level cards count their cards on several threads.
    static constexpr qsizetype kParallelCountingMinimumCards = 8192;

private:
    // Walks `cards` counting study cards (S) and unstudied ones (U); assigns keys and sequence numbers
    // (from `currentSequenceNumber`, which moves on) when asked.
    void _calculateStatisticsFor(const LWCardList& cards, qint64& studyCardsCount, qint64& unstudiedCardsCount,
        bool updatePrimaryKeys, bool updateSequenceNumbers, qint64& currentSequenceNumber);

    mutable std::mutex m_atomicPropertiesMutex; // guards legacy identifier, legacy title, cover style
    std::optional<QString> m_legacyIdentifier;
    std::optional<QString> m_legacyTitle;
    std::shared_ptr<LWCoverStyle> m_coverStyle;

    std::recursive_mutex m_keyMutex; // the deck's own lock, around nextAvailableCardPrimaryKey()
    LWCardList m_cards;
    qint64 m_studyCardsCount = 0;
    qint64 m_unstudiedStudyCardsCount = 0;
    double m_studyProgress = 0;
    qint64 m_preferredStudyDirection = 0;
    std::optional<QString> m_topPreferredLocaleIdentifier;
    std::optional<QString> m_bottomPreferredLocaleIdentifier;
    qint64 m_lastUsedCardPrimaryKey = 0;
};
