// The progress texts, colours and numbers, and the number wording of the deck window's views.
#include "LWRatingsTestSupport.h"
#include "LWReversedStudyCard.h"
#include "LWStatisticsTexts.h"
#include "LWValueTransformers.h"

#include <gtest/gtest.h>

using namespace lwtest;

namespace {

// The tolerance of 0.003 is smaller than one 8-bit step (1/255, about 0.0039), so a channel that
// is a whole step off fails while a rounding half step passes. The midpoint colour below relies on
// this: green is (204 + 181) / 2 = 192.5, compared with c0 = 192, a difference of about 0.002.
void expectColor(const std::optional<QColor>& color, const char* hex)
{
    // Guards the dereferences below. A failed ASSERT returns from this helper only, so the calling
    // test goes on with its next check.
    ASSERT_TRUE(color.has_value()) << hex;
    const QColor expected(QString::fromLatin1(hex).prepend(QLatin1Char('#')));
    EXPECT_NEAR(color->redF(), expected.redF(), 0.003) << hex;
    EXPECT_NEAR(color->greenF(), expected.greenF(), 0.003) << hex;
    EXPECT_NEAR(color->blueF(), expected.blueF(), 0.003) << hex;
}

// Unlike studyCard() in the support header, this fills in no study date when there are ratings;
// the stats have a date only if the test passes one.
LWStudyStats statsWith(const QList<qint64>& ratings, std::optional<QDateTime> lastStudied = std::nullopt)
{
    LWStudyStats stats(ratings);
    stats.setLastStudied(lastStudied);
    return stats;
}

} // namespace

TEST(LWStatisticsTexts, NumbersAndColours)
{
    const LWStudyStatsToProgressTransformer progress;
    // The three expected values fit one rule: above 100, 100 is taken off (150 gives 50), a
    // negative value loses its sign, and exactly 100 stays 100.
    EXPECT_EQ(progress.transformedValue(150).toDouble(), 50);
    EXPECT_EQ(progress.transformedValue(-30).toDouble(), 30);
    EXPECT_EQ(progress.transformedValue(100).toDouble(), 100);
    // Input that is not a number comes back as it was, and an invalid QVariant stays invalid
    // instead of turning into 0.
    EXPECT_EQ(progress.transformedValue(QStringLiteral("x")), QVariant(QStringLiteral("x")));
    EXPECT_FALSE(progress.transformedValue(QVariant()).isValid());
    const LWStudyStatsToTemperatureTransformer temperature;
    // The scale from -100 to 100 is mapped onto 0 to 100, so a neutral 0 lands in the middle at
    // 50.
    EXPECT_EQ(temperature.transformedValue(-100).toDouble(), 0);
    EXPECT_EQ(temperature.transformedValue(0).toDouble(), 50);
    EXPECT_EQ(temperature.transformedValue(100.0).toDouble(), 100);

    const LWStudyStatsToGradientColorTransformer gradient;
    // Zero has no colour at all, so callers must be ready for an empty optional.
    EXPECT_FALSE(gradient.transformedValue(0).has_value());
    expectColor(gradient.transformedValue(-100), "FF0000");
    expectColor(gradient.transformedValue(100), "2db507");
    // Halfway between amber (FFCC00) and green (2db507).
    expectColor(gradient.transformedValue(50), "96c004");
    const LWConfidenceLevelToColorTransformer confidence;
    // Here -1 stands for no level and has no colour, while 0 is a real level and is red.
    EXPECT_FALSE(confidence.transformedValue(-1).has_value());
    expectColor(confidence.transformedValue(0), "FF0000");
    expectColor(confidence.transformedValue(50), "FFCC00");
    expectColor(confidence.transformedValue(100), "2db507");
}

TEST(LWStatisticsTexts, RatingSymbolsAndCardSummaries)
{
    LWStudyStatsResultsToTextTransformer symbols;
    // Rating 1 gives a tick, 2 a cross and 3 a dash. The 7 adds no symbol, so five ratings give
    // four characters.
    EXPECT_EQ(symbols.transformedValue(statsWith({ 1, 2, 3, 1, 7 })), QStringLiteral("✓✗‒✓"));
    EXPECT_EQ(symbols.transformedValue(QVariantList { 1, 3 }), QStringLiteral("✓‒"));
    // A plain list of ratings is accepted as well as a stats object, but a single string is
    // neither and gives "n/a".
    EXPECT_EQ(symbols.transformedValue(QVariant(QStringLiteral("1"))), QStringLiteral("n/a"));
    EXPECT_EQ(symbols.transformedValue(statsWith({})), QString());

    const LWStudyCardToMiniSummaryTransformer cardSummary;
    // Forward and reverse ratings differ on purpose, so the checks below show which of the two
    // sets a summary was made from.
    const auto card = studyCard(QStringLiteral("q"), { 1, 2, 3, 1 }, std::nullopt, { 2 });
    card->setSequenceNumber(12);
    // Rating 3 is a bullet in this summary, not the dash of the symbols transformer above.
    EXPECT_EQ(cardSummary.transformedValue(card.get()), QStringLiteral("Past ratings: ✓✗•✓"));
    const LWReversedStudyCard reversed(card);
    // The reversed card shows the cross of the reverse rating 2, and names its source card by the
    // sequence number set above.
    EXPECT_EQ(cardSummary.transformedValue(&reversed),
        QStringLiteral("Past ratings: ✗\n\n(Flipped question & answer of #12)"));
    // The temporary card lives until the end of the full expression, so the raw pointer stays
    // valid during the call.
    EXPECT_EQ(cardSummary.transformedValue(studyCard(QStringLiteral("new")).get()), QStringLiteral("Not yet studied."));
    EXPECT_EQ(cardSummary.transformedValue(nullptr), QString());
}

TEST(LWStatisticsTexts, SummaryWordsAndCounts)
{
    const LWStudyStatsToSummaryTransformer summary;
    // The wording depends on the number of ratings as well as their values: a single 3 is
    // "Difficult", but two of them are "Somewhat difficult".
    struct Case {
        QList<qint64> ratings;
        const char* expected;
    } cases[] = {
        { {}, "Not yet studied." },
        { { 1 }, "Easy card, studied once." },
        { { 2, 2 }, "Very difficult card, studied twice." },
        { { 1, 1, 1 }, "Easy card, studied 3 times." },
        { { 3 }, "Difficult card, studied once." },
        { { 3, 3 }, "Somewhat difficult card, studied twice." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(summary.transformedValue(statsWith(c.ratings)), QString::fromUtf8(c.expected)) << c.expected;
    // A lone unknown rating gives no text, unlike an empty list, which reads "Not yet studied."
    EXPECT_FALSE(summary.transformedValue(statsWith({ 9 })).has_value());

    const LWAverageConfidenceLevelToSummaryTransformer average;
    // The levels pin the wording of each band, not its exact edges: 60 and 50 differ, so an edge
    // lies somewhere between them.
    const std::pair<double, const char*> levels[] = { { 95, "Easy card" }, { 85, "Somewhat challenging card" },
        { 60, "Challenging card" }, { 50, "Somewhat difficult card" }, { 30, "Difficult card" },
        { 10, "Very difficult card" }, { -1, "Not yet studied." } };
    for (const auto& [level, expected] : levels)
        EXPECT_EQ(average.transformedValue(level), QString::fromUtf8(expected)) << level;
}

TEST(LWStatisticsTexts, TimeAgoByCalendarDays)
{
    const LWCTimeAgoDateFormatter formatter(juneClock());
    // Days are counted by date, not by hours: 23:00 to midnight is one hour but "yesterday", and
    // the 47 hours across the clock change are 2 days. At most two units are shown and the rest is
    // dropped: 1 March to 20 April is 1 month and 19 days, which reads "1 month, 2 weeks ago".
    struct Case {
        QDateTime date, reference;
        const char* expected;
        bool todayOrYesterday;
    } cases[] = {
        { at(2026, 6, 15, 1), at(2026, 6, 15, 23), "today", true },
        { at(2026, 6, 14, 23), at(2026, 6, 15, 0), "yesterday", true },
        { at(2026, 6, 12), at(2026, 6, 15), "3 days ago", false },
        { at(2026, 6, 6), at(2026, 6, 15), "1 week, 2 days ago", false },
        { at(2025, 1, 10), at(2026, 2, 25), "1 year, 1 month ago", false },
        { at(2026, 3, 1), at(2026, 4, 20), "1 month, 2 weeks ago", false },
        { at(2026, 1, 31), at(2026, 2, 28), "1 month ago", false },
        // Across the change to summer time (29 March).
        { at(2026, 3, 28, 0), at(2026, 3, 30, 0), "2 days ago", false },
        // A date after the reference day is today, never " ago".
        { at(2026, 6, 20), at(2026, 6, 15), "today", true },
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a true from an earlier case cannot carry over.
        bool flag = false;
        EXPECT_EQ(formatter.stringFromDate(c.date, c.reference, &flag), QString::fromUtf8(c.expected)) << c.expected;
        EXPECT_EQ(flag, c.todayOrYesterday) << c.expected;
    }
    EXPECT_FALSE(formatter.stringFromDate(std::nullopt, at(2026, 6, 15)).has_value());
}

TEST(LWStatisticsTexts, MiniSummaryAndRoughDistance)
{
    const LWStudyStatsToMiniSummaryTransformer mini(juneClock());
    // A null pointer gives no text, while stats without ratings give a sentence.
    EXPECT_EQ(mini.transformedValue(nullptr), std::nullopt);
    const LWStudyStats unstudied;
    EXPECT_EQ(mini.transformedValue(&unstudied), QStringLiteral("Not yet studied."));
    // The total is added for three ratings but not for one, as the next two cases show. The colon
    // after "Studied" comes with "today" and is missing before "1 week, 2 days ago".
    const LWStudyStats today = statsWith({ 1, 2, 1 }, at(2026, 6, 15, 8));
    EXPECT_EQ(mini.transformedValue(&today), QStringLiteral("Studied: today (3 times total)"));
    const LWStudyStats nineDays = statsWith({ 1 }, at(2026, 6, 6));
    EXPECT_EQ(mini.transformedValue(&nineDays), QStringLiteral("Studied 1 week, 2 days ago"));
    const LWStudyStats future = statsWith({ 1 }, at(2026, 7, 1));
    EXPECT_EQ(mini.transformedValue(&future), QStringLiteral("Studied: today"));

    const LWDateDistance distance(juneClock());
    const QDateTime reference = at(2026, 6, 15);
    // The pairs 5 and 6, and 374 and 375, pin exact edges. In between, the values round rather
    // than truncate: 12 days is 1.7 weeks and reads "2 weeks ago".
    const std::pair<int, const char*> days[]
        = { { 3, "3 days ago" }, { 5, "5 days ago" }, { 6, "About a week ago" }, { 8, "About a week ago" },
              { 12, "2 weeks ago" }, { 20, "3 weeks ago" }, { 25, "About a month ago" }, { 30, "About a month ago" },
              { 45, "2 months ago" }, { 100, "3 months ago" }, { 338, "About a year ago" }, { 350, "About a year ago" },
              { 374, "About a year ago" }, { 375, "More than a year ago" }, { 400, "More than a year ago" } };
    // Stepping back by addDays keeps the time at noon in Berlin, so a clock change on the way
    // cannot shift the day count.
    for (const auto& [count, expected] : days)
        EXPECT_EQ(distance.roughDistanceFromDate(reference.addDays(-count), reference), QString::fromUtf8(expected))
            << count;
    // These calls measure from the fixed clock, noon on 15 June. 23:00 the day before is only 13
    // hours back, yet it is "Yesterday".
    EXPECT_EQ(distance.roughDistanceFromNowForDate(at(2026, 6, 15, 2)), QStringLiteral("Today"));
    EXPECT_EQ(distance.roughDistanceFromNowForDate(at(2026, 6, 14, 23)), QStringLiteral("Yesterday"));
}

TEST(LWStatisticsTexts, NumberWording)
{
    const auto plural = LWPluralizeNumberValueTransformer::valueTransformerWithZeroFormat(
        QStringLiteral("none"), QStringLiteral("one"), QStringLiteral("%ld of them"));
    EXPECT_EQ(plural.transformedValue(0), QStringLiteral("none"));
    EXPECT_EQ(plural.transformedValue(1), QStringLiteral("one"));
    EXPECT_EQ(plural.transformedValue(7), QStringLiteral("7 of them"));
    // Only exactly 1 takes the singular form; negative numbers use the plural format and keep
    // their sign.
    EXPECT_EQ(plural.transformedValue(-2), QStringLiteral("-2 of them"));
    EXPECT_EQ(plural.transformedValue(std::nullopt), std::nullopt);

    const LWNumberOfCardsValueTransformer cards;
    // A numeric string is converted before counting, and an invalid QVariant counts as zero.
    const std::pair<QVariant, const char*> counts[] = { { 0, "no cards" }, { 1, "1 card" }, { 2, "2 cards" },
        { -1, "-1 cards" }, { QStringLiteral("12"), "12 cards" }, { QVariant(), "no cards" } };
    for (const auto& [value, expected] : counts)
        EXPECT_EQ(cards.transformedValue(value), QString::fromLatin1(expected)) << expected;

    const LWZeroAsBlankValueTransformer blank;
    EXPECT_EQ(blank.transformedValue(0), QVariant(QString()));
    // A fraction below one half is blanked like zero, but the text "0" is left alone because it is
    // not a number.
    EXPECT_EQ(blank.transformedValue(0.4), QVariant(QString()));
    EXPECT_EQ(blank.transformedValue(3), QVariant(3));
    EXPECT_EQ(blank.transformedValue(QStringLiteral("0")), QVariant(QStringLiteral("0")));
    EXPECT_FALSE(blank.transformedValue(QVariant()).isValid());

    const LWRoundedNumberTransformer rounded;
    // Halves round away from zero in both directions; rounding to even would give 2 and -2 here.
    EXPECT_EQ(rounded.transformedValue(2.5).toLongLong(), 3);
    EXPECT_EQ(rounded.transformedValue(-2.5).toLongLong(), -3);
    EXPECT_EQ(rounded.transformedValue(2.49).toLongLong(), 2);
    EXPECT_EQ(rounded.transformedValue(QStringLiteral("2.5")), QVariant(QStringLiteral("2.5")));

    const LWHexColorToRGBColorSpaceColorTransformer hex;
    // The leading # is optional. Text that cannot be read as a colour gives black, whereas a
    // missing value gives no colour.
    EXPECT_EQ(hex.transformedValue(QStringLiteral("1d66b1")), hex.transformedValue(QStringLiteral("#1d66b1")));
    EXPECT_EQ(hex.transformedValue(QStringLiteral("1d66b1")), QColor(0x1d, 0x66, 0xb1));
    EXPECT_EQ(hex.transformedValue(QStringLiteral("zz")), QColor(Qt::black));
    EXPECT_FALSE(hex.transformedValue(std::nullopt).has_value());
}
