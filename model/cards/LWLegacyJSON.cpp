#include "LWLegacyJSON.h"

#include "TextNumbers.h"

#include <QStringDecoder>
#include <QVariant>
#include <cmath>
#include <limits>

// `reason` may be null, and it is written only on failure.
std::optional<QJsonDocument> lwStrictJSON(const QByteArray& data, QString* reason)
{
    if (data.size() > kLWLegacyMaximumJSONBytes) {
        if (reason)
            *reason = QStringLiteral("the JSON text is too large");
        return std::nullopt;
    }
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        if (reason)
            *reason = error.errorString();
        return std::nullopt;
    }
    return document;
}

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

QByteArray lwRepairedJSONText(const QByteArray& data)
{
    // Valid UTF-8 without a byte order mark (which decoding drops) and without any "\u" is its own
    // repair: most card files, each read once per card.
    const bool startsWithByteOrderMark = data.startsWith("\xEF\xBB\xBF");
    if (!startsWithByteOrderMark && !data.contains("\\u") && QByteArrayView(data).isValidUtf8())
        return data;
    // Decoding with replacement turns every bad sequence into U+FFFD; the escapes are then checked
    // on the valid text.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QByteArray text = QString(decoder(data)).toUtf8();
    QByteArray repaired;
    repaired.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\\' || i + 1 >= text.size()) {
            repaired.append(c);
            continue;
        }
        const char next = text.at(i + 1);
        // Both characters of any other escape are copied together. Otherwise the second backslash
        // of an escaped backslash followed by "u" would be taken for the start of a Unicode
        // escape.
        if (next != 'u') {
            repaired.append(c).append(next);
            ++i;
            continue;
        }
        // The four digits stand at i + 2 to i + 5, so i + 5 must still be inside the text.
        bool wellFormed = i + 5 < text.size();
        for (qsizetype k = 2; wellFormed && k < 6; ++k)
            wellFormed = isHexDigit(text.at(i + k));
        if (wellFormed) {
            const uint unit = text.mid(i + 2, 4).toUInt(nullptr, 16);
            // A lone surrogate escape would make Qt refuse the whole text.
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            bool paired = false;
            if (high && i + 11 < text.size() && text.at(i + 6) == '\\' && text.at(i + 7) == 'u') {
                bool hex = true;
                for (qsizetype k = 8; hex && k < 12; ++k)
                    hex = isHexDigit(text.at(i + k));
                const uint second = hex ? text.mid(i + 8, 4).toUInt(nullptr, 16) : 0;
                paired = hex && second >= 0xDC00 && second <= 0xDFFF;
            }
            if (high && paired) {
                repaired.append(text.mid(i, 12));
                i += 11;
                continue;
            }
            if (!high && !low) {
                repaired.append(text.mid(i, 6));
                i += 5;
                continue;
            }
            repaired.append("\\uFFFD");
            i += 5;
            continue;
        }
        repaired.append("\\uFFFD");
        ++i; // the 'u'; whatever followed is kept as text
    }
    return repaired;
}

std::optional<QJsonDocument> lwLenientJSON(const QByteArray& data, QString* reason)
{
    if (data.size() > kLWLegacyMaximumJSONBytes) {
        if (reason)
            *reason = QStringLiteral("the JSON text is too large");
        return std::nullopt;
    }
    return lwStrictJSON(lwRepairedJSONText(data), reason);
}

QByteArray lwCompactJSON(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray lwCompactJSON(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<qint64> lwLegacyInt(const QJsonValue& value)
{
    if (value.isString())
        return integerValueOfText(value.toString());
    if (!value.isDouble())
        return std::nullopt;
    // Integers are taken without passing through a double, which would round values beyond 2^53,
    // such as 9007199254740993.
    const QVariant exact = value.toVariant();
    if (exact.typeId() == QMetaType::LongLong)
        return exact.toLongLong();
    const double number = value.toDouble();
    if (std::isnan(number))
        return 0;
    // Converting a double outside the range of qint64 is undefined, so such values are clamped.
    // The bound is 2^63 itself, because the largest qint64, 2^63 - 1, has no exact double.
    if (number >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (number <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // Fractions are cut toward zero: 2.7 gives 2 and -2.7 gives -2.
    return qint64(number);
}
