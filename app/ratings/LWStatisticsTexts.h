#pragma once
// The short texts, colours and numbers that views show for a card's study record: value
// transformers over study statistics, study cards, confidence levels and counts, and two helpers
// that word dates as "time ago". Qt has no bindings: views and item models call transformedValue()
// where a binding would have asked for it. None of them works in reverse.
//
// Texts come from the string tables "LWDeckView" and "LWCommonLocalizable", and the rough date
// distance from the default table "Localizable" (a key it lacks gives the empty text). Whatever
// depends on today asks an LWRatingsClock (now and time zone), so tests fix both.
//
// Rating codes: 1 right, 2 wrong, 3 unsure. Confidence levels run 0 ... 100 and are negative for an
// unstudied direction; the combined confidence-and-difficulty value runs -100 ... 100 (0: no
// ratings).
//
// Stateless apart from the options named; main thread (the string tables are thread-safe, so any
// thread works).

#include "LWRatingsClock.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class LWStudyCard;
class LWStudyStats;

// The confidence gradient: red "FF0000" at 0, amber "FFCC00" at 0.5, green "2db507" at 1, mixed
// linearly between neighbouring stops; locations outside 0 ... 1 take the end colours.
class LWConfidenceGradient {
public:
    static QColor colorAtLocation(double location);
};

class LWStudyStatsToProgressTransformer {
public:
    // A number's absolute value, less 100 when above 100; anything else comes back unchanged.
    QVariant transformedValue(const QVariant& value) const;
};

class LWStudyStatsToTemperatureTransformer {
public:
    // x * 50 / 100 + 50 for a number; anything else unchanged.
    QVariant transformedValue(const QVariant& value) const;
};

class LWStudyStatsToGradientColorTransformer {
public:
    // Nothing for 0 (no ratings); else the gradient at x / 100 * 0.5 + 0.5.
    std::optional<QColor> transformedValue(double combinedConfidenceAndDifficulty) const;
};

class LWConfidenceLevelToColorTransformer {
public:
    // Nothing for a negative (unstudied) level; else the gradient at x / 100.
    std::optional<QColor> transformedValue(double confidenceLevel) const;
};

class LWStudyStatsResultsToTextTransformer {
public:
    // Unsure ratings show as "•" instead of "‒".
    bool useBulletForUnsure = false;

    // One symbol per rating, oldest first, no separators: "✓" right, "✗" wrong, "‒" (or "•") unsure;
    // other codes add nothing.
    QString transformedValue(const LWStudyStats& stats) const;
    // The same over a list of rating numbers; any other input (missing too) gives "n/a".
    QString transformedValue(const QVariant& ratings) const;

private:
    QString symbolsFor(const QList<qint64>& ratings) const;
};

// "today", "yesterday" or "1 week, 2 days ago": the first date seen from the reference date, by
// calendar days of the clock's time zone. At most two parts, largest unit first. A first date after
// the reference date reads as today (a clock that ran ahead must not give " ago").
class LWCTimeAgoDateFormatter {
public:
    explicit LWCTimeAgoDateFormatter(LWRatingsClock clock = LWRatingsClock::system());

    // Nothing when either date is missing. Sets *isTodayOrYesterday to true for the today and
    // yesterday texts and leaves it untouched otherwise.
    std::optional<QString> stringFromDate(const std::optional<QDateTime>& date,
        const std::optional<QDateTime>& referenceDate, bool* isTodayOrYesterday = nullptr) const;

private:
    LWRatingsClock m_clock;
};

// Rough distances: "Today", "Yesterday", "3 days ago", "About a week ago", ... by the whole days
// between two instants (rounded), today and yesterday judged against now.
class LWDateDistance {
public:
    explicit LWDateDistance(LWRatingsClock clock = LWRatingsClock::system());

    QString roughDistanceFromDate(const QDateTime& date, const QDateTime& referenceDate) const;
    QString roughDistanceFromNowForDate(const QDateTime& date) const;

private:
    LWRatingsClock m_clock;
};

class LWStudyStatsToMiniSummaryTransformer {
public:
    explicit LWStudyStatsToMiniSummaryTransformer(LWRatingsClock clock = LWRatingsClock::system());

    // "Not yet studied." without a last-studied date; else "Studied: today" / "Studied 2 weeks ago",
    // with " (3 times total)" from two ratings on. Nothing for missing statistics.
    std::optional<QString> transformedValue(const LWStudyStats* stats) const;

private:
    LWRatingsClock m_clock;
    LWCTimeAgoDateFormatter m_timeAgoFormatter;
};

class LWStudyStatsToSummaryTransformer {
public:
    // "Easy card, studied twice." and the like; "Not yet studied." without ratings; nothing when the
    // newest rating has an unknown code.
    std::optional<QString> transformedValue(const LWStudyStats& stats) const;
};

class LWStudyCardToMiniSummaryTransformer {
public:
    LWStudyCardToMiniSummaryTransformer();

    // "Past ratings: ✓✗•" or "Not yet studied.", plus the flipped-card note for a reversed proxy;
    // the empty text for a missing card.
    QString transformedValue(const LWStudyCard* card) const;

private:
    LWStudyStatsResultsToTextTransformer m_statsTransformer;
};

class LWAverageConfidenceLevelToSummaryTransformer {
public:
    // "Not yet studied." below 0; else "<word> card" with a confidence word above 50 and a
    // difficulty word at 50 and below.
    QString transformedValue(double averageConfidenceLevel) const;
};

class LWPluralizeNumberValueTransformer {
public:
    static LWPluralizeNumberValueTransformer valueTransformerWithZeroFormat(
        const QString& zeroFormat, const QString& oneFormat, const QString& twoOrMoreFormat);

    QString zeroFormat;
    QString oneFormat;
    QString twoOrMoreFormat;

    // The format for 0, 1 or any other value; one holding "%ld" is filled with n. Nothing for a
    // missing value.
    std::optional<QString> transformedValue(const std::optional<qint64>& n) const;
};
