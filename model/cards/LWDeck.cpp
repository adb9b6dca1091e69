/*
 * Keeps a deck's numbers in step with its card tree and edits, searches and reorders lists of
 * cards. Nearly all of it runs through lwWalkCards, whose callbacks tell study cards from topics
 * by dynamic_cast and change the shared card objects in place. Counts and progress are plain
 * stored values: editing the tree does not move them, so a recount has to follow, and a
 * renumbering when the order of study cards changed. The link functions and the study rotation
 * work on the lists they are given and touch no deck's state.
 */
#include "LWDeck.h"

#include "LWCardImageSupport.h"
#include "LWCardWalk.h"
#include "LWParallel.h"
#include "LWTopicCard.h"
#include "PMLogger.h"
#include "RVClassBuilder.h"

#include <QCryptographicHash>
#include <QHash>
#include <QThread>
#include <vector>

namespace {

// The rotation shared by the card and the study-card lists.
template <class List, class Pointer> List rotated(const List& cards, const Pointer& startingWith)
{
    if (!startingWith)
        return cards;
    // The search compares pointers, so an equal copy of the card is not found. For [A, B, C, D]
    // starting with C the index is 2 and the result is [C, D, A, B]. If the card is listed twice,
    // its first position counts.
    const qsizetype index = cards.indexOf(startingWith);
    if (index < 0)
        return cards;
    List arranged;
    arranged.reserve(cards.size());
    arranged.append(cards.mid(index));
    arranged.append(cards.first(index));
    return arranged;
}

QString attachmentLinkWithDeckIdentifier(const QString& deckIdentifier)
{
    // The closing slash is part of the match: a search for deck "1" looks for "card-attachment:1/"
    // and so leaves "card-attachment:12/a.png" alone. Both arguments go into one arg() call, so a
    // "%1" inside the scheme or the identifier is not taken for a placeholder.
    return QStringLiteral("%1:%2/").arg(kLWCardAttachmentProtocolScheme, deckIdentifier);
}

QString attachmentLinkWithoutDeckIdentifier()
{
    return QStringLiteral("%1://").arg(kLWCardAttachmentProtocolScheme);
}

// A missing text stays missing rather than becoming an empty one, so a rewrite never gives a card
// a side or a title it did not have. Every occurrence is replaced, in a copy.
std::optional<QString> replacedText(const std::optional<QString>& text, const QString& before, const QString& after)
{
    if (!text)
        return std::nullopt;
    QString result = *text;
    result.replace(before, after);
    return result;
}

// Rewrites the HTML of every card in and below `cards` with `rewrite` (topic titles, study-card sides).
template <class Rewrite, class StudyCardPreparation>
void rewriteCardHTML(const LWCardList& cards, Rewrite&& rewrite, StudyCardPreparation&& prepare)
{
    // The list is const but the cards are not: everyone who shares these card objects sees the new
    // text. `prepare` runs before the sides are rewritten. The callback always returns true, so
    // the whole tree is covered.
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        if (auto* studyCard = dynamic_cast<LWStudyCard*>(card.get())) {
            prepare(*studyCard);
            studyCard->setTop(rewrite(studyCard->top()));
            studyCard->setBottom(rewrite(studyCard->bottom()));
        } else if (auto* topic = dynamic_cast<LWTopicCard*>(card.get())) {
            topic->setTitle(rewrite(topic->title()));
        }
        return true;
    });
}

} // namespace

LWDeck::LWDeck()
    : m_coverStyle(LWCoverStyle::defaultStyle())
{
}

LWDeck::~LWDeck() = default;

const rv::ClassInfo& LWDeck::rvClassInfo()
{
    // Built at the first call and shared from then on; the language guarantees that the
    // initialization runs once even when threads meet here. The unstudied count and the last used
    // key are not among the properties, so a recount or finishInitialization() has to supply them.
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWDeck>(QStringLiteral("LWDeck"))
              .property(QStringLiteral("coverStyle"), &LWDeck::coverStyle, &LWDeck::setCoverStyle)
              .property(QStringLiteral("studyCardsCount"), &LWDeck::studyCardsCount, &LWDeck::setStudyCardsCount)
              .property(QStringLiteral("studyProgress"), &LWDeck::studyProgress, &LWDeck::setStudyProgress)
              .property(QStringLiteral("preferredStudyDirection"), &LWDeck::preferredStudyDirection,
                  &LWDeck::setPreferredStudyDirection)
              .property(QStringLiteral("topPreferredLocaleIdentifier"), &LWDeck::topPreferredLocaleIdentifier,
                  &LWDeck::setTopPreferredLocaleIdentifier)
              .property(QStringLiteral("bottomPreferredLocaleIdentifier"), &LWDeck::bottomPreferredLocaleIdentifier,
                  &LWDeck::setBottomPreferredLocaleIdentifier)
              .build();
    return info;
}

std::shared_ptr<LWDeck> LWDeck::legacyDeckWithTitle(std::optional<QString> title, std::optional<QString> identifier)
{
    auto deck = std::make_shared<LWDeck>();
    deck->setLegacyTitle(std::move(title));
    deck->setLegacyIdentifier(std::move(identifier));
    return deck;
}

// The count and the progress are taken over as stored, not recomputed, so the new deck repeats
// them even if they are out of date here.
std::shared_ptr<LWDeck> LWDeck::duplicate() const
{
    auto deck = std::make_shared<LWDeck>();
    deck->setLegacyIdentifier(legacyIdentifier());
    deck->setLegacyTitle(legacyTitle());
    deck->setStudyCardsCount(m_studyCardsCount);
    deck->setStudyProgress(m_studyProgress);
    // Read once into a local, so that the null check and the copy concern the same object even if
    // the style is replaced meanwhile. A null element in the card list below likewise stays null
    // at its position.
    const std::shared_ptr<LWCoverStyle> cover = coverStyle();
    deck->setCoverStyle(cover ? cover->copy() : nullptr);
    deck->setTopPreferredLocaleIdentifier(m_topPreferredLocaleIdentifier);
    deck->setBottomPreferredLocaleIdentifier(m_bottomPreferredLocaleIdentifier);
    LWCardList cards;
    cards.reserve(m_cards.size());
    // Each card copies itself by its own class; topic cards copy their subtrees without recursion.
    for (const std::shared_ptr<LWCard>& card : m_cards)
        cards.append(card ? card->copy() : nullptr);
    deck->setCards(std::move(cards));
    return deck;
}

QString LWDeck::debugDescription() const
{
    return QString::asprintf("Deck with %ld study cards, progress: %.2f", long(m_studyCardsCount), m_studyProgress);
}

// Returned by value: the copy is made while the mutex is held, whereas a reference would be read
// after the lock is gone.
std::optional<QString> LWDeck::legacyIdentifier() const
{
    std::lock_guard lock(m_atomicPropertiesMutex);
    return m_legacyIdentifier;
}

void LWDeck::setLegacyIdentifier(std::optional<QString> identifier)
{
    std::lock_guard lock(m_atomicPropertiesMutex);
    m_legacyIdentifier = std::move(identifier);
}

std::optional<QString> LWDeck::legacyTitle() const
{
    std::lock_guard lock(m_atomicPropertiesMutex);
    return m_legacyTitle;
}

void LWDeck::setLegacyTitle(std::optional<QString> title)
{
    std::lock_guard lock(m_atomicPropertiesMutex);
    m_legacyTitle = std::move(title);
}

// The lock covers the exchange of the pointer, not the style it points to: caller and deck share
// that object afterwards.
std::shared_ptr<LWCoverStyle> LWDeck::coverStyle() const
{
    std::lock_guard lock(m_atomicPropertiesMutex);
    return m_coverStyle;
}

void LWDeck::setCoverStyle(std::shared_ptr<LWCoverStyle> coverStyle)
{
    std::lock_guard lock(m_atomicPropertiesMutex);
    m_coverStyle = std::move(coverStyle);
}

// --- Keys and numbering

qint64 LWDeck::nextAvailableCardPrimaryKey()
{
    std::lock_guard lock(m_keyMutex);
    // Incremented before it is returned, so a new deck's first key is 1. The plain accessors of
    // the last used key do not take this lock.
    return ++m_lastUsedCardPrimaryKey;
}

// Keys continue from the last used one, so a second call gives every card a new key: three cards
// keyed 1 to 3 become 4 to 6. Sequence numbers start at 1 again. Keys remembered from before the
// call no longer match.
void LWDeck::finishInitialization()
{
    _updateStudyCardsCountAndDeckProgress_alsoFinishInitialization(true);
}

void LWDeck::appendCardsReadLater(LWCardList cards, bool isLastPart)
{
    qint64 studyCards = 0;
    qint64 unstudiedCards = 0;
    qint64 sequenceNumber = 1;
    // Runs on the new part alone and before it joins m_cards, so cards already in the deck keep
    // their keys. The counts gathered here are dropped, because they cover only this part; the
    // recount for the last part walks the whole deck.
    _calculateStatisticsFor(cards, studyCards, unstudiedCards, true, false, sequenceNumber);
    m_cards.append(std::move(cards));
    if (isLastPart)
        updateStudyCardsCountAndDeckProgress();
    // Numbers the whole deck from 1, because the walk above left the new cards' sequence numbers
    // alone.
    updateCardSequenceNumbers();
}

void LWDeck::updateStudyCardsCountAndDeckProgress()
{
    _updateStudyCardsCountAndDeckProgress_alsoFinishInitialization(false);
}

void LWDeck::updateCardSequenceNumbers()
{
    PMLOG_DEBUG(QStringLiteral("Updating sequence numbers"));
    _updateCardSequenceNumbersFor(m_cards, 1);
}

void LWDeck::_updateStudyCardsCountAndDeckProgress_alsoFinishInitialization(bool alsoFinishInitialization)
{
    qint64 studyCards = 0;
    qint64 unstudiedCards = 0;
    qint64 sequenceNumber = 1;
    // The walk adds to the counters it is given, which is why they start at 0. With the flag false
    // both update arguments are false, which lets a big deck take the parallel path.
    _calculateStatisticsFor(
        m_cards, studyCards, unstudiedCards, alsoFinishInitialization, alsoFinishInitialization, sequenceNumber);
    // Evaluated in exactly this order: the stored progress must match other builds to the last bit.
    m_studyProgress = studyCards == 0 ? 0.0 : (double(studyCards - unstudiedCards) / double(studyCards)) * 100.0;
    // With 8 study cards of which 2 are unstudied, the progress set above is 6 / 8 * 100 = 75.
    m_studyCardsCount = studyCards;
    m_unstudiedStudyCardsCount = unstudiedCards;
}

void LWDeck::_calculateStatisticsFor(const LWCardList& cards, qint64& studyCardsCount, qint64& unstudiedCardsCount,
    bool updatePrimaryKeys, bool updateSequenceNumbers, qint64& currentSequenceNumber)
{
    // Counting alone runs after every rating: on a big deck, count slices of the top level on
    // several threads (keys and sequence numbers are handed out in order, so those walks stay here).
    if (!updatePrimaryKeys && !updateSequenceNumbers && cards.size() >= kParallelCountingMinimumCards) {
        // A slice holds 8192 / 4 = 2048 top-level cards and the division rounds up: 10000 cards
        // make 5 slices, the last with 1808.
        const qsizetype sliceSize = kParallelCountingMinimumCards / 4;
        const size_t slices = size_t((cards.size() + sliceSize - 1) / sliceSize);
        // One pair of counters per slice: each worker writes only its own, so no lock is needed,
        // and the pairs are summed after the parallel call returns.
        std::vector<std::pair<qint64, qint64>> counts(slices, { 0, 0 });
        lwRunInParallel(slices, QThread::idealThreadCount(), [&](size_t slice) {
            // Only the top level is cut. A topic's whole subtree is counted by the slice that
            // holds the topic, so no card is counted twice or missed.
            const LWCardList part = cards.mid(qsizetype(slice) * sliceSize, sliceSize);
            lwWalkCards(part, [&](const std::shared_ptr<LWCard>& card) {
                if (auto* studyCard = dynamic_cast<LWStudyCard*>(card.get())) {
                    ++counts[slice].first;
                    if (studyCard->isUnstudied())
                        ++counts[slice].second;
                }
                return true;
            });
        });
        for (const auto& [study, unstudied] : counts) {
            studyCardsCount += study;
            unstudiedCardsCount += unstudied;
        }
        return;
    }
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        // Every card takes a key, topics included, but only study cards take a sequence number. In
        // a new deck, a topic with two study cards followed by a third study card gives keys 1, 2,
        // 3, 4 and sequence numbers 1, 2, 3 for the study cards.
        if (updatePrimaryKeys)
            card->setPrimaryKey(nextAvailableCardPrimaryKey());
        if (auto* studyCard = dynamic_cast<LWStudyCard*>(card.get())) {
            ++studyCardsCount;
            if (studyCard->isUnstudied())
                ++unstudiedCardsCount;
            if (updateSequenceNumbers)
                studyCard->setSequenceNumber(currentSequenceNumber++);
        }
        return true;
    });
}

// Starting at 5 with three study cards assigns 5, 6 and 7 and returns 8. Topics use up no number.
qint64 LWDeck::_updateCardSequenceNumbersFor(const LWCardList& cards, qint64 startSequence)
{
    qint64 sequence = startSequence;
    lwWalkCards(cards, [&sequence](const std::shared_ptr<LWCard>& card) {
        if (auto* studyCard = dynamic_cast<LWStudyCard*>(card.get()))
            studyCard->setSequenceNumber(sequence++);
        return true;
    });
    return sequence;
}

// --- Tree walks and searches

void LWDeck::traverseAllCards(const LWCardList& cards, const CardVisitor& forEach)
{
    _didStopWhenTraversingAllCards(cards, forEach);
}

bool LWDeck::_didStopWhenTraversingAllCards(const LWCardList& cards, const CardVisitor& forEach)
{
    return lwWalkCards(cards, [&forEach](const std::shared_ptr<LWCard>& card) {
        bool stop = false;
        // Calling an empty std::function would throw, hence the test. The stop flag is fresh for
        // each card, and its inverse is what lwWalkCards takes as the sign to go on.
        if (forEach)
            forEach(card, card->isTopicCard(), stop);
        return !stop;
    });
}

// Indexes this deck by content key first, then looks up each incoming card, so every card is
// hashed once instead of being compared with all others. Only the text of the two sides counts,
// not the topic or the statistics. Incoming cards that equal each other but nothing in the deck
// are not paired. If the deck's own cards were passed, each study card would find a match, a
// unique one itself.
LWCardList LWDeck::findDuplicateStudyCardPairsBasedOn(const LWCardList& cards, qint64* totalStudyCardsEvaluated) const
{
    QHash<QByteArray, std::shared_ptr<LWCard>> existingByKey;
    traverseAllCards(m_cards, [&existingByKey](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool&) {
        if (isTopicCard)
            return;
        if (const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get()))
            existingByKey.insert(_sha1ForStudyCard(*studyCard), card); // the last of equal cards wins
    });

    LWCardList pairs;
    qint64 evaluated = 0;
    traverseAllCards(cards, [&](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool&) {
        if (isTopicCard)
            return;
        ++evaluated;
        const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get());
        if (!studyCard)
            return;
        const auto existing = existingByKey.constFind(_sha1ForStudyCard(*studyCard));
        if (existing == existingByKey.cend())
            return;
        pairs.append(existing.value());
        pairs.append(card);
    });
    if (totalStudyCardsEvaluated)
        *totalStudyCardsEvaluated = evaluated;
    return pairs;
}

void LWDeck::removeDuplicateStudyCards(const LWCardList& pairs, LWCardList& cards) const
{
    // Starts at the second element of the first pair, so the deck's own cards are passed over.
    // Each removal is a separate search from the top of `cards`.
    for (qsizetype index = 1; index < pairs.size(); index += 2)
        _removeStudyCard(pairs.at(index), cards);
}

bool LWDeck::_removeStudyCard(const std::shared_ptr<LWCard>& card, LWCardList& cards)
{
    // Each list is searched before the lists below it, and sibling topics in order: the order in which
    // a search that descends level by level finds the card.
    if (!card)
        return false;
    // Holds pointers to the child lists inside the topics. They stay valid because no list loses
    // an element before the search returns.
    std::vector<LWCardList*> pending { &cards };
    while (!pending.empty()) {
        LWCardList* list = pending.back();
        pending.pop_back();
        // Takes out every occurrence in this one list; the same card in another list stays.
        if (list->removeIf([&card](const std::shared_ptr<LWCard>& element) { return element == card; }) > 0)
            return true;
        // Pushed from last to first, so that the first topic is popped first. With topics T1 and
        // T2, T1's whole subtree is searched before T2's list. A null element fails the cast and
        // is skipped.
        for (qsizetype index = list->size() - 1; index >= 0; --index) {
            if (auto* topic = dynamic_cast<LWTopicCard*>(list->at(index).get()))
                pending.push_back(&topic->mutableCards());
        }
    }
    return false;
}

QByteArray LWDeck::_sha1ForStudyCard(const LWStudyCard& card)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    if (const std::optional<QString> top = card.top())
        digest.addData(top->toUtf8());
    // The separator keeps sides apart that join to the same text: "ab" with "c" and "a" with "bc"
    // get different keys. A missing side and an empty one hash alike.
    digest.addData(QByteArrayView("_bbbbb~"));
    if (const std::optional<QString> bottom = card.bottom())
        digest.addData(bottom->toUtf8());
    return digest.result();
}

// --- Image links

void LWDeck::injectDeckIdentifier(const QString& deckIdentifier, const LWCardList& cards, bool resetStudyStats)
{
    rewriteCardHTML(
        cards,
        [&deckIdentifier](const std::optional<QString>& html) { return _injectDeckIdentifier(deckIdentifier, html); },
        [resetStudyStats](LWStudyCard& card) {
            if (!resetStudyStats)
                return;
            card.setStudyStats(nullptr);
            card.setReverseStudyStats(nullptr);
        });
}

std::optional<QString> LWDeck::_injectDeckIdentifier(
    const QString& deckIdentifier, const std::optional<QString>& cardHTML)
{
    // A link that already carries an identifier, such as "card-attachment:7/a.png", lacks the
    // "://" searched for and is left as it is, so injecting "7" twice changes nothing more.
    return replacedText(
        cardHTML, attachmentLinkWithoutDeckIdentifier(), attachmentLinkWithDeckIdentifier(deckIdentifier));
}

void LWDeck::updateCardImageLinksFromDeckId(
    const QString& fromDeckId, const QString& toDeckId, const LWCardList& cards, bool resetStudyStats)
{
    rewriteCardHTML(
        cards, [&](const std::optional<QString>& html) { return _replaceImageLinksDeckId(fromDeckId, toDeckId, html); },
        [resetStudyStats](LWStudyCard& card) {
            // The reverse statistics survive here, unlike in injectDeckIdentifier, which drops
            // both directions.
            if (resetStudyStats)
                card.setStudyStats(nullptr);
        });
}

std::optional<QString> LWDeck::_replaceImageLinksDeckId(
    const QString& fromDeckId, const QString& toDeckId, const std::optional<QString>& text)
{
    return replacedText(text, attachmentLinkWithDeckIdentifier(fromDeckId), attachmentLinkWithDeckIdentifier(toDeckId));
}

void LWDeck::removeDeckIdentifier(const QString& deckIdentifier, const LWCardList& cards)
{
    traverseAllCards(cards, [&deckIdentifier](const std::shared_ptr<LWCard>& card, bool, bool&) {
        if (auto* studyCard = dynamic_cast<LWStudyCard*>(card.get())) {
            studyCard->setTop(_removeDeckIdentifier(deckIdentifier, studyCard->top()));
            studyCard->setBottom(_removeDeckIdentifier(deckIdentifier, studyCard->bottom()));
        } else if (auto* topic = dynamic_cast<LWTopicCard*>(card.get())) {
            topic->setTitle(_removeDeckIdentifier(deckIdentifier, topic->title()));
        }
    });
}

std::optional<QString> LWDeck::_removeDeckIdentifier(
    const QString& deckIdentifier, const std::optional<QString>& cardHTML)
{
    return replacedText(
        cardHTML, attachmentLinkWithDeckIdentifier(deckIdentifier), attachmentLinkWithoutDeckIdentifier());
}

// --- Study order

LWCardList LWDeck::arrangeCards(const LWCardList& cards, const std::shared_ptr<LWCard>& startingWith)
{
    // The result is a list of its own that shares the card objects, so the order of `cards` is not
    // disturbed.
    return rotated(cards, startingWith);
}

LWStudyCardList LWDeck::arrangeStudyCards(
    const LWStudyCardList& cards, const std::shared_ptr<LWStudyCard>& startingWith)
{
    return rotated(cards, startingWith);
}
