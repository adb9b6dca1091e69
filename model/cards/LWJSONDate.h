#pragma once
// The date text of the JSON forms of cards and decks: "yyyy-MM-dd'T'HH:mm:ss.SSSZZZ", written in the
// local time zone with its offset as sign, hours and minutes without a colon, for example
// "2015-03-04T21:05:09.250+0100". Digits are ASCII whatever the user's locale.
//
// Pure functions of their arguments and the process's time zone (TZ); any thread.

#include <QDateTime>
#include <QString>
#include <optional>

// The date as text in the local time zone, to the millisecond. An invalid date gives the empty text.
QString lwJSONRepresentation(const QDateTime& date);

// The date that a text of exactly that pattern names (at its own offset), or nothing when the text does
// not match the pattern or names no real date or time.
std::optional<QDateTime> lwDateFromJSONRepresentation(const QString& text);
