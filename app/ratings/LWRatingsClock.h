#pragma once
// LWRatingsClock: "now" and the calendar's time zone for the progress texts and the groupings, so
// that a test can fix both. Calendar days are the Gregorian days of that time zone.
//
// A plain value; the function it holds is called on the thread that asks. The system clock reads
// the current time and the local time zone.

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <functional>

struct LWRatingsClock {
    std::function<QDateTime()> now;
    QTimeZone timeZone;

    // The current time in the system's local time zone.
    static LWRatingsClock system();
    // A fixed instant in the given zone.
    static LWRatingsClock fixed(const QDateTime& now, const QTimeZone& timeZone);

    QDateTime currentDate() const { return now ? now() : QDateTime::currentDateTime(); }
    // The calendar day of `date` in this clock's time zone.
    QDate dayOf(const QDateTime& date) const { return date.toTimeZone(timeZone).date(); }
    QDate today() const { return dayOf(currentDate()); }
    // Whole calendar days from the day of `first` to the day of `second` (negative when `second`
    // comes first); a day made shorter or longer by a daylight-saving change counts as one.
    qint64 daysBetween(const QDateTime& first, const QDateTime& second) const
    {
        return dayOf(first).daysTo(dayOf(second));
    }
};
