/*
 * Checks study cards and the reversed proxy that presents the same card with its sides and rating
 * directions exchanged. Many cases build a card with one rating list for each direction, act on
 * the card or on its proxy, and then read the outcome from both. The proxy reads text, sequence
 * number and statistics from the wrapped card, and its key is the card's key negated. In the
 * rating lists, oldest first, 1 is right, 2 is wrong and 3 is unsure. An average level of -1 means
 * that neither direction has a rating.
 */
#include "LWReversedStudyCard.h"
#include "LWTopicCard.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Each direction gets its own statistics object, so a rating in one cannot show up in the other.
// Other tests compare against the fixed texts "top" and "bottom" set here.
std::shared_ptr<LWStudyCard> cardWith(QList<qint64> forward, QList<qint64> reverse, qint64 key = 1)
{
    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("top"), QStringLiteral("bottom"), key);
    card->setStudyStats(std::make_shared<LWStudyStats>(std::move(forward)));
    card->setReverseStudyStats(std::make_shared<LWStudyStats>(std::move(reverse)));
    return card;
}

} // namespace

TEST(LWStudyCard, UnstudiedAndAverageLevelFollowBothDirections)
{
    // The average covers only directions that have ratings: { 1 } with an empty reverse gives 100,
    // not 50, while { 1 } and { 2 } give (100 + 0) / 2 = 50. In the last row the levels are 87.5
    // and 12.5, again 50. The unstudied flag is false in these rows only when the forward list
    // ends in 1 and the reverse list is empty or also ends in 1.
    const struct {
        QList<qint64> forward;
        QList<qint64> reverse;
        bool unstudied;
        double average;
    } rows[] = {
        { {}, {}, true, -1 },
        { { 1 }, {}, false, 100 },
        { { 1 }, { 2 }, true, 50 },
        { { 1 }, { 1 }, false, 100 },
        { { 1, 3 }, {}, true, 55 },
        { {}, { 1 }, true, 100 },
        { { 2 }, {}, true, 0 },
        { { 2, 1 }, { 1, 2 }, true, 50 },
    };
    for (const auto& row : rows) {
        const auto card = cardWith(row.forward, row.reverse);
        EXPECT_EQ(card->isUnstudied(), row.unstudied);
        EXPECT_NEAR(card->averageConfidenceLevel(), row.average, 1e-9);
        // The proxy sees the same card from the other side.
        LWReversedStudyCard proxy(card);
        EXPECT_NEAR(proxy.averageConfidenceLevel(), row.average, 1e-9);
        EXPECT_DOUBLE_EQ(proxy.topBottomConfidenceLevel(), card->bottomTopConfidenceLevel());
        EXPECT_DOUBLE_EQ(proxy.bottomTopConfidenceLevel(), card->topBottomConfidenceLevel());
        // The flag is not symmetric: { 1 } with an empty reverse is studied, but an empty forward
        // list with { 1 } is not. The proxy is therefore compared with a card built from the
        // exchanged lists, not with the card itself.
        EXPECT_EQ(proxy.isUnstudied(), cardWith(row.reverse, row.forward)->isUnstudied());
    }
}

TEST(LWStudyCard, RatingAppendsAndStampsTheDirection)
{
    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("q"), QStringLiteral("a"), 1);
    // Read before the first rating, so the stamp checked below cannot lie earlier than this, apart
    // from the one millisecond of slack.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    card->rate(1);
    card->rateReverse(2);
    card->rateReverse(3);
    EXPECT_EQ(card->studyStats()->pastResults(), QList<qint64> { 1 });
    EXPECT_EQ(card->reverseStudyStats()->pastResults(), (QList<qint64> { 2, 3 }));
    ASSERT_TRUE(card->studyStats()->lastStudied().has_value());
    EXPECT_GE(*card->studyStats()->lastStudied(), before.addMSecs(-1));

    // New cards share one unrated statistics object; rating one card, or its copy, changes no other.
    const auto other = LWStudyCard::studyCardWithTop(QStringLiteral("q"), QStringLiteral("a"), 2);
    const auto copy = other->copy();
    // The rating has to go into a statistics object that belongs to the copy. Written into the
    // shared empty object, it would appear on every card that still uses that object.
    copy->rateReverse(1);
    EXPECT_EQ(copy->reverseStudyStats()->numberOfRatings(), 1);
    EXPECT_EQ(other->studyStats()->numberOfRatings(), 0);
    EXPECT_EQ(other->reverseStudyStats()->numberOfRatings(), 0);
    EXPECT_FALSE(other->studyStats()->lastStudied().has_value());
    EXPECT_EQ(LWStudyStats::sharedEmptyStatistics()->numberOfRatings(), 0);
    // Unrated statistics still count as present; only a null pointer, as in the next test, counts
    // as missing.
    EXPECT_TRUE(other->hasStudyStats());
}

TEST(LWStudyCard, MissingStatisticsReadAsEmptyAndStayMissingInCopies)
{
    auto card = cardWith({ 1 }, { 1 });
    card->setStudyStats(nullptr);
    card->setReverseStudyStats(nullptr);
    EXPECT_FALSE(card->hasStudyStats());
    // The getter gives a usable empty object even though none is set, so callers can read through
    // it without a null check. hasStudyStats() is the way to tell the two cases apart.
    EXPECT_EQ(card->studyStats()->numberOfRatings(), 0);
    EXPECT_EQ(card->averageConfidenceLevel(), -1);
    EXPECT_TRUE(card->isUnstudied());

    LWReversedStudyCard proxy(card);
    EXPECT_EQ(proxy.averageConfidenceLevel(), -1);
    EXPECT_FALSE(proxy.hasReverseStudyStats());

    // Copying has to carry over the missing state itself, not the empty statistics that the getter
    // substitutes for it.
    const auto copy = card->copy();
    EXPECT_FALSE(copy->hasStudyStats());
    EXPECT_FALSE(copy->hasReverseStudyStats());

    // Rating a card without statistics must first give it an object of its own; the last check
    // shows that the shared empty one was not used for that.
    card->rate(1);
    EXPECT_TRUE(card->hasStudyStats());
    EXPECT_EQ(card->studyStats()->pastResults(), QList<qint64> { 1 });
    EXPECT_EQ(LWStudyStats::sharedEmptyStatistics()->numberOfRatings(), 0);
}

TEST(LWStudyCard, PlainTextFallsBackToTheBottom)
{
    // Tags are dropped and entities decoded, so the markup around Q&amp;amp;A reads as Q&A.
    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("<p>Q&amp;A</p>"), QStringLiteral("<b>x</b>"), 1);
    EXPECT_EQ(card->plainTextTopOrBottom(), QStringLiteral("Q&A"));
    // A lone line break holds no visible text, so the top counts as empty although its string is
    // not, and the bottom is used.
    card->setTop(QStringLiteral("<br>"));
    EXPECT_EQ(card->plainTextTopOrBottom(), QStringLiteral("x"));
    card->setBottom(std::nullopt);
    EXPECT_FALSE(card->plainTextTopOrBottom().has_value());
    // Unlike the plain text, this list keeps the markup and always has two entries: a missing side
    // becomes an empty string.
    EXPECT_EQ(card->topAndBottom(), (QStringList { QStringLiteral("<br>"), QString() }));
}

TEST(LWStudyCard, SequenceComparisonPutsForwardBeforeReversed)
{
    auto first = cardWith({}, {}, 1);
    first->setSequenceNumber(1);
    auto second = cardWith({}, {}, 2);
    second->setSequenceNumber(2);
    // The proxy reports the same sequence number as its card, so only the direction can decide
    // between the two: forward gives -1 against reversed, and a proxy against itself gives 0.
    LWReversedStudyCard reversedFirst(first);
    EXPECT_EQ(first->compareSquenceNumbers(*second), -1);
    EXPECT_EQ(second->compareSquenceNumbers(*first), 1);
    EXPECT_EQ(first->compareSquenceNumbers(reversedFirst), -1);
    EXPECT_EQ(reversedFirst.compareSquenceNumbers(*first), 1);
    EXPECT_EQ(reversedFirst.compareSquenceNumbers(reversedFirst), 0);
}

TEST(LWStudyCard, StudyListsHoldEachDirectionOnceAndReuseProxies)
{
    auto a = cardWith({}, {}, 1);
    auto b = cardWith({}, {}, 2);
    auto reversedA = std::make_shared<LWReversedStudyCard>(a);
    // Direction 0 asks for forward cards, 1 for reversed ones and 2 for both, each card followed
    // by its reverse.
    const auto build = [](const LWStudyCardList& input, qint64 direction) {
        return LWStudyCard::buildStudyCardListFrom(input, direction);
    };
    // A plain card yields null here, so comparing the result with a card also proves that the
    // entry is a proxy.
    const auto originalOf = [](const std::shared_ptr<LWStudyCard>& card) {
        auto proxy = std::dynamic_pointer_cast<LWReversedStudyCard>(card);
        return proxy ? proxy->originalCard() : nullptr;
    };

    LWStudyCardList both = build({ a, b }, 2);
    ASSERT_EQ(both.size(), 4);
    EXPECT_EQ(both[0], a);
    EXPECT_EQ(originalOf(both[1]), a);
    EXPECT_EQ(both[2], b);
    EXPECT_EQ(originalOf(both[3]), b);
    EXPECT_EQ(both[1]->primaryKey(), -1);

    // List equality compares pointers, so these checks demand the very same objects, not merely
    // equal cards. The repeated card is listed once, and a proxy asked for in the forward
    // direction is replaced by its card.
    EXPECT_EQ(build({ a, a }, 0), LWStudyCardList { a });
    EXPECT_EQ(build({ reversedA }, 0), LWStudyCardList { a });
    EXPECT_EQ(build({ reversedA }, 1), LWStudyCardList { reversedA });
    // A proxy in the input is reused as the reverse entry of its card.
    const LWStudyCardList mixed = build({ reversedA, a, b, reversedA }, 2);
    ASSERT_EQ(mixed.size(), 4);
    EXPECT_EQ(mixed[0], a);
    EXPECT_EQ(mixed[1], reversedA);
    EXPECT_EQ(mixed[2], b);
    EXPECT_EQ(originalOf(mixed[3]), b);
    const LWStudyCardList reverseOnly = build({ a, reversedA, b, b }, 1);
    ASSERT_EQ(reverseOnly.size(), 2);
    EXPECT_NE(reverseOnly[0], reversedA); // A came first, so a new proxy stands for it
    EXPECT_EQ(originalOf(reverseOnly[0]), a);
    EXPECT_EQ(originalOf(reverseOnly[1]), b);

    // Directions outside 0 to 2 give an empty list, and null entries are skipped without
    // disturbing the cards after them.
    EXPECT_TRUE(build({ a, b }, 3).isEmpty());
    EXPECT_TRUE(build({ a, b }, -1).isEmpty());
    EXPECT_EQ(build({ nullptr, a }, 0), LWStudyCardList { a });
}

TEST(LWReversedStudyCard, SwapsSidesAndRatesTheReverseDirection)
{
    auto card = cardWith({ 1 }, {}, 7);
    card->setSequenceNumber(3);
    auto proxy = std::make_shared<LWReversedStudyCard>(card);
    EXPECT_TRUE(proxy->isReversed());
    EXPECT_EQ(proxy->primaryKey(), -7);
    EXPECT_EQ(proxy->top(), QStringLiteral("bottom"));
    EXPECT_EQ(proxy->bottom(), QStringLiteral("top"));
    EXPECT_EQ(proxy->topAndBottom(), (QStringList { QStringLiteral("bottom"), QStringLiteral("top") }));
    EXPECT_EQ(proxy->sequenceNumber(), 3);

    // A rating given through the proxy lands in the card's reverse list. The pointer comparisons
    // below show that both objects expose the same statistics, with the roles exchanged.
    proxy->rate(2);
    EXPECT_EQ(card->reverseStudyStats()->pastResults(), QList<qint64> { 2 });
    EXPECT_EQ(card->studyStats()->pastResults(), QList<qint64> { 1 });
    EXPECT_EQ(proxy->studyStats(), card->reverseStudyStats());
    EXPECT_EQ(proxy->reverseStudyStats(), card->studyStats());

    // The proxy's top follows a later change to the card's bottom, so the text cannot have been
    // copied when the proxy was made.
    card->setBottom(QStringLiteral("changed"));
    EXPECT_EQ(proxy->top(), QStringLiteral("changed"));
}

TEST(LWReversedStudyCard, RefusesChangesWithoutAborting)
{
    auto card = cardWith({ 1 }, { 2 }, 7);
    auto proxy = std::make_shared<LWReversedStudyCard>(card);
    // The calls go through the base type, as they would from code that does not know it holds a
    // proxy.
    std::shared_ptr<LWStudyCard> asStudyCard = proxy;

    asStudyCard->setTop(QStringLiteral("x"));
    asStudyCard->setBottom(QStringLiteral("y"));
    asStudyCard->setStudyStats(std::make_shared<LWStudyStats>());
    asStudyCard->setReverseStudyStats(nullptr);
    asStudyCard->setSequenceNumber(99);
    // Only rate() is passed on by a proxy; rateReverse() is ignored, so the card's forward list
    // stays { 1 }.
    asStudyCard->rateReverse(3);
    EXPECT_EQ(card->top(), QStringLiteral("top"));
    EXPECT_EQ(card->bottom(), QStringLiteral("bottom"));
    EXPECT_EQ(card->studyStats()->pastResults(), QList<qint64> { 1 });
    EXPECT_EQ(card->reverseStudyStats()->pastResults(), QList<qint64> { 2 });
    EXPECT_EQ(card->sequenceNumber(), 0);

    // Copying a proxy, through any of its types, gives a new proxy of the same card.
    for (const std::shared_ptr<LWCard>& copy :
        std::vector<std::shared_ptr<LWCard>> { asStudyCard->copy(), proxy->LWCard::copy() }) {
        // One of the copies comes from naming LWCard::copy() directly, so the base function too
        // has to end in a proxy. The assertion stops the test before a failed cast is
        // dereferenced.
        auto proxyCopy = std::dynamic_pointer_cast<LWReversedStudyCard>(copy);
        ASSERT_TRUE(proxyCopy);
        EXPECT_NE(proxyCopy, proxy);
        EXPECT_EQ(proxyCopy->originalCard(), card);
        EXPECT_EQ(proxyCopy->primaryKey(), -7);
    }
    EXPECT_TRUE(proxy->isStudyCard());
    EXPECT_EQ(proxy->cards(), nullptr);

    // A proxy around a null card answers with missing text and a level of -1.
    LWReversedStudyCard orphan(nullptr);
    EXPECT_FALSE(orphan.top().has_value());
    EXPECT_EQ(orphan.averageConfidenceLevel(), -1);
}

// Keys and sequence numbers are held in 32 bits when they fit and apart when not: every value reads
// back, in copies and reversed proxies too, and changing one leaves the other and the legacy
// identifier alone.
TEST(LWStudyCard, KeysAndSequenceNumbersKeepEveryValue)
{
    // Both limits are widened to 64 bits, so kMax32 + 1 below is 2147483648 and does not overflow.
    constexpr qint64 kMin32 = std::numeric_limits<qint32>::min();
    constexpr qint64 kMax32 = std::numeric_limits<qint32>::max();
    // The list covers both sides of each 32-bit limit. It stops at the 64-bit minimum plus one,
    // the lowest value whose negation, as a reversed key needs it, still fits.
    const qint64 values[] = { 0, 1, -1, kMax32, kMax32 + 1, kMin32, kMin32 + 1, kMin32 - 1,
        std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() + 1, 5 };
    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("t"), QStringLiteral("b"), 0);
    // One card is reused for all 121 pairs, so each setter also has to cope with whatever size the
    // previous values had.
    for (const qint64 key : values) {
        for (const qint64 sequence : values) {
            card->setPrimaryKey(key);
            card->setSequenceNumber(sequence);
            EXPECT_EQ(card->primaryKey(), key);
            EXPECT_EQ(card->sequenceNumber(), sequence);
            const auto copy = card->copy();
            EXPECT_EQ(copy->primaryKey(), key);
            EXPECT_EQ(copy->sequenceNumber(), sequence);
            EXPECT_FALSE(copy->legacyIdentifier().has_value());
        }
    }
    card->setLegacyIdentifier(QStringLiteral("legacy"));
    // The key goes from large to small while the other two values are set, which must survive both
    // changes.
    card->setPrimaryKey(std::numeric_limits<qint64>::max());
    card->setSequenceNumber(kMin32);
    card->setPrimaryKey(7);
    EXPECT_EQ(card->primaryKey(), 7);
    EXPECT_EQ(card->sequenceNumber(), kMin32);
    EXPECT_EQ(card->legacyIdentifier(), QStringLiteral("legacy"));
    EXPECT_EQ(card->primaryKeyAsString(), QStringLiteral("c7"));

    // The key 2147483648 does not fit in 32 bits but its negation does, so the proxy's key has to
    // be computed at full width.
    card->setPrimaryKey(kMax32 + 1);
    const LWReversedStudyCard reversed(card);
    EXPECT_EQ(reversed.primaryKey(), -(kMax32 + 1));
    EXPECT_EQ(reversed.sequenceNumber(), kMin32);
}
