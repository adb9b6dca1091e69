/*
 * Turns a QDateTime into fixed-width JSON date text and back: writing moves the instant to local
 * time and adds the offset valid at that moment, while reading checks the shape by pattern, then
 * the field ranges, and rebuilds the instant from the text's own offset.
 */
#include "LWJSONDate.h"

#include <QLocale>
#include <QRegularExpression>

QString lwJSONRepresentation(const QDateTime& date)
{
    if (!date.isValid())
        return QString();
    const QDateTime local = date.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is split off so that division and remainder see a positive number: -12600 seconds
    // gives 12600, hence 3 hours and 30 minutes, written -0330.
    const int magnitude = offset < 0 ? -offset : offset;
    // Qt's patterns have no "+hhmm" zone form, so the offset is written by hand.
    return QLocale::c().toString(local, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
        + QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', magnitude / 3600, (magnitude % 3600) / 60);
}

std::optional<QDateTime> lwDateFromJSONRepresentation(const QString& text)
{
    // Anchored at both ends: "$" alone would let a trailing line end through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})\\.([0-9]{3})([+-])([0-9]{2})([0-9]{2})")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate day(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), number(7));
    const int offsetHours = number(9);
    const int offsetMinutes = number(10);
    // The pattern proves digits, not ranges: month 13 or hour 24 matches it and is refused here.
    if (!day.isValid() || !time.isValid() || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const int sign = match.capturedView(8) == QLatin1String("-") ? -1 : 1;
    const QDateTime date(day, time, Qt::OffsetFromUTC, sign * (offsetHours * 3600 + offsetMinutes * 60));
    if (!date.isValid())
        return std::nullopt;
    return date.toLocalTime();
}
