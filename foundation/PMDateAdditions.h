#pragma once
// Additions to QDateTime for calendar-day questions. The user's calendar is the Gregorian calendar
// in the local time zone (TZ); dates given in another zone are compared by their local day.
// Pure functions of their arguments, the clock and the time zone; any thread.
//
// QDateTime keeps milliseconds: two instants less than a millisecond apart are equal here.

#include <QDateTime>
#include <optional>

// True when `other` is missing or earlier than `date`; false for equal dates.
bool pmIsMoreRecentThan(const QDateTime& date, const std::optional<QDateTime>& other);

// The date plus the given numbers of months, then days, keeping the local time of day; a day past
// the end of the resulting month is clamped to its last day. Returned in local time.
QDateTime pmDateOffsetByMonths(const QDateTime& date, qint64 months, qint64 days);

// True when both dates fall on the same local calendar day.
bool pmIsOnSameDayAs(const QDateTime& date, const QDateTime& other);

// True when the date's local year is the current year.
bool pmIsThisYear(const QDateTime& date);

bool pmIsToday(const QDateTime& date);
bool pmWasYesterday(const QDateTime& date);

// Whole days from the start of the first date's local day to the start of the second's; negative
// when the second day comes first. A day shortened or lengthened by a daylight-saving change still
// counts as one.
qint64 pmDaysBetweenDate(const QDateTime& first, const QDateTime& second);
