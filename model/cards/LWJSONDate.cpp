/*
 * Writes dates as fixed-width text with a numeric UTC offset and reads that form back. Writing
 * converts to local time first, while reading keeps the offset found in the text, so a round trip
 * preserves the instant to the millisecond but not necessarily the zone.
 */
#include "LWJSONDate.h"

#include <QRegularExpression>

QString lwJSONRepresentation(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    const int offsetMinutes = local.offsetFromUtc() / 60;
    // The sign is printed separately, so hours and minutes come from the absolute value: -210
    // minutes gives "-0330".
    const int absoluteOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // QString::asprintf formats like the C locale, so digits stay ASCII for every user.
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d%02d", day.year(), day.month(), day.day(),
        time.hour(), time.minute(), time.second(), time.msec(), offsetMinutes < 0 ? '-' : '+', absoluteOffset / 60,
        absoluteOffset % 60);
}

std::optional<QDateTime> lwDateFromJSONRepresentation(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\A(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{3})([+-])(\d{2})(\d{2})\z)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate day(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), number(7));
    const int offsetHours = number(9);
    const int offsetMinutes = number(10);
    // The pattern checks digits, not ranges; this refuses February 30, hour 24 or an offset of
    // "+2400".
    if (!day.isValid() || !time.isValid() || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const int sign = match.capturedView(8) == QLatin1String("-") ? -1 : 1;
    // The sign covers hours and minutes together: "-0330" becomes -(10800 + 1800) = -12600
    // seconds.
    const QDateTime date(day, time, Qt::OffsetFromUTC, sign * (offsetHours * 3600 + offsetMinutes * 60));
    if (!date.isValid())
        return std::nullopt;
    return date;
}
