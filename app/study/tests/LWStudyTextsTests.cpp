/*
 * Checks how the study summaries' texts are built: placeholders filled from arguments, singular or
 * plural wording picked by a count, and durations put into words. Every test walks a table of
 * cases and streams the row's input into the failure message, so a failing row can be told from
 * its neighbours. The counted and duration functions get their string lookup passed in, so a test
 * can use the application's own table or a small lambda that answers only chosen keys.
 */
#include "LWStudyMethodEnvironment.h"
#include "LWStudyTexts.h"
#include "LWTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(LWStudyTexts, FormatsFillTheTablePlaceholders)
{
    struct Case {
        const char* format;
        QVariantList arguments;
        const char* expected;
    };
    // "%2$@" and "%1$ld" pick arguments by a position that starts at 1, so the text comes out
    // first. A known placeholder without an argument becomes empty, while an unknown one or a lone
    // percent sign is copied as it stands.
    const Case cases[] = {
        { "%ld cards in %@", { 3, QStringLiteral("1 minute") }, "3 cards in 1 minute" },
        { "%2$@ then %1$ld", { 7, QStringLiteral("x") }, "x then 7" },
        { "100%% of %d", { 4 }, "100% of 4" },
        { "missing %@ and %lld", {}, "missing  and " },
        { "unknown %q stays", { 1 }, "unknown %q stays" },
        { "trailing %", {}, "trailing %" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LWStudyFormat(QString::fromUtf8(c.format), c.arguments), QString::fromUtf8(c.expected)) << c.format;
}

// The summaries' counted texts from the application's own table: one of a thing reads singular, and
// the sentences that are sentences end with a full stop.
TEST(LWStudyTexts, CountedSummaryTextsAgreeWithTheirNumber)
{
    const LWStudyStringLookup table = LWStudyMethodEnvironment::standard().localizedString;
    struct Case {
        const char* key;
        qint64 count;
        QVariantList arguments;
        const char* expected;
    };
    // The count picks the wording and the arguments fill it, so a row gives its number twice. Zero
    // takes the plural.
    const Case cases[] = {
        { "StudySummaryMemIndividualCardSubtitleFormat", 1, { 1, QStringLiteral("5 seconds") }, "Seen 1 time, 5 seconds on average" },
        { "StudySummaryMemIndividualCardSubtitleFormat", 2, { 2, QStringLiteral("5 seconds") }, "Seen 2 times, 5 seconds on average" },
        { "StudySummaryMCSubtitleFormat", 11, { 11 }, "About 11 seconds per question." },
        { "StudySummaryMCSubtitleFormat", 1, { 1 }, "About 1 second per question." },
        { "StudySummaryMCTitleFormat", 1, { 1, QStringLiteral("1 minute") }, "1 question in 1 minute" },
        { "StudySummaryMCTitleFormat", 0, { 0, QStringLiteral("1 minute") }, "0 questions in 1 minute" },
        { "StudySummaryMemTitleFormat", 1, { 1, QStringLiteral("1 minute") }, "You studied 1 card in 1 minute" },
        { "StudySummaryMemSubtitle", 1, { 1 }, "That is 1 second per card on average." },
        { "StudySummaryMemSubtitle", 4, { 4 }, "That is 4 seconds per card on average." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LWStudyFormat(LWStudyCountedText(table, QString::fromLatin1(c.key), c.count), c.arguments),
            QString::fromUtf8(c.expected))
            << c.key << " " << c.count;
    // A table without the singular falls back to the key's own text.
    const LWStudyStringLookup only = [](const QString& key) { return key == "K" ? QStringLiteral("%ld things") : QString(); };
    // The format comes back with "%ld" still in it: choosing the wording fills nothing in.
    EXPECT_EQ(LWStudyCountedText(only, QStringLiteral("K"), 1), QStringLiteral("%ld things"));
}

TEST(LWStudyTexts, DurationsShowTheSmallerUnitAtLeastOnceOnlyWithoutTheLargerOne)
{
    // Empty answers stand for missing keys, which brings out the built-in English wording.
    const LWStudyStringLookup none = [](const QString&) { return QString(); };
    struct Case {
        double seconds;
        const char* session;
    };
    // Sessions round to the nearest minute: 89 seconds stay at 1 minute, 90 become 2, and 3630 are
    // 60.5 minutes, hence 61. A negative length counts by its size.
    const Case sessions[] = {
        { 0, "1 minute" },
        { 30, "1 minute" },
        { 89, "1 minute" },
        { 90, "2 minutes" },
        { 3600, "1 hour" },
        { 3630, "1 hour, 1 minute" },
        { 125 * 60, "2 hours, 5 minutes" },
        { -120, "2 minutes" },
    };
    for (const Case& c : sessions)
        EXPECT_EQ(LWStudySessionDurationText(none, c.seconds), QString::fromUtf8(c.session)) << c.seconds;
    struct CardCase {
        qint64 seconds;
        const char* text;
    };
    // Card times keep their seconds: 150 is 2 * 60 + 30. Zero is raised to 1 second, but 60 drops
    // its empty seconds part.
    const CardCase cards[] = { { 0, "1 second" }, { 1, "1 second" }, { 59, "59 seconds" }, { 60, "1 minute" },
        { 61, "1 minute, 1 second" }, { 150, "2 minutes, 30 seconds" } };
    for (const CardCase& c : cards)
        EXPECT_EQ(LWStudyCardDurationText(none, c.seconds), QString::fromUtf8(c.text)) << c.seconds;

    const LWStudyStringLookup table = [](const QString& key) {
        return key == QLatin1String("DurationMinutesFormat") ? QStringLiteral("%ld Minuten") : QString();
    };
    EXPECT_EQ(LWStudySessionDurationText(table, 300), QStringLiteral("5 Minuten"));
}

} // namespace
