#pragma once
// The JSON date text that decks and package entries carry: "yyyy-MM-dd'T'HH:mm:ss.SSSZZZ" in the
// system's current time zone (TZ), for example 2015-03-04T21:05:09.250+0100: a four-digit year,
// 24-hour time with milliseconds and the zone offset as sign, hours and minutes without a colon.
// Numbers are written with the C locale whatever the user's locale.
//
// Pure functions of their arguments and the time zone; any thread.

#include <QDateTime>
#include <QString>
#include <optional>

// The date as JSON date text in the local time zone; an empty text for an invalid date.
QString lwJSONRepresentation(const QDateTime& date);

// The instant the text names, in local time; nothing when the text does not match the pattern
// exactly or names no valid date.
std::optional<QDateTime> lwDateFromJSONRepresentation(const QString& text);
