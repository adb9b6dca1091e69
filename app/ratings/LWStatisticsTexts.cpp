/*
 * Turns study figures and dates into the words, symbols and colours shown to the user. The wording
 * methods work in two steps: comparisons pick a string key, then the text looked up for it is
 * filled with the numbers, so the order of the comparisons decides the result. Both colour
 * transformers rescale their input to 0 ... 1 and read the same gradient. The card summary takes
 * its symbols from the results transformer, and the statistics mini summary takes its date wording
 * from the time-ago formatter.
 */
#include "LWStatisticsTexts.h"
#include "UserDefaults.h"

#include "LWLocalizedStrings.h"
#include "LWStudyCard.h"
#include "LWStudyStats.h"
#include "LWStudyTexts.h"
#include "LWValueTransformers.h"
#include "PMColorAdditions.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

QString deckText(const char* key)
{
    return LWDeckViewLocalizedString(QString::fromLatin1(key));
}

QString commonText(const char* key)
{
    return LWCommonLocalizedString(QString::fromLatin1(key));
}

// The default table, where a missing key gives the empty text rather than the key.
QString mainText(const char* key)
{
    const QString k = QString::fromLatin1(key);
    const QString text = LWLocalizationTools::localizedString(QStringLiteral("Localizable"), k);
    // A lookup that hands back the key itself counts as a miss, so an entry whose text equals its
    // key comes out empty as well.
    return text == k ? QString() : text;
}

QString format(const QString& format, const QVariantList& arguments)
{
    return LWStudyFormat(format, arguments);
}

// A count of exactly 1 reads as easy, whatever x is. Otherwise 80 and up is easy, 60 up to 80
// somewhat challenging and below 60 challenging, so n = 3 with x = 72 gives the middle word.
QString confidenceWord(qint64 n, double x)
{
    if (n == 1 || x >= 80)
        return deckText("CardConfidenceEasy");
    return deckText(x < 60 ? "CardConfidenceChallenging" : "CardConfidenceSomewhatChallending");
}

// Here a higher x means a harder card. Up to one rating takes the middle word without looking at
// x; from two on the bounds are 40 and 70, so 39 is somewhat difficult, 40 difficult and 70 very
// difficult.
QString difficultyWord(qint64 n, double x)
{
    if (n <= 1)
        return deckText("CardDifficultyDifficult");
    if (x < 40)
        return deckText("CardDifficultySomewhatDifficult");
    return deckText(x < 70 ? "CardDifficultyDifficult" : "CardDifficultVeryDifficult");
}

QString countText(qint64 n)
{
    switch (n) {
    case 0:
        return deckText("StudyCountNever");
    case 1:
        return deckText("StudyCountOnce");
    case 2:
        return deckText("StudyCountTwice");
    default:
        return format(deckText("StudyCountMoreThanTwoFormat"), { n });
    }
}

// All zeros stands for the same day; stringFromDate also uses it for a date after the reference
// day.
struct CalendarDistance {
    qint64 years = 0;
    qint64 months = 0;
    qint64 days = 0;
};

// Whole years, months and remaining days from `from` to `to` (from <= to), the way a Gregorian
// calendar counts them: whole months first (a month from 31 January ends on the last of February),
// then the days beyond them.
CalendarDistance calendarDistance(const QDate& from, const QDate& to)
{
    // Month numbers alone count a month as soon as it is entered, so the count can be one too
    // high, but not more. From 31 January to 1 March gives 2, yet two months on is 31 March, past
    // the end, so 1 remains. That one month ends on 28 February in a common year, which leaves 1
    // day.
    qint64 months = (qint64(to.year()) - from.year()) * 12 + (to.month() - from.month());
    if (months > 0 && from.addMonths(int(months)) > to)
        --months;
    CalendarDistance distance;
    distance.years = months / 12;
    distance.months = months % 12;
    distance.days = from.addMonths(int(months)).daysTo(to);
    return distance;
}

} // namespace

// --- Colours and numbers -------------------------------------------------------------------------

QColor LWConfidenceGradient::colorAtLocation(double location)
{
    // Built on the first call and kept. The parsed colours are dereferenced unchecked, so each
    // literal has to stay a string the parser accepts.
    static const QColor red = *pmColorWithRGBColorSpaceHexString(QStringLiteral("FF0000"));
    static const QColor amber = *pmColorWithRGBColorSpaceHexString(QStringLiteral("FFCC00"));
    static const QColor green = *pmColorWithRGBColorSpaceHexString(QStringLiteral("2db507"));
    // std::clamp passes NaN through, since its comparisons are false, so NaN is sent to the red
    // end first.
    const double x = std::isnan(location) ? 0.0 : std::clamp(location, 0.0, 1.0);
    const QColor& low = x <= 0.5 ? red : amber;
    const QColor& high = x <= 0.5 ? amber : green;
    // Position inside the chosen half, 0 at low and 1 at high: location 0.7 lies between amber and
    // green with t = 0.2 / 0.5 = 0.4. Exactly 0.5 falls in the lower half with t = 1, which is
    // pure amber.
    const double t = x <= 0.5 ? x / 0.5 : (x - 0.5) / 0.5;
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(mix(low.redF(), high.redF())), float(mix(low.greenF(), high.greenF())),
        float(mix(low.blueF(), high.blueF())));
}

QVariant LWStudyStatsToProgressTransformer::transformedValue(const QVariant& value) const
{
    if (!UserDefaults::isNumber(value))
        return value;
    // The sign goes first, so -130 becomes 130 and then 30, while 100 itself stays 100.
    double x = std::fabs(value.toDouble());
    if (x > 100)
        x -= 100;
    return x;
}

QVariant LWStudyStatsToTemperatureTransformer::transformedValue(const QVariant& value) const
{
    if (!UserDefaults::isNumber(value))
        return value;
    // Shifts -100 ... 100 onto 0 ... 100 with 0 in the middle: -40 gives -20 + 50 = 30. Nothing is
    // clamped.
    return value.toDouble() * 50.0 / 100.0 + 50.0;
}

std::optional<QColor> LWStudyStatsToGradientColorTransformer::transformedValue(double value) const
{
    // Left in, 0 would land on 0.5 and show as amber, as if there were ratings. The other values
    // run from red at -100 to green at 100; 40 gives 0.7.
    if (value == 0)
        return std::nullopt;
    return LWConfidenceGradient::colorAtLocation(value / 100.0 * 0.5 + 0.5);
}

std::optional<QColor> LWConfidenceLevelToColorTransformer::transformedValue(double level) const
{
    // Level 0 is a real level and gets red. Without the NaN test the gradient would show NaN as
    // red too.
    if (level < 0 || std::isnan(level))
        return std::nullopt;
    return LWConfidenceGradient::colorAtLocation(level / 100.0);
}

// --- Rating symbols ------------------------------------------------------------------------------

QString LWStudyStatsResultsToTextTransformer::symbolsFor(const QList<qint64>& ratings) const
{
    QString text;
    for (const qint64 rating : ratings) {
        if (rating == 1)
            text += QChar(0x2713);
        else if (rating == 2)
            text += QChar(0x2717);
        else if (rating == 3)
            text += useBulletForUnsure ? QChar(0x2022) : QChar(0x2012);
    }
    return text;
}

QString LWStudyStatsResultsToTextTransformer::transformedValue(const LWStudyStats& stats) const
{
    return symbolsFor(stats.pastResults());
}

QString LWStudyStatsResultsToTextTransformer::transformedValue(const QVariant& ratings) const
{
    if (ratings.typeId() != QMetaType::QVariantList)
        return QStringLiteral("n/a");
    QList<qint64> values;
    // An entry that isn't a number becomes 0, a code symbolsFor skips, so it drops out and the
    // other symbols still show.
    for (const QVariant& rating : ratings.toList())
        values << (UserDefaults::isNumber(rating) ? rating.toLongLong() : 0);
    return symbolsFor(values);
}

// --- Dates ---------------------------------------------------------------------------------------

LWCTimeAgoDateFormatter::LWCTimeAgoDateFormatter(LWRatingsClock clock)
    : m_clock(std::move(clock))
{
}

std::optional<QString> LWCTimeAgoDateFormatter::stringFromDate(
    const std::optional<QDateTime>& date, const std::optional<QDateTime>& referenceDate, bool* isTodayOrYesterday) const
{
    if (!date || !referenceDate || !date->isValid() || !referenceDate->isValid())
        return std::nullopt;
    // Both instants are reduced to calendar days before they are compared, so 23:00 to 01:00 the
    // next day reads as yesterday although only two hours passed.
    const QDate from = m_clock.dayOf(*date);
    const QDate to = m_clock.dayOf(*referenceDate);
    // A date after the reference day counts as that day.
    const CalendarDistance d = from > to ? CalendarDistance {} : calendarDistance(from, to);
    if (d.years == 0 && d.months == 0 && d.days <= 1) {
        // The flag is set but never cleared here, so a caller that reads it has to start it at
        // false.
        if (isTodayOrYesterday)
            *isTodayOrYesterday = true;
        return commonText(d.days == 0 ? "TimeAgoToday" : "TimeAgoYesterday");
    }
    // At least one part follows: with no years and no months, days is 2 or more at this point, so
    // the week or day step adds something.
    QStringList parts;
    // The calls below run from years down to days, so refusing a third part keeps the two largest
    // units: 1 year, 2 months and 10 days loses its week and its days.
    const auto add = [&parts](qint64 count, const char* one, const char* more) {
        if (parts.size() < 2)
            parts << format(commonText(count == 1 ? one : more), { count });
    };
    if (d.years > 0)
        add(d.years, "TimeAgoOneYearFormat", "TimeAgoMoreThanOneYearFormat");
    if (d.months > 0)
        add(d.months, "TimeAgoOneMonthFormat", "TimeAgoMoreThanOneMonthFormat");
    // Weeks are split out of the leftover days: 16 days give 2 weeks here and 16 % 7 = 2 days
    // below.
    if (d.days >= 7)
        add(d.days / 7, "TimeAgoOneWeekFormat", "TimeAgoMoreThanOneWeekFormat");
    if (d.days % 7 > 0)
        add(d.days % 7, "TimeAgoOneDayFormat", "TimeAgoMoreThanOneDayFormat");
    return format(commonText("TimeAgoBaseFormat"), { parts.join(QStringLiteral(", ")) });
}

LWDateDistance::LWDateDistance(LWRatingsClock clock)
    : m_clock(std::move(clock))
{
}

QString LWDateDistance::roughDistanceFromDate(const QDateTime& date, const QDateTime& referenceDate) const
{
    const double seconds = std::fabs(double(date.secsTo(referenceDate)));
    const qint64 d = qint64(std::llround(seconds / 86400.0));
    const QDate today = m_clock.today();
    const QDate day = m_clock.dayOf(date);
    // These two tests use calendar days and have to come before the bands on d, because rounded
    // days can't tell them apart: 23:00 yesterday to 01:00 today is 2 hours, so d is 0.
    if (day == today)
        return mainText("DateDistanceToday");
    if (day == today.addDays(-1))
        return mainText("DateDistanceYesterday");
    if (d <= 5)
        return format(mainText("DateDistanceTwoOrMoreDaysAgoFormat"), { d });
    if (d <= 11)
        return mainText("DateDistanceAboutAWeekAgo");
    // d is 12 ... 24 here, so the quotient rounds to 2 or 3: 12 / 7 = 1.71 gives 2 and 24 / 7 =
    // 3.43 gives 3.
    if (d <= 24)
        return format(mainText("DateDistanceTwoOrMoreWeeksAgoFormat"), { qint64(std::llround(d / 7.0)) });
    if (d <= 44)
        return mainText("DateDistanceAboutAMonthAgo");
    // 45 ... 337 days give 2 ... 11 months, so this plural format doesn't get a 1: 45 / 30 = 1.5
    // rounds up to 2, and 337 / 30 = 11.2 rounds to 11.
    if (d <= 337)
        return format(mainText("DateDistanceTwoOrMoreMonthsAgoFormat"), { qint64(std::llround(d / 30.0)) });
    if (d <= 374)
        return mainText("DateDistanceAboutAYearAgo");
    return mainText("DateDistanceMoreThanAYearAgo");
}

QString LWDateDistance::roughDistanceFromNowForDate(const QDateTime& date) const
{
    return roughDistanceFromDate(date, m_clock.currentDate());
}

// --- Summaries -----------------------------------------------------------------------------------

LWStudyStatsToMiniSummaryTransformer::LWStudyStatsToMiniSummaryTransformer(LWRatingsClock clock)
    : m_clock(clock)
    , m_timeAgoFormatter(clock)
{
}

std::optional<QString> LWStudyStatsToMiniSummaryTransformer::transformedValue(const LWStudyStats* stats) const
{
    if (!stats)
        return std::nullopt;
    if (!stats->lastStudied())
        return deckText("MiniSummaryNotYetStudied");
    bool isTodayOrYesterday = false;
    // The current time comes from the same clock the formatter was built with, so both use one
    // time zone and one idea of now.
    const QString ago
        = m_timeAgoFormatter.stringFromDate(stats->lastStudied(), m_clock.currentDate(), &isTodayOrYesterday)
              .value_or(QString());
    QString text = deckText("MiniSummaryLastStudiedPrefix");
    if (isTodayOrYesterday)
        text += QLatin1Char(':');
    text += QLatin1Char(' ') + ago;
    if (stats->numberOfRatings() >= 2)
        text += format(deckText("MiniSummaryXTimesTotalFormat"), { stats->numberOfRatings() });
    return text;
}

std::optional<QString> LWStudyStatsToSummaryTransformer::transformedValue(const LWStudyStats& stats) const
{
    const qint64 n = stats.numberOfRatings();
    if (stats.mostRecentResult() == 0)
        return deckText("StudyStatsNotyetstudied");
    // Tested before the unsure case, so a card whose newest result is 3 is still worded from its
    // own figures when this call gives 1 or 2.
    const qint64 rightOrWrong = stats.mostRecentRightOrWrongResult();
    if (rightOrWrong == 1) {
        return format(deckText("StudyStatsConfidenceStudyTimesFormat"),
            { confidenceWord(n, stats.relativeConfidence()), countText(n) });
    }
    if (rightOrWrong == 2) {
        return format(deckText("StudyStatsDifficultyStudyTimesFormat"),
            { difficultyWord(n, stats.relativeDifficulty()), countText(n) });
    }
    // No right or wrong result to go by, so a fixed difficulty of 30 stands in: one rating gives
    // the difficult wording, two or more the somewhat difficult one, as 30 is below 40.
    if (stats.mostRecentResult() == 3)
        return format(deckText("StudyStatsDifficultyStudyTimesFormat"), { difficultyWord(n, 30), countText(n) });
    return std::nullopt;
}

LWStudyCardToMiniSummaryTransformer::LWStudyCardToMiniSummaryTransformer()
{
    m_statsTransformer.useBulletForUnsure = true;
}

QString LWStudyCardToMiniSummaryTransformer::transformedValue(const LWStudyCard* card) const
{
    if (!card)
        return QString(QLatin1String(""));
    const std::shared_ptr<const LWStudyStats> stats = card->studyStats();
    QString text = stats->numberOfRatings() > 0
        ? deckText("CardSummaryPastRatings") + m_statsTransformer.transformedValue(*stats)
        : deckText("CardSummaryNotYetStudied");
    if (card->isReversed())
        text += format(deckText("CardSummaryReversedCardFormat"), { card->sequenceNumber() });
    return text;
}

// One scale runs through both families of words, with other bounds than confidenceWord and
// difficultyWord: 20 is very difficult, 50 still somewhat difficult, 51 challenging, 80 somewhat
// challenging and 90 easy.
QString LWAverageConfidenceLevelToSummaryTransformer::transformedValue(double x) const
{
    if (x < 0)
        return deckText("StudyStatsNotyetstudied");
    const char* word;
    if (x > 50)
        word = x < 80 ? "CardConfidenceChallenging"
            : x < 90  ? "CardConfidenceSomewhatChallending"
                      : "CardConfidenceEasy";
    else
        word = x > 40 ? "CardDifficultySomewhatDifficult"
            : x > 20  ? "CardDifficultyDifficult"
                      : "CardDifficultVeryDifficult";
    return format(deckText("AverageConfidenceLevelForCardFormat"), { deckText(word) });
}

LWPluralizeNumberValueTransformer LWPluralizeNumberValueTransformer::valueTransformerWithZeroFormat(
    const QString& zeroFormat, const QString& oneFormat, const QString& twoOrMoreFormat)
{
    return { zeroFormat, oneFormat, twoOrMoreFormat };
}

std::optional<QString> LWPluralizeNumberValueTransformer::transformedValue(const std::optional<qint64>& n) const
{
    if (!n)
        return std::nullopt;
    // Anything other than 1 and 0, negative numbers included, takes the two-or-more format.
    const QString& picked = *n == 1 ? oneFormat : *n == 0 ? zeroFormat : twoOrMoreFormat;
    if (picked.contains(QLatin1String("%ld")))
        return format(picked, { *n });
    return picked;
}
