#pragma once
// JSON as the deck stores of earlier versions wrote it: a strict reader (invalid UTF-8 or syntax
// fails), a lenient reader for card files (bad UTF-8 sequences and malformed "\u" escapes become
// U+FFFD, as the old reader's lenient mode did), the compact writer, and the integer reading of
// values that old files wrote as numbers or as numeric text.
//
// Bounds: a text larger than kLWLegacyMaximumJSONBytes is refused before it is parsed, and Qt's
// parser refuses nesting deeper than its own limit, so no file makes the readers allocate without
// bound. Pure functions; any thread.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The largest JSON file the legacy readers parse (a deck's card list of a few hundred thousand cards
// stays well below it).
inline constexpr qsizetype kLWLegacyMaximumJSONBytes = 256 * 1024 * 1024;
// The largest "deckinfo" of a first-version deck (the deck's JSON without its cards).
inline constexpr qint64 kLWLegacyMaximumDeckInfoBytes = 16 * 1024 * 1024;
// The most ratings kept per card and direction when old statistics are read: the most recent ones
// (nothing the study methods weigh goes back further; a real card never comes near).
inline constexpr qsizetype kLWLegacyMaximumRatingsPerCard = 10000;
// The largest attachment the upgrades copy into a new deck.
inline constexpr qint64 kLWLegacyMaximumAttachmentBytes = 512LL * 1024 * 1024;

// The document of valid JSON text; nothing (with the parser's reason) otherwise.
std::optional<QJsonDocument> lwStrictJSON(const QByteArray& data, QString* reason = nullptr);
// The same after repairing bad UTF-8 and malformed "\u" escapes.
std::optional<QJsonDocument> lwLenientJSON(const QByteArray& data, QString* reason = nullptr);
// The bytes that lwLenientJSON parses: the repaired text.
QByteArray lwRepairedJSONText(const QByteArray& data);

QByteArray lwCompactJSON(const QJsonObject& object);
QByteArray lwCompactJSON(const QJsonArray& array);

// An integer as old readers took it: numbers cut toward zero (saturated), texts by their leading
// integer (white space, sign, digits; 0 without digits); nothing for other kinds and missing values.
std::optional<qint64> lwLegacyInt(const QJsonValue& value);
