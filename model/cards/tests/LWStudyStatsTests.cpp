/*
 * Checks the rating history of one study direction: its weighted values, its packed, legacy and
 * JSON forms, and merging and copying. Ratings are listed oldest first, with 1 for right, 2 for
 * wrong and 3 for unsure; other codes are kept too but have no packed form. The first tests
 * compare with tables of worked values. The later ones build the same history in several ways and
 * compare every answer with a plain list, using a second, simple packer and unpacker written here
 * as the reference. The unsure flag and the last-studied date are separate state, and the tests
 * also check which operations change them.
 */
#include "LWStudyStats.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <limits>
#include <optional>
#include <gtest/gtest.h>

namespace {

// One history with its expected results. Confidence and difficulty are percentages, combined
// carries a sign, and level is what levelOf() makes of combined.
struct StatsRow {
    QList<qint64> ratings;
    double confidence;
    double difficulty;
    double combined;
    double level;
};

// The level of a combined value, as cards compute it.
double levelOf(double combined)
{
    // Maps -100 ... 100 onto 0 ... 100, so -75 becomes 12.5. Exactly 0 stands for no ratings and
    // gives -1, which is why a lone unsure rating has the combined value 0.01 and a level of
    // 50.005.
    return combined == 0 ? -1 : combined / 100 * 50 + 50;
}

// Takes ints so that values above 0x7F can be listed without a cast at each call.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (int value : values)
        data.append(char(value));
    return data;
}

} // namespace

TEST(LWStudyStats, WeightedValuesFollowTheLatestEightRightOrWrongRatings)
{
    const QList<qint64> eightRight { 1, 1, 1, 1, 1, 1, 1, 1 };
    // The expected numbers fit weights that rise evenly from 0.5/n for the oldest rating to 1.5/n
    // for the newest. For { 1, 2, 1 } they are 1/6, 2/6 and 3/6, so confidence is 4/6, or 66.67.
    // The latest right or wrong rating picks the combined value: confidence after a right one,
    // negated difficulty after a wrong one, even when confidence is higher, as in 81.25 against
    // -18.75. In the rows where unsure follows such a rating, its side gets 10 and the other -15.
    const std::vector<StatsRow> rows {
        { {}, 0, 0, 0, -1 },
        { { 1 }, 100, 0, 100, 100 },
        { { 2 }, 0, 100, -100, 0 },
        { { 3 }, 0, 0, 0.01, 50.005 },
        { { 1, 2 }, 25, 75, -75, 12.5 },
        { { 2, 1 }, 75, 25, 75, 87.5 },
        { { 1, 3 }, 10, -15, 10, 55 },
        { { 2, 3 }, -15, 10, -10, 45 },
        { { 3, 3, 1 }, 100, 0, 100, 100 },
        { { 1, 3, 3 }, 10, -15, 10, 55 },
        { { 3, 2, 3 }, -15, 10, -10, 45 },
        { { 2, 1, 1, 1, 1, 1, 1, 1 }, 93.75, 6.25, 93.75, 96.875 },
        { { 1, 1, 1, 1, 1, 1, 1, 2 }, 81.25, 18.75, -18.75, 40.625 },
        { { 1, 2, 1, 2, 1, 2, 1, 2, 1, 2 }, 46.43, 53.57, -53.57, 23.21 },
        // An unsure rating that is not the last one is ignored.
        { { 1, 2, 3, 1 }, 66.67, 33.33, 66.67, 83.33 },
        { { 1, 2, 1 }, 66.67, 33.33, 66.67, 83.33 },
        // Only the latest eight right or wrong ratings count.
        { QList<qint64> { 2, 2, 2, 3, 2 } + eightRight, 100, 0, 100, 100 },
    };
    for (const StatsRow& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<qint64>(row.ratings.cbegin(), row.ratings.cend())));
        const LWStudyStats stats(row.ratings);
        // The tolerance matches a table rounded to two decimals, and is still fine enough to tell
        // 0.01 from 0.
        EXPECT_NEAR(stats.relativeConfidence(), row.confidence, 0.005);
        EXPECT_NEAR(stats.relativeDifficulty(), row.difficulty, 0.005);
        EXPECT_NEAR(stats.combinedConfidenceAndDifficulty(), row.combined, 0.005);
        EXPECT_NEAR(levelOf(stats.combinedConfidenceAndDifficulty()), row.level, 0.005);
    }
}

TEST(LWStudyStats, QueriesAnswerZeroForMissingRatings)
{
    const LWStudyStats empty;
    EXPECT_EQ(empty.mostRecentResult(), 0);
    EXPECT_EQ(empty.mostRecentRightOrWrongResult(), 0);
    EXPECT_EQ(empty.ratingAtIndex(0), 0);

    // The two trailing unsure ratings are skipped when looking for the latest right or wrong one,
    // which is the 1 at index 2. Index 5 is one past the end and reads as 0, like any query on
    // empty statistics.
    const LWStudyStats stats(QList<qint64> { 1, 2, 1, 3, 3 });
    EXPECT_EQ(stats.numberOfRatings(), 5);
    EXPECT_EQ(stats.numberOfRightRatings(), 2);
    EXPECT_EQ(stats.numberOfWrongRatings(), 1);
    EXPECT_EQ(stats.mostRecentResult(), 3);
    EXPECT_EQ(stats.mostRecentRightOrWrongResult(), 1);
    EXPECT_EQ(stats.ratingAtIndex(1), 2);
    EXPECT_EQ(stats.ratingAtIndex(5), 0);
}

TEST(LWStudyStats, UnknownCodesUpsetTheWeightsButStillGiveAValue)
{
    // 0 joins the window without being counted, so the weights exceed 100; the value is used anyway.
    const LWStudyStats stats(QList<qint64> { 1, 0, 1 });
    // Only the sign is checked, since a code outside 1-3 leaves no meaningful percentage to
    // expect.
    EXPECT_GT(stats.relativeConfidence(), 0);
    EXPECT_EQ(stats.mostRecentRightOrWrongResult(), 1);
}

TEST(LWStudyStats, AddingAndClearingRatingsKeepsTheUnsureFlag)
{
    // An unsure rating raises the flag and a right one lowers it. The unknown code 7 is stored but
    // leaves the flag as it was, so the flag cannot be derived from the last entry alone.
    LWStudyStats stats;
    stats.addRating(3);
    EXPECT_TRUE(stats.isUnsureAboutMostRecentResult());
    stats.addRating(7);
    EXPECT_TRUE(stats.isUnsureAboutMostRecentResult());
    stats.addRating(1);
    EXPECT_FALSE(stats.isUnsureAboutMostRecentResult());
    EXPECT_EQ(stats.pastResults(), (QList<qint64> { 3, 7, 1 }));

    stats.addRating(3);
    stats.setLastStudied(QDateTime::currentDateTimeUtc());
    // Clearing resets the date and the flag along with the list; a flag left raised would describe
    // a rating that no longer exists.
    stats.clearStatistics();
    EXPECT_FALSE(stats.isUnsureAboutMostRecentResult());
    EXPECT_FALSE(stats.lastStudied().has_value());
    EXPECT_EQ(stats.numberOfRatings(), 0);
}

TEST(LWStudyStats, PackedRatingsMatchTheStoredBytes)
{
    // Each rating takes two bits, the first in the lowest bits of the byte. For { 1, 2, 3, 1, 2 }
    // the first byte is 1 + 8 + 48 + 64 = 0x79, and the fifth rating starts a second byte, 0x02.
    const struct {
        QList<qint64> ratings;
        QByteArray packed;
    } rows[] = {
        { {}, QByteArray() },
        { { 1, 2, 3, 1, 2 }, bytes({ 0x79, 0x02 }) },
        { { 1, 1, 1, 1 }, bytes({ 0x55 }) },
        { { 1, 2 }, bytes({ 0x09 }) },
        // Codes other than 1-3 take no field.
        { { 1, 0, 4, 2, -1 }, bytes({ 0x09 }) },
    };
    for (const auto& row : rows) {
        LWStudyStats stats(row.ratings);
        EXPECT_EQ(stats.pastResultsBinaryData(), row.packed);
    }

    // The reverse direction, including bytes that packing would not produce. In 0x04 the first
    // field is zero, so the 1 in its second field is skipped and only the following byte counts.
    const struct {
        QByteArray packed;
        QList<qint64> ratings;
    } reads[] = {
        { bytes({ 0x0D }), { 1, 3 } },
        // A zero field ends its byte; reading goes on with the next one.
        { bytes({ 0x04, 0x01 }), { 1 } },
        { bytes({ 0x01, 0x02 }), { 1, 2 } },
        { bytes({ 0x00, 0xFF }), { 3, 3, 3, 3 } },
    };
    for (const auto& read : reads) {
        LWStudyStats stats;
        // The flag and date are set beforehand because loading packed ratings must replace the
        // list alone. The first row ends in unsure and the others vary, yet the flag is not
        // derived again.
        stats.setUnsureAboutMostRecentResult(true);
        const QDateTime when = QDateTime::fromSecsSinceEpoch(300, Qt::UTC);
        stats.setLastStudied(when);
        stats.setPastResultsBinaryData(read.packed);
        EXPECT_EQ(stats.pastResults(), read.ratings);
        EXPECT_TRUE(stats.isUnsureAboutMostRecentResult());
        EXPECT_EQ(stats.lastStudied(), when);
    }
}

TEST(LWStudyStats, PackingRoundTripsRandomRatings)
{
    // A fixed seed gives the same ratings on every run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 200; ++round) {
        QList<qint64> ratings;
        // The upper bounds are exclusive: lengths run from 0 to 39 and ratings from 1 to 3, the
        // only codes that survive packing.
        const int count = random.bounded(0, 40);
        for (int index = 0; index < count; ++index)
            ratings.append(random.bounded(1, 4));
        const LWStudyStats stats(ratings);
        const QByteArray packed = stats.pastResultsBinaryData();
        // Four ratings share a byte, rounded up: 4 ratings need one byte and 5 need two.
        EXPECT_EQ(packed.size(), (count + 3) / 4);
        LWStudyStats read;
        read.setPastResultsBinaryData(packed);
        EXPECT_EQ(read.pastResults(), ratings);
    }
}

TEST(LWStudyStats, LegacyFormsConvertRatingsAndTheUnsureFlag)
{
    // In the legacy text 1 means right, 0 wrong and 2 unsure, so "1200" reads as { 1, 3, 2, 2 }.
    // The flag follows the last character: "12" raises it, "1200" does not.
    const struct {
        QString text;
        QList<qint64> ratings;
        bool unsure;
    } rows[] = {
        { QStringLiteral("1200"), { 1, 3, 2, 2 }, false },
        { QStringLiteral("12"), { 1, 3 }, true },
        { QString(), {}, false },
        // A foreign character reads as unsure.
        { QStringLiteral("1x"), { 1, 3 }, true },
    };
    for (const auto& row : rows) {
        const LWStudyStats stats(PMMutableBitVector::mutableBitVectorFromString(row.text));
        EXPECT_EQ(stats.pastResults(), row.ratings) << row.text.toStdString();
        EXPECT_EQ(stats.isUnsureAboutMostRecentResult(), row.unsure) << row.text.toStdString();
        EXPECT_FALSE(stats.lastStudied().has_value());
    }
}

TEST(LWStudyStats, LegacyJSONTreatsMembersOfTheWrongKindAsMissing)
{
    // tzset() makes the C library notice the changed variable. The setting belongs to the process,
    // so tests that run later see it as well.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const auto parse = [](const char* json) {
        return LWStudyStats::studyStatsForJSONDictionary(QJsonDocument::fromJson(json).object());
    };

    auto stats = parse(R"({"pastresults":"12","firststudied":null,"laststudied":"2015-03-04T21:05:09.250+0100"})");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->pastResults(), (QList<qint64> { 1, 3 }));
    EXPECT_FALSE(stats->isUnsureAboutMostRecentResult()); // "unsure" missing replaces the derived flag
    ASSERT_TRUE(stats->lastStudied().has_value());
    // Comparing milliseconds since the epoch checks the instant, not its notation: 21:05 at +0100
    // is 20:05 UTC.
    EXPECT_EQ(stats->lastStudied()->toMSecsSinceEpoch(),
        QDateTime::fromString(QStringLiteral("2015-03-04T20:05:09.250Z"), Qt::ISODateWithMs).toMSecsSinceEpoch());

    // The text ends in a wrong rating, so the raised flag can only have come from the "unsure"
    // member.
    stats = parse(R"({"pastresults":"10","unsure":true,"laststudied":null})");
    EXPECT_EQ(stats->pastResults(), (QList<qint64> { 1, 2 }));
    EXPECT_TRUE(stats->isUnsureAboutMostRecentResult());
    EXPECT_FALSE(stats->lastStudied().has_value());

    // Values of the wrong kind are not converted: the number 12 is no rating text, 1 is not true,
    // and a date that cannot be parsed leaves the date missing. Each object still yields
    // statistics, only empty ones.
    for (const char* json : { R"({"pastresults":12,"unsure":"yes","laststudied":5})",
             R"({"pastresults":["1"],"unsure":1,"laststudied":"yesterday"})", R"({})" }) {
        stats = parse(json);
        ASSERT_TRUE(stats) << json;
        EXPECT_EQ(stats->numberOfRatings(), 0) << json;
        EXPECT_FALSE(stats->isUnsureAboutMostRecentResult()) << json;
        EXPECT_FALSE(stats->lastStudied().has_value()) << json;
    }

    // Null is returned when the value is not an object at all, and an empty object is enough to
    // get statistics.
    EXPECT_EQ(LWStudyStats::studyStatsForJSONDictionary(QJsonValue()), nullptr);
    EXPECT_EQ(LWStudyStats::studyStatsForJSONDictionary(QJsonValue(QStringLiteral("12"))), nullptr);
    EXPECT_NE(LWStudyStats::studyStatsForJSONDictionary(QJsonValue(QJsonObject())), nullptr);
}

TEST(LWStudyStats, MergingAppendsTheOtherRatingsFromTheFirstDifference)
{
    // Both lists are compared from the start, and everything of theirs from the first differing
    // position is appended to the whole of mine. { 1, 2, 1 } and { 1, 1, 2 } differ at index 1, so
    // 1, 2 is added and gives { 1, 2, 1, 1, 2 }. When theirs is only a prefix of mine, nothing is
    // added.
    const struct {
        QList<qint64> mine;
        QList<qint64> theirs;
        QList<qint64> merged;
    } rows[] = {
        { { 1, 2 }, { 1, 2, 1, 1 }, { 1, 2, 1, 1 } },
        { { 1, 2 }, { 2 }, { 1, 2, 2 } },
        { { 1, 2, 3 }, { 1 }, { 1, 2, 3 } },
        { { 1, 2 }, {}, { 1, 2 } },
        { {}, { 3, 1 }, { 3, 1 } },
        { { 1, 2, 1 }, { 1, 1, 2 }, { 1, 2, 1, 1, 2 } },
    };
    for (const auto& row : rows) {
        LWStudyStats mine(row.mine);
        // The flag and date must come from the receiver; the other statistics have neither set.
        mine.setUnsureAboutMostRecentResult(true);
        mine.setLastStudied(QDateTime::fromSecsSinceEpoch(42, Qt::UTC));
        const auto merged = mine.statsByImportingDifferentRatingsFrom(LWStudyStats(row.theirs));
        EXPECT_EQ(merged->pastResults(), row.merged);
        EXPECT_TRUE(merged->isUnsureAboutMostRecentResult());
        EXPECT_EQ(merged->lastStudied(), QDateTime::fromSecsSinceEpoch(42, Qt::UTC));
        EXPECT_EQ(mine.pastResults(), row.mine); // the receiver is left alone
    }
}

TEST(LWStudyStats, CopiesAreIndependent)
{
    LWStudyStats stats(QList<qint64> { 1 });
    const auto copy = stats.copy();
    stats.addRating(2);
    EXPECT_EQ(copy->pastResults(), (QList<qint64> { 1 }));
    EXPECT_FALSE(copy->hasSameRatingsAs(stats));
    // Both objects reach { 1, 2 } separately, so equality has to look at the ratings and not at
    // shared storage.
    copy->addRating(2);
    EXPECT_TRUE(copy->hasSameRatingsAs(stats));
    EXPECT_EQ(LWStudyStats::sharedEmptyStatistics()->numberOfRatings(), 0);
}

namespace {

// The stored form as the format defines it, field by field.
QByteArray referencePacking(const QList<qint64>& ratings)
{
    QByteArray data;
    // Counts the fields written, not the ratings visited, so a skipped code leaves no gap.
    int fields = 0;
    for (const qint64 rating : ratings) {
        if (rating < 1 || rating > 3)
            continue;
        // A new zero byte starts with every fourth field; the bits are then combined into the last
        // byte.
        if (fields % 4 == 0)
            data.append('\0');
        data[data.size() - 1] = char(data.back() | (rating << (2 * (fields % 4))));
        ++fields;
    }
    return data;
}

QList<qint64> referenceUnpacking(const QByteArray& data)
{
    QList<qint64> ratings;
    for (const char byte : data) {
        // A zero field ends only the inner loop, so reading continues with the next byte.
        for (int field = 0; field < 4 && ((quint8(byte) >> (2 * field)) & 3) != 0; ++field)
            ratings.append((quint8(byte) >> (2 * field)) & 3);
    }
    return ratings;
}

// Everything the statistics answer about their ratings, against the list they should hold.
void expectHolds(const LWStudyStats& stats, const QList<qint64>& ratings)
{
    EXPECT_EQ(stats.pastResults(), ratings);
    EXPECT_EQ(stats.numberOfRatings(), ratings.size());
    // Runs one step past the end on purpose; value() supplies the 0 expected there.
    for (qsizetype index = 0; index <= ratings.size(); ++index)
        EXPECT_EQ(stats.ratingAtIndex(quint64(index)), ratings.value(index, 0));
    // The largest unsigned index would become -1 if converted to a signed one, and must read as
    // out of range.
    EXPECT_EQ(stats.ratingAtIndex(quint64(-1)), 0);
    EXPECT_EQ(stats.numberOfRightRatings(), ratings.count(1));
    EXPECT_EQ(stats.numberOfWrongRatings(), ratings.count(2));
    EXPECT_EQ(stats.mostRecentResult(), ratings.isEmpty() ? 0 : ratings.last());
    // The expected value is computed from the plain list with the same window of eight, so the
    // held form cannot influence the result.
    EXPECT_DOUBLE_EQ(stats.relativeConfidence(), LWStudyStats::_weightedSumsIn(ratings, 1, 8, 2.0));
    EXPECT_DOUBLE_EQ(stats.relativeDifficulty(), LWStudyStats::_weightedSumsIn(ratings, 2, 8, 2.0));
    EXPECT_EQ(stats.pastResultsBinaryData(), referencePacking(ratings));
}

} // namespace

// The ratings are held packed while every code is 1-3 and whole otherwise; every way of making or
// changing statistics must answer the same for both forms, across byte boundaries and at the codes'
// limits.
namespace {

// `count` ratings cycling through the codes, one of them `odd` when given.
QList<qint64> cyclingRatings(qsizetype count, std::optional<qint64> odd = std::nullopt)
{
    QList<qint64> ratings;
    for (qsizetype index = 0; index < count; ++index)
        ratings.append(index % 3 + 1);
    // The odd code goes in the middle, so three ratings with 9 become { 1, 9, 3 }. Without the
    // count check, an empty list would be indexed at 0.
    if (odd && count > 0)
        ratings[count / 2] = *odd;
    return ratings;
}

} // namespace

TEST(LWStudyStats, BothHeldFormsAnswerAsTheirList)
{
    // Lengths 3, 4 and 5 surround the byte boundary. The unknown codes stand first, last or in the
    // middle, and the limits of qint64 check that whole ratings are not narrowed.
    QList<QList<qint64>> lists {
        {},
        { 3 },
        { 1, 2, 3 },
        { 1, 2, 3, 1 },
        { 1, 2, 3, 1, 2 },
        { 3, 3, 3, 3, 3, 3, 3, 3 },
        { 2, 1, 2, 1, 2, 1, 2, 1, 2, 3 },
        { 0 },
        { 1, 2, 3, 1, 4 },
        { 4, 1, 2, 3, 1 },
        { 1, std::numeric_limits<qint64>::max(), 2, std::numeric_limits<qint64>::min(), -1, 3 },
    };
    // Around the most the statistics hold in place: 64 packed ratings, two whole ones.
    for (const qsizetype count : { 63, 64, 65, 68, 200 })
        lists.append(cyclingRatings(count));
    // One code outside 1-3 forces the whole form for the entire list, so lengths 1, 2 and 3
    // surround the two ratings that fit in place.
    for (const qsizetype count : { 1, 2, 3, 40 })
        lists.append(cyclingRatings(count, 9));
    for (const QList<qint64>& ratings : lists) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<qint64>(ratings.cbegin(), ratings.cend())));
        const LWStudyStats made(ratings);
        expectHolds(made, ratings);

        // Adding one at a time makes the form change midway: { 1, 2, 3, 1, 4 } can stay packed for
        // four ratings and has to be converted by the fifth.
        LWStudyStats rated;
        for (const qint64 rating : ratings)
            rated.addRating(rating);
        expectHolds(rated, ratings);
        EXPECT_TRUE(rated.hasSameRatingsAs(made));

        // The seven earlier ratings fill more than a byte, so anything left of them would show up
        // behind a shorter list.
        LWStudyStats set;
        set.setPastResults({ 1, 1, 1, 1, 1, 1, 1 });
        set.setPastResults(ratings);
        expectHolds(set, ratings);
        EXPECT_TRUE(set.hasSameRatingsAs(rated));

        // One more rating, of either form, after the list.
        for (const qint64 next : { qint64(2), qint64(7) }) {
            // A following 2 keeps packed ratings packed, while 7 forces their conversion; the
            // ratings before it must come through both.
            LWStudyStats longer(ratings);
            longer.addRating(next);
            expectHolds(longer, ratings + QList<qint64> { next });
            EXPECT_FALSE(longer.hasSameRatingsAs(made));
        }

        LWStudyStats cleared(ratings);
        cleared.clearStatistics();
        expectHolds(cleared, {});

        // Copies and assignments between statistics held in place and held apart.
        for (const QList<qint64>& other : { QList<qint64> {}, cyclingRatings(3), cyclingRatings(100) }) {
            // The target starts empty, with three ratings, or with 100, which need 25 bytes packed
            // and so lie beyond the in-place limit. Assignment has to replace each kind of storage
            // with each other kind.
            LWStudyStats assigned(other);
            assigned = made;
            expectHolds(assigned, ratings);
            LWStudyStats source(other);
            const LWStudyStats copied(source);
            // Changing the source after the copy shows that the two do not share storage that can
            // be written.
            source.addRating(1);
            expectHolds(copied, other);
        }
        LWStudyStats self(ratings);
        // Going through the alias gives a self-assignment, where releasing the target's storage
        // before reading the source would lose the ratings.
        LWStudyStats& alias = self;
        self = alias;
        expectHolds(self, ratings);
    }
}

// Stored bytes are kept as they are when they are packed as written, and read field by field
// otherwise; either way the statistics hold the list the format defines, and changing them leaves the
// stored bytes alone.
TEST(LWStudyStats, StoredRatingsReadAsTheFormatDefines)
{
    // Some entries are packed as written, such as 0xFF 0x39 for 3, 3, 3, 3, 1, 2, 3. Others have
    // gaps: 0x40 holds no rating because its first field is zero, 0x05 0x01 gives three ratings in
    // two bytes, and 0x31 0xFF gives 1 followed by four times 3.
    const QList<QByteArray> stored {
        QByteArray(),
        bytes({ 0x01 }),
        bytes({ 0xFF }),
        bytes({ 0xFF, 0x39 }),
        bytes({ 0xFF, 0x01 }),
        bytes({ 0x00 }),
        bytes({ 0x40 }),
        bytes({ 0x05, 0x01 }),
        bytes({ 0xFF, 0x00 }),
        bytes({ 0x04, 0xFF }),
        bytes({ 0x31, 0xFF }),
        bytes({ 0x39, 0x39, 0x39 }),
    };
    for (const QByteArray& data : stored) {
        SCOPED_TRACE(data.toHex().toStdString());
        const QByteArray before = data;
        LWStudyStats read;
        read.setPastResultsBinaryData(data);
        expectHolds(read, referenceUnpacking(data));
        // The second way in from stored bytes must agree with the setter, also for bytes with
        // gaps.
        const auto made = LWStudyStats::studyStatsWithStoredValues(data, std::nullopt);
        expectHolds(*made, referenceUnpacking(data));
        EXPECT_TRUE(made->hasSameRatingsAs(read));

        // The 3 extends packed ratings, where a gap in the stored bytes must not swallow it, and
        // the 9 forces the whole form.
        read.addRating(3);
        made->addRating(9);
        expectHolds(read, referenceUnpacking(data) + QList<qint64> { 3 });
        expectHolds(*made, referenceUnpacking(data) + QList<qint64> { 9 });
        EXPECT_EQ(data, before);
    }
}
