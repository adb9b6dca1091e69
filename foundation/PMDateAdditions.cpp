/*
 * Answers calendar-day questions by reducing instants to local dates through localDay and
 * comparing those, so 23:59 and 00:01 the next day are one day apart.
 */
#include "PMDateAdditions.h"

#include <algorithm>
#include <limits>

namespace {
QDate localDay(const QDateTime& date)
{
    return date.toLocalTime().date();
}
} // namespace

bool pmIsMoreRecentThan(const QDateTime& date, const std::optional<QDateTime>& other)
{
    return !other || *other < date;
}

QDateTime pmDateOffsetByMonths(const QDateTime& date, qint64 months, qint64 days)
{
    // QDateTime counts months in an int; a larger offset leaves every representable year anyway.
    const qint64 clampedMonths
        = std::clamp<qint64>(months, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Months go first: 31 January plus one month and one day is 28 February, then 1 March, in a
    // common year.
    return date.toLocalTime().addMonths(int(clampedMonths)).addDays(days);
}

bool pmIsOnSameDayAs(const QDateTime& date, const QDateTime& other)
{
    return localDay(date) == localDay(other);
}

bool pmIsThisYear(const QDateTime& date)
{
    return localDay(date).year() == QDate::currentDate().year();
}

bool pmIsToday(const QDateTime& date)
{
    return pmIsOnSameDayAs(date, QDateTime::currentDateTime());
}

bool pmWasYesterday(const QDateTime& date)
{
    // Steps back one calendar day, not 24 hours, which at 00:30 after a 23-hour day would land two
    // days back.
    return pmIsOnSameDayAs(date, pmDateOffsetByMonths(QDateTime::currentDateTime(), 0, -1));
}

qint64 pmDaysBetweenDate(const QDateTime& first, const QDateTime& second)
{
    return localDay(first).daysTo(localDay(second));
}
