/*
 * Turns counts and durations into display text, taking each format from the caller's lookup. The
 * two functions that take plain seconds split them into units and hand these to
 * LWStudyDurationText, which words each unit through unitText and LWStudyFormat. Nothing is kept
 * between calls.
 */
#include "LWStudyTexts.h"

#include <QStringList>
#include <cmath>

QString LWStudyFormat(const QString& format, const QVariantList& arguments)
{
    QString result;
    qsizetype next = 0;
    const qsizetype length = format.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = format.at(i);
        // A '%' at the very end has no character after it to read, so it is copied as text.
        if (c != QLatin1Char('%') || i + 1 >= length) {
            result.append(c);
            continue;
        }
        qsizetype j = i + 1;
        if (format.at(j) == QLatin1Char('%')) {
            result.append(QLatin1Char('%'));
            i = j;
            continue;
        }
        // An optional position "n$".
        std::optional<qsizetype> position;
        // Digits count as a position only when '$' follows; otherwise j stays on the first digit
        // and no placeholder matches.
        qsizetype k = j;
        while (k < length && format.at(k).isDigit())
            ++k;
        if (k > j && k < length && format.at(k) == QLatin1Char('$')) {
            // "%2$@" gives index 1; "%0$@" gives -1, which the range check below turns into empty
            // text.
            position = format.mid(j, k - j).toLongLong() - 1;
            j = k + 1;
        }
        bool isNumber = false;
        qsizetype end = j;
        if (format.mid(j, 1) == QLatin1String("@")) {
            end = j + 1;
        } else if (format.mid(j, 3) == QLatin1String("lld")) {
            isNumber = true;
            end = j + 3;
        } else if (format.mid(j, 2) == QLatin1String("ld")) {
            isNumber = true;
            end = j + 2;
        } else if (format.mid(j, 1) == QLatin1String("d")) {
            isNumber = true;
            end = j + 1;
        } else {
            // Only the '%' is copied and i stays put, so the characters after it pass through as
            // ordinary text: "%5d" comes out unchanged.
            result.append(c);
            continue;
        }
        // A positioned placeholder does not advance next: in "%2$@ %@" the second one takes
        // argument 0.
        const qsizetype index = position ? *position : next++;
        if (index >= 0 && index < arguments.size()) {
            const QVariant& argument = arguments.at(index);
            result += isNumber ? QString::number(argument.toLongLong()) : argument.toString();
        }
        // The loop's own ++i then lands just past the placeholder.
        i = end - 1;
    }
    return result;
}

namespace {

QString unitText(const LWStudyStringLookup& lookup, qint64 amount, const char* singularKey, const char* pluralKey,
    const char* singularEnglish, const char* pluralEnglish)
{
    const bool singular = amount == 1;
    // An empty lookup function is allowed here and leads to the English format, as a missing key
    // does.
    QString format = lookup ? lookup(QLatin1String(singular ? singularKey : pluralKey)) : QString();
    if (format.isEmpty())
        format = QLatin1String(singular ? singularEnglish : pluralEnglish);
    return LWStudyFormat(format, { amount });
}

} // namespace

QString LWStudyCountedText(const LWStudyStringLookup& lookup, const QString& key, qint64 count)
{
    if (count == 1) {
        const QString singular = lookup(key + QStringLiteral("Singular"));
        if (!singular.isEmpty())
            return singular;
    }
    return lookup(key);
}

QString LWStudyDurationText(const LWStudyStringLookup& lookup, std::optional<qint64> hours,
    std::optional<qint64> minutes, std::optional<qint64> seconds)
{
    QStringList parts;
    if (hours)
        parts << unitText(lookup, *hours, "DurationHourFormat", "DurationHoursFormat", "%ld hour", "%ld hours");
    if (minutes)
        parts << unitText(
            lookup, *minutes, "DurationMinuteFormat", "DurationMinutesFormat", "%ld minute", "%ld minutes");
    if (seconds)
        parts << unitText(
            lookup, *seconds, "DurationSecondFormat", "DurationSecondsFormat", "%ld second", "%ld seconds");
    return parts.join(QStringLiteral(", "));
}

QString LWStudySessionDurationText(const LWStudyStringLookup& lookup, double seconds)
{
    // NaN and infinities count as 0 and a negative length as its absolute value; the cap keeps the
    // conversion to qint64 in range.
    const double bounded = std::isfinite(seconds) ? std::min(std::fabs(seconds), 1e12) : 0.0;
    const auto minutes = static_cast<qint64>(std::round(bounded / 60.0));
    const qint64 hours = minutes / 60;
    // 7290 seconds are 121.5 minutes, rounded to 122: 2 hours and a rest of 2 minutes.
    const qint64 rest = minutes - 60 * hours;
    if (hours > 0)
        return LWStudyDurationText(lookup, hours, rest > 0 ? std::optional<qint64>(rest) : std::nullopt, {});
    // Under 30 seconds the minutes round to 0, which is shown as 1 minute.
    return LWStudyDurationText(lookup, {}, std::max<qint64>(1, rest), {});
}

QString LWStudyCardDurationText(const LWStudyStringLookup& lookup, qint64 seconds)
{
    // 125 seconds give 2 minutes and a rest of 5; a negative time gives no minutes and ends as 1
    // second.
    const qint64 wholeMinutes = seconds >= 0 ? seconds / 60 : 0;
    const qint64 rest = seconds - 60 * wholeMinutes;
    if (wholeMinutes > 0)
        return LWStudyDurationText(lookup, {}, wholeMinutes, rest > 0 ? std::optional<qint64>(rest) : std::nullopt);
    return LWStudyDurationText(lookup, {}, {}, std::max<qint64>(1, rest));
}
