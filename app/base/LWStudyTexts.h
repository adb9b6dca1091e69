#pragma once
// LWStudyTexts: the texts the study methods build from the default string table: formats with the
// table's placeholders, and durations in full units ("2 hours, 5 minutes", "1 minute").
//
// Pure functions over a lookup (key -> text, empty when missing). Any thread.

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

using LWStudyStringLookup = std::function<QString(const QString& key)>;

// Fills a table format: "%@" takes the next argument as text, "%ld", "%lld" and "%d" the next as a
// whole number, "%n$@" / "%n$ld" the n-th (1-based); "%%" is a percent sign. A placeholder without
// an argument becomes the empty text; other text stays as it is.
QString LWStudyFormat(const QString& format, const QVariantList& arguments);

// The table's text for a count: the key's "Singular" variant when the count is 1 and the table has
// one, else the key's own text.
QString LWStudyCountedText(const LWStudyStringLookup& lookup, const QString& key, qint64 count);

// A duration in full units, largest first, joined with ", ": each present amount with the table's
// singular ("DurationHourFormat", "DurationMinuteFormat", "DurationSecondFormat") or plural
// ("DurationHoursFormat", ...) format, English when the table lacks them.
QString LWStudyDurationText(const LWStudyStringLookup& lookup, std::optional<qint64> hours,
    std::optional<qint64> minutes, std::optional<qint64> seconds);

// A session length in seconds as hours and minutes: minutes rounded (halves away from zero); hours
// only when there is at least one; the minutes at least 1 only when no hours are shown (exactly 60
// minutes reads "1 hour").
QString LWStudySessionDurationText(const LWStudyStringLookup& lookup, double seconds);
// A time spent on a card in whole seconds as minutes and seconds, the same way (exactly 60 seconds
// reads "1 minute").
QString LWStudyCardDurationText(const LWStudyStringLookup& lookup, qint64 seconds);
