/*
 * Exercises the card tree of a deck: numbering, counting and progress, walking, duplicate search
 * and removal, image links, rotation and copying. Small helpers build study cards, rated cards and
 * topics, and namesOf() flattens a tree through the deck's own traversal, so a change in walking
 * order shows in several tests. Cards are shared pointers: tests compare pointers where identity
 * matters and names where contents do. Primary keys stay 0 until finishInitialization has run,
 * while counts and progress need only updateStudyCardsCountAndDeckProgress.
 */
#include "LWDeck.h"
#include "LWReversedStudyCard.h"
#include "LWTopicCard.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<LWStudyCard> study(const char* top, const char* bottom = "b")
{
    return LWStudyCard::studyCardWithTop(QString::fromUtf8(top), QString::fromUtf8(bottom), 0);
}

// An empty list means that the direction is unrated, and an unrated reverse side does not keep a
// card from counting as studied. In the tests below {1} and {2, 1} count as right, {2} as wrong.
std::shared_ptr<LWStudyCard> rated(const char* top, QList<qint64> forward, QList<qint64> reverse = {})
{
    auto card = study(top);
    card->setStudyStats(std::make_shared<LWStudyStats>(std::move(forward)));
    card->setReverseStudyStats(std::make_shared<LWStudyStats>(std::move(reverse)));
    return card;
}

std::shared_ptr<LWTopicCard> topic(const char* title, LWCardList children)
{
    auto card = LWTopicCard::topicCardWithTitle(QString::fromUtf8(title), 0);
    card->setCards(std::move(children));
    return card;
}

// The top of a study card or the title of a topic card.
QString nameOf(const std::shared_ptr<LWCard>& card)
{
    // The study card is tried first; whatever is left is cast to a topic unchecked, so a third
    // kind of card would need a branch here. "~" marks an absent text, to tell it from an empty
    // one.
    if (auto* studyCard = dynamic_cast<LWStudyCard*>(card.get()))
        return studyCard->top().value_or(QStringLiteral("~"));
    return static_cast<LWTopicCard&>(*card).title().value_or(QStringLiteral("~"));
}

QStringList namesOf(const LWCardList& cards)
{
    QStringList names;
    // A topic comes before its own cards, so T1(A, T2(B)) gives T1, A, T2, B.
    LWDeck::traverseAllCards(
        cards, [&names](const std::shared_ptr<LWCard>& card, bool, bool&) { names.append(nameOf(card)); });
    return names;
}

// T1(A, T2(B)), C, D; only A is studied.
std::shared_ptr<LWDeck> nestedDeck()
{
    auto deck = std::make_shared<LWDeck>();
    deck->setCards({ topic("T1", { rated("A", { 1 }), topic("T2", { study("B") }) }), study("C"), study("D") });
    return deck;
}

} // namespace

TEST(LWDeck, NewDeckAndItsKeys)
{
    LWDeck deck;
    EXPECT_EQ(deck.preferredStudyDirection(), 0);
    EXPECT_TRUE(deck.cards().isEmpty());
    ASSERT_TRUE(deck.coverStyle());
    EXPECT_TRUE(deck.coverStyle()->isEqual(LWCoverStyle::defaultStyle().get()));
    EXPECT_EQ(deck.legacyIdentifier(), std::nullopt);
    EXPECT_EQ(deck.topPreferredLocaleIdentifier(), std::nullopt);
    EXPECT_EQ(deck.studyCardsCount(), 0);
    EXPECT_EQ(deck.studyProgress(), 0.0);
    // Asking for the next key also uses it up, so two calls in a row give 1 and 2.
    EXPECT_EQ(deck.nextAvailableCardPrimaryKey(), 1);
    EXPECT_EQ(deck.nextAvailableCardPrimaryKey(), 2);
    EXPECT_EQ(deck.lastUsedCardPrimaryKey(), 2);

    const auto legacy = LWDeck::legacyDeckWithTitle(QStringLiteral("Old"), QStringLiteral("id7"));
    EXPECT_EQ(legacy->legacyTitle(), QStringLiteral("Old"));
    EXPECT_EQ(legacy->legacyIdentifier(), QStringLiteral("id7"));
}

TEST(LWDeck, FinishInitializationNumbersTheTreeAndKeysOnlyGrow)
{
    const auto deck = nestedDeck();
    deck->finishInitialization();

    QList<qint64> keys;
    QList<qint64> sequence;
    LWDeck::traverseAllCards(deck->cards(), [&](const std::shared_ptr<LWCard>& card, bool isTopic, bool&) {
        keys.append(card->primaryKey());
        if (!isTopic)
            sequence.append(static_cast<LWStudyCard&>(*card).sequenceNumber());
    });
    // Topics and study cards draw keys from one counter, but only study cards get a sequence
    // number: six keys, four numbers.
    EXPECT_EQ(keys, (QList<qint64> { 1, 2, 3, 4, 5, 6 })); // T1, A, T2, B, C, D
    EXPECT_EQ(sequence, (QList<qint64> { 1, 2, 3, 4 }));
    EXPECT_EQ(deck->lastUsedCardPrimaryKey(), 6);
    EXPECT_EQ(deck->studyCardsCount(), 4);
    EXPECT_EQ(deck->unstudiedStudyCardsCount(), 3);
    // One of four cards is studied: (4 - 3) / 4 * 100 = 25.
    EXPECT_EQ(deck->studyProgress(), 25.0);
    EXPECT_EQ(deck->debugDescription(), QStringLiteral("Deck with 4 study cards, progress: 25.00"));

    // A second run gives every card a new key, 7 to 12, and never reuses 1 to 6. Sequence numbers
    // start again at 1, so the last card still has 4.
    deck->finishInitialization();
    EXPECT_EQ(deck->cards().first()->primaryKey(), 7);
    EXPECT_EQ(deck->lastUsedCardPrimaryKey(), 12);
    EXPECT_EQ(static_cast<LWStudyCard&>(*deck->cards().last()).sequenceNumber(), 4);
    EXPECT_EQ(deck->nextAvailableCardPrimaryKey(), 13);
}

TEST(LWDeck, RecountingLeavesKeysAndRenumberingFollowsEdits)
{
    const auto deck = nestedDeck();
    deck->finishInitialization();
    // Removing the topic takes A and B with it. With E added, C, D and E remain, and only E is
    // studied.
    deck->mutableCards().removeFirst(); // T1 with A and B
    deck->mutableCards().append(rated("E", { 1 }));
    deck->updateStudyCardsCountAndDeckProgress();
    EXPECT_EQ(deck->studyCardsCount(), 3);
    EXPECT_EQ(deck->unstudiedStudyCardsCount(), 2);
    EXPECT_EQ(deck->cards().at(2)->primaryKey(), 0); // not assigned by a recount

    deck->updateCardSequenceNumbers();
    QList<qint64> sequence;
    for (const auto& card : deck->cards())
        sequence.append(static_cast<LWStudyCard&>(*card).sequenceNumber());
    EXPECT_EQ(sequence, (QList<qint64> { 1, 2, 3 }));
    // The return value is the next free number: x gets 5, y 6 and z 7, the topic none, so 8 comes
    // back. That lets numbering continue across lists.
    EXPECT_EQ(LWDeck::_updateCardSequenceNumbersFor({ topic("T", { study("x"), study("y") }), study("z") }, 5), 8);
}

TEST(LWDeck, ProgressCountsACardStudiedOnlyWhenEveryRatedDirectionIsRight)
{
    // Null statistics must be read as no ratings: this card counts as unstudied, which gives 50 in
    // the last row.
    auto unrated = study("missing stats");
    unrated->setStudyStats(nullptr);
    unrated->setReverseStudyStats(nullptr);
    // Without study cards the progress is 0.0, so the division by the count must not take place.
    // One wrong direction is enough to make a card unstudied, even if the other is right.
    const struct {
        const char* name;
        LWCardList cards;
        qint64 count;
        qint64 unstudied;
        double progress;
    } rows[] = {
        { "no study cards", { topic("T", {}) }, 0, 0, 0.0 },
        { "all right forward", { rated("a", { 1 }), rated("b", { 2, 1 }) }, 2, 0, 100.0 },
        { "forward right, reverse wrong", { rated("a", { 1 }, { 2 }) }, 1, 1, 0.0 },
        { "one of four", { rated("a", { 1 }), study("b"), study("c"), study("d") }, 4, 3, 25.0 },
        // ((S - U) / S) * 100 in this order: 100 * 2 / 3 would end in ...67.
        { "two of three", { rated("a", { 1 }), rated("b", { 1 }, { 1 }), study("c") }, 3, 1, 66.66666666666666 },
        { "statistics missing", { unrated, rated("b", { 1 }) }, 2, 1, 50.0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LWDeck deck;
        deck.setCards(row.cards);
        deck.updateStudyCardsCountAndDeckProgress();
        EXPECT_EQ(deck.studyCardsCount(), row.count);
        EXPECT_EQ(deck.unstudiedStudyCardsCount(), row.unstudied);
        EXPECT_EQ(deck.studyProgress(), row.progress);
    }
}

TEST(LWDeck, BigDecksCountOnSeveralThreadsWithTheSameResult)
{
    // Enough top-level cards for the counting to be split; every third is studied, and topics hold more.
    LWCardList cards;
    // This counter hides the helper function of the same name, which is why the loop calls it as
    // ::study.
    qint64 study = 0;
    qint64 unstudied = 0;
    for (qsizetype i = 0; i < LWDeck::kParallelCountingMinimumCards + 7; ++i) {
        // Tested before the division by 3, so indexes such as 0 and 1500 become topics. Each topic
        // adds two study cards, one of them unstudied.
        if (i % 500 == 0) {
            cards.append(topic("T", { rated("in topic", { 1 }), ::study("unrated in topic") }));
            study += 2;
            unstudied += 1;
            continue;
        }
        const bool right = i % 3 == 0;
        cards.append(right ? rated("a", { 1 }) : ::study("b"));
        ++study;
        unstudied += right ? 0 : 1;
    }
    LWDeck deck;
    deck.setCards(cards);
    deck.updateStudyCardsCountAndDeckProgress();
    EXPECT_EQ(deck.studyCardsCount(), study);
    EXPECT_EQ(deck.unstudiedStudyCardsCount(), unstudied);
    // The same order of operations as in the deck, so that the doubles can be compared exactly.
    EXPECT_EQ(deck.studyProgress(), (double(study - unstudied) / double(study)) * 100.0);
}

TEST(LWDeck, TraverseAllCardsStopsTheWholeWalk)
{
    const LWCardList cards { topic("T", { study("A"), study("B") }), study("C") };
    // A topic is visited before its cards, so stopping at "T" skips A and B, and stopping at "A"
    // inside the topic also ends the outer list before C. Stopping at the last card still returns
    // true, although nothing was left to visit. The empty name matches no card.
    const struct {
        const char* stopAt;
        QStringList visited;
        bool stopped;
    } rows[] = {
        { "", { "T", "A", "B", "C" }, false },
        { "A", { "T", "A" }, true },
        { "T", { "T" }, true },
        { "C", { "T", "A", "B", "C" }, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stopAt);
        QStringList visited;
        QList<bool> topicFlags;
        const bool stopped = LWDeck::_didStopWhenTraversingAllCards(
            cards, [&](const std::shared_ptr<LWCard>& card, bool isTopic, bool& stop) {
                // The flag arrives cleared on each call, so a callback only has to write it in
                // order to stop.
                EXPECT_FALSE(stop);
                visited.append(nameOf(card));
                topicFlags.append(isTopic);
                stop = nameOf(card) == QString::fromUtf8(row.stopAt);
            });
        EXPECT_EQ(visited, row.visited);
        EXPECT_EQ(stopped, row.stopped);
        EXPECT_TRUE(topicFlags.value(0));
        // When the walk ends at "T" there is no second entry, and value() then returns the
        // default.
        EXPECT_FALSE(topicFlags.value(1, false));
    }
    LWDeck::traverseAllCards(cards, {}); // no callback: walks quietly
}

TEST(LWDeck, ContentKeyPutsTheSeparatorBetweenTheSides)
{
    const auto card = study("a", "b");
    // The text hashed is top, separator, bottom. Without the separator, a card with "a" above
    // nothing and one with nothing above "a" would both hash "a" and pass for duplicates.
    EXPECT_EQ(LWDeck::_sha1ForStudyCard(*card), QCryptographicHash::hash("a_bbbbb~b", QCryptographicHash::Sha1));
    EXPECT_NE(LWDeck::_sha1ForStudyCard(*study("a", "")), LWDeck::_sha1ForStudyCard(*study("", "a")));
    // An absent side hashes like an empty one.
    const auto absent = LWStudyCard::studyCardWithTop(std::nullopt, QStringLiteral("a"), 0);
    EXPECT_EQ(LWDeck::_sha1ForStudyCard(*absent), LWDeck::_sha1ForStudyCard(*study("", "a")));
}

TEST(LWDeck, DuplicateSearchPairsExistingWithIncomingCards)
{
    const auto earlierAB = study("a", "b");
    const auto laterAB = study("a", "b");
    const auto nestedCD = study("c", "d");
    const auto aEmpty = study("a", "");
    LWDeck deck;
    deck.setCards({ earlierAB, topic("T", { nestedCD, laterAB }), aEmpty, topic("Topic", {}) });

    const auto incomingAB = study("a", "b");
    const auto incomingCD = study("c", "d");
    const auto emptyA = study("", "a");
    // Two near misses are included: a topic with the same title as one in the deck, and a card
    // whose sides are those of aEmpty swapped. Neither may be paired.
    const LWCardList incoming { topic("Topic", { incomingCD }), emptyA, incomingAB, study("new") };
    qint64 evaluated = -1;
    // The result is a flat list with the deck's card at even indexes and the incoming card at odd
    // ones. Pairs follow the order of the incoming tree, so the card inside the topic comes first.
    const LWCardList pairs = deck.findDuplicateStudyCardPairsBasedOn(incoming, &evaluated);
    ASSERT_EQ(pairs.size(), 4);
    // Topic cards are never paired; of two equal deck cards the later one in tree order is.
    EXPECT_EQ(pairs.at(0), nestedCD);
    EXPECT_EQ(pairs.at(1), incomingCD);
    EXPECT_EQ(pairs.at(2), laterAB);
    EXPECT_EQ(pairs.at(3), incomingAB);
    // Matches the four incoming study cards, paired or not; the topic is left out. The start value
    // of -1 shows that the count is really written.
    EXPECT_EQ(evaluated, 4);

    EXPECT_TRUE(deck.findDuplicateStudyCardPairsBasedOn({}, &evaluated).isEmpty());
    EXPECT_EQ(evaluated, 0);
    EXPECT_TRUE(LWDeck().findDuplicateStudyCardPairsBasedOn(incoming).isEmpty());
}

TEST(LWDeck, RemovingDuplicatesTakesTheIncomingCardsByIdentity)
{
    const auto x1 = study("x1");
    const auto y1 = study("y1");
    const auto x2 = study("x2");
    const auto y2 = study("y2");
    const auto equalToY1 = study("y1");
    LWCardList tree { x1, y1, equalToY1, topic("T", { x2, topic("U", { y2 }) }) };

    // The pairs are (x1, y1) and (x2, y2), and the second card of each leaves the tree at whatever
    // depth it sits. equalToY1 has the same text as y1 but is another object, so it stays. Topic U
    // stays too, though it is now empty.
    LWDeck().removeDuplicateStudyCards({ x1, y1, x2, y2 }, tree);
    EXPECT_EQ(namesOf(tree), (QStringList { "x1", "y1", "T", "x2", "U" }));
    EXPECT_EQ(tree.at(1), equalToY1);

    // y2 is already gone, so the search runs through the whole tree and reports false.
    EXPECT_FALSE(LWDeck::_removeStudyCard(y2, tree));
    EXPECT_TRUE(LWDeck::_removeStudyCard(x2, tree));
    EXPECT_EQ(namesOf(tree), (QStringList { "x1", "y1", "T", "U" }));
    LWDeck().removeDuplicateStudyCards({ x1 }, tree); // an odd pair list: the lone element is an existing card
    EXPECT_EQ(tree.size(), 3);
}

TEST(LWDeck, ImageLinksCarryTheDeckIdentifierBothWays)
{
    const QString html = QStringLiteral(R"(<img src="card-attachment://p.png"> see card-attachment://q)");
    const QString injected = QStringLiteral(R"(<img src="card-attachment:_blank/p.png"> see card-attachment:_blank/q)");
    EXPECT_EQ(LWDeck::_injectDeckIdentifier(QStringLiteral("_blank"), html), injected);
    EXPECT_EQ(LWDeck::_removeDeckIdentifier(QStringLiteral("_blank"), injected), html);
    // Links that carry another deck's identifier are left as they are.
    EXPECT_EQ(LWDeck::_removeDeckIdentifier(QStringLiteral("d2"), injected), injected);
    EXPECT_EQ(LWDeck::_replaceImageLinksDeckId(QStringLiteral("_blank"), QStringLiteral("d1"), injected),
        QStringLiteral(R"(<img src="card-attachment:d1/p.png"> see card-attachment:d1/q)"));
    EXPECT_EQ(LWDeck::_injectDeckIdentifier(QStringLiteral("d1"), std::nullopt), std::nullopt);

    const auto nested = rated("card-attachment://t.png", { 1 }, { 1 });
    nested->setBottom(std::nullopt);
    auto deck = std::make_shared<LWDeck>();
    deck->setCards({ topic("card-attachment://title.png", { nested }) });
    // The walk goes into topics and rewrites their titles as well; an absent side stays absent
    // rather than becoming empty. The last argument asks for the statistics to be reset.
    LWDeck::injectDeckIdentifier(QStringLiteral("_blank"), deck->cards(), true);
    EXPECT_EQ(nested->top(), QStringLiteral("card-attachment:_blank/t.png"));
    EXPECT_EQ(nested->bottom(), std::nullopt);
    EXPECT_EQ(nameOf(deck->cards().first()), QStringLiteral("card-attachment:_blank/title.png"));
    // The reset drops the statistics; readers see empty ones and the deck still counts.
    EXPECT_FALSE(nested->hasStudyStats());
    EXPECT_FALSE(nested->hasReverseStudyStats());
    EXPECT_EQ(nested->studyStats()->numberOfRatings(), 0);
    deck->updateStudyCardsCountAndDeckProgress();
    EXPECT_EQ(deck->unstudiedStudyCardsCount(), 1);

    LWDeck::removeDeckIdentifier(QStringLiteral("_blank"), deck->cards());
    EXPECT_EQ(nested->top(), QStringLiteral("card-attachment://t.png"));
    EXPECT_EQ(nameOf(deck->cards().first()), QStringLiteral("card-attachment://title.png"));

    const auto kept = rated("card-attachment:a/x", { 1 }, { 1 });
    // Here the reset drops only the forward statistics and keeps the reverse ones, unlike
    // injectDeckIdentifier above, which drops both.
    LWDeck::updateCardImageLinksFromDeckId(QStringLiteral("a"), QStringLiteral("b"), { kept }, true);
    EXPECT_EQ(kept->top(), QStringLiteral("card-attachment:b/x"));
    EXPECT_FALSE(kept->hasStudyStats());
    EXPECT_TRUE(kept->hasReverseStudyStats());
}

TEST(LWDeck, ArrangeCardsRotatesToTheStartCard)
{
    const auto a = study("A");
    const auto b = study("B");
    const auto c = study("C");
    const auto d = study("D");
    const LWCardList cards { a, b, c, d };
    // The cards before the start card move to the end in their old order, so none is lost.
    EXPECT_EQ(LWDeck::arrangeCards(cards, c), (LWCardList { c, d, a, b }));
    const LWCardList fromFirst = LWDeck::arrangeCards(cards, a);
    EXPECT_EQ(fromFirst, cards);
    // Starting at the first card yields equal contents in a list with its own storage. A start
    // card that is null or not found by pointer returns the given list itself, still sharing its
    // storage.
    EXPECT_FALSE(fromFirst.isSharedWith(cards));
    EXPECT_TRUE(LWDeck::arrangeCards(cards, study("A")).isSharedWith(cards)); // equal contents, other object
    EXPECT_TRUE(LWDeck::arrangeCards(cards, nullptr).isSharedWith(cards));

    const auto reversed = std::make_shared<LWReversedStudyCard>(a);
    const LWStudyCardList studyList { a, reversed, b };
    EXPECT_EQ(LWDeck::arrangeStudyCards(studyList, reversed), (LWStudyCardList { reversed, b, a }));
}

TEST(LWDeck, DuplicateCopiesContentsButNotDirectionOrKeys)
{
    const auto deck = nestedDeck();
    deck->finishInitialization();
    deck->setLegacyIdentifier(QStringLiteral("id"));
    deck->setLegacyTitle(QStringLiteral("Title"));
    deck->setPreferredStudyDirection(2);
    deck->setTopPreferredLocaleIdentifier(QStringLiteral("de_DE"));
    deck->setBottomPreferredLocaleIdentifier(QStringLiteral("en_US"));

    const auto copy = deck->duplicate();
    EXPECT_EQ(copy->legacyIdentifier(), QStringLiteral("id"));
    EXPECT_EQ(copy->legacyTitle(), QStringLiteral("Title"));
    EXPECT_EQ(copy->studyCardsCount(), 4);
    EXPECT_EQ(copy->studyProgress(), 25.0);
    // The direction, the unstudied count and the key counter start afresh in the copy, while the
    // card count and progress are carried over. The copied cards keep their own keys all the same,
    // as checked below.
    EXPECT_EQ(copy->preferredStudyDirection(), 0);
    EXPECT_EQ(copy->unstudiedStudyCardsCount(), 0);
    EXPECT_EQ(copy->lastUsedCardPrimaryKey(), 0);
    EXPECT_EQ(copy->topPreferredLocaleIdentifier(), QStringLiteral("de_DE"));
    EXPECT_EQ(copy->bottomPreferredLocaleIdentifier(), QStringLiteral("en_US"));
    // The cover style is a separate object with equal contents, so the two decks do not share it.
    EXPECT_NE(copy->coverStyle(), deck->coverStyle());
    EXPECT_TRUE(copy->coverStyle()->isEqual(deck->coverStyle().get()));

    EXPECT_EQ(namesOf(copy->cards()), namesOf(deck->cards()));
    EXPECT_NE(copy->cards().first(), deck->cards().first());
    // The first card of T1 is A, the only one with ratings, so its statistics show whether the
    // ratings were really copied.
    const auto& original = static_cast<LWStudyCard&>(*deck->cards().first()->cards()->first());
    const auto& copied = static_cast<LWStudyCard&>(*copy->cards().first()->cards()->first());
    EXPECT_NE(&copied, &original);
    EXPECT_EQ(copied.primaryKey(), original.primaryKey());
    EXPECT_EQ(copied.sequenceNumber(), 1);
    EXPECT_NE(copied.studyStats(), original.studyStats());
    EXPECT_TRUE(copied.studyStats()->hasSameRatingsAs(*original.studyStats()));
}

TEST(LWDeck, DeepTreesAreWalkedWithoutRecursion)
{
    // With one call per level, a tree this deep would be likely to exhaust the thread's stack.
    // Each operation below therefore has to keep its own list of pending cards, and so does the
    // release of both trees when the test ends.
    constexpr int kDepth = 200000;
    auto root = topic("0", {});
    // The raw pointer stays valid because each topic is held by its parent's list, and the first
    // one by root.
    LWTopicCard* current = root.get();
    for (int level = 1; level < kDepth; ++level) {
        auto child = topic("t", {});
        current->mutableCards().append(child);
        current = child.get();
    }
    const auto bottom = study("bottom");
    current->mutableCards().append(bottom);

    LWDeck deck;
    deck.setCards({ root });
    deck.finishInitialization();
    // The topics take keys 1 to 200000 from the top down, so the card at the bottom gets 200001.
    EXPECT_EQ(bottom->primaryKey(), kDepth + 1);
    EXPECT_EQ(deck.studyCardsCount(), 1);
    LWDeck::injectDeckIdentifier(QStringLiteral("d"), deck.cards(), true);
    // Searching the deck against its own cards pairs the single study card with itself, which
    // makes two entries.
    EXPECT_EQ(deck.findDuplicateStudyCardPairsBasedOn(deck.cards()).size(), 2);
    EXPECT_TRUE(LWDeck::_removeStudyCard(bottom, deck.mutableCards()));
    deck.updateStudyCardsCountAndDeckProgress();
    EXPECT_EQ(deck.studyCardsCount(), 0);
    const auto copy = deck.duplicate();
    EXPECT_EQ(copy->cards().size(), 1);
}
