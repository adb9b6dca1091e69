/*
 * Turns the loosely typed JSON values of the cards page's callbacks into typed C++ values. The
 * small readers for text, booleans and integers accept only the exact JSON type, and the readers
 * for whole callbacks are built on the same checks, so one bad required argument makes the whole
 * result nothing. Two functions are more lenient: the logged message always yields some text, and
 * the image inventory skips entries it cannot use.
 */
#include "LWCardsPageCallbackArguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariant>
#include <cmath>

namespace {

// The JSON document of a text argument, or nothing when it is no text, too long, or no JSON.
std::optional<QJsonDocument> jsonDocument(const QJsonValue& value)
{
    const std::optional<QString> text = LWCardsPageCallbackArguments::text(value);
    // The length is checked before the conversion and the parse, so an overlong text costs
    // neither.
    if (!text || text->size() > LWCardsPageCallbackArguments::kMaxPageJsonLength)
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace

// An empty string is a valid value here and differs from nothing, which callers get for null,
// numbers and other types.
std::optional<QString> LWCardsPageCallbackArguments::text(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<bool> LWCardsPageCallbackArguments::boolean(const QJsonValue& value)
{
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

std::optional<qint64> LWCardsPageCallbackArguments::integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 3.0 passes as 3, while 3.5 gives nothing. The range test has to come before the cast, since
    // converting a double that qint64 cannot hold is undefined.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kMaxExactInteger)
        return std::nullopt;
    return qint64(number);
}

std::optional<qint64> LWCardsPageCallbackArguments::cardPrimaryKey(const QString& cardId)
{
    // "c12" gives 12 and "c-3" gives -3. The anchors \A and \z demand the whole text; a "$" would
    // also let a trailing line break through.
    static const QRegularExpression kCardIdPattern(QStringLiteral("\\Ac-?[0-9]{1,19}\\z"));
    if (!kCardIdPattern.match(cardId).hasMatch())
        return std::nullopt;
    // Nineteen digits can still exceed a qint64, as nineteen nines do, so the pattern alone is not
    // enough and the conversion's own result decides.
    bool isNumber = false;
    const qint64 primaryKey = cardId.mid(1).toLongLong(&isNumber);
    return isNumber ? std::optional<qint64>(primaryKey) : std::nullopt;
}

QString LWCardsPageCallbackArguments::loggedMessage(const QJsonValue& message)
{
    // Numbers and booleans are logged in their text form, but an object or array becomes empty
    // text. A cut message is one character longer than the limit because of the ellipsis.
    const QString text = message.isString() ? message.toString() : message.toVariant().toString();
    return text.size() > kMaxLoggedMessageLength ? text.left(kMaxLoggedMessageLength) + QStringLiteral("…") : text;
}

std::optional<LWCardsPageCallbackArguments::CardModification> LWCardsPageCallbackArguments::cardModification(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    // The card id is only checked to be text; its form is tested in cardPrimaryKey().
    if (!cardId.isString() || !html.isString() || !didRecordUndoAction.isBool())
        return std::nullopt;
    return CardModification { cardId.toString(), html.toString(), didRecordUndoAction.toBool() };
}

std::optional<LWCardsPageCallbackArguments::CardFocus> LWCardsPageCallbackArguments::cardFocus(
    const QJsonValue& cardId, const QJsonValue& isInBottomEditor)
{
    const std::optional<QString> identifier = text(cardId);
    const std::optional<bool> bottom = boolean(isInBottomEditor);
    if (!identifier || !bottom)
        return std::nullopt;
    return CardFocus { *identifier, *bottom };
}

std::optional<quint64> LWCardsPageCallbackArguments::textFormattingStyles(const QJsonValue& styles)
{
    const std::optional<qint64> mask = integer(styles);
    // Zero is a valid mask. A negative number must be refused before the cast, which would turn -1
    // into a mask with every bit set.
    if (!mask || *mask < 0)
        return std::nullopt;
    return quint64(*mask);
}

std::optional<LWCardsPageCallbackArguments::InvalidListReport> LWCardsPageCallbackArguments::invalidListReport(
    const QJsonValue& json)
{
    const std::optional<QJsonDocument> document = jsonDocument(json);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject report = document->object();
    // A missing key reads as an undefined value, which fails the type checks just as a wrong type
    // does. Further keys are ignored.
    const std::optional<qint64> sequence = integer(report.value(QLatin1String("sequence")));
    const std::optional<QString> top = text(report.value(QLatin1String("top")));
    if (!sequence || !top)
        return std::nullopt;
    return InvalidListReport { *sequence, *top };
}

std::optional<QStringList> LWCardsPageCallbackArguments::imageInventoryFileNames(const QJsonValue& json)
{
    const std::optional<QJsonDocument> document = jsonDocument(json);
    if (!document || !document->isArray())
        return std::nullopt;
    QStringList imageFileNames;
    // An entry that is no text reads as empty and is skipped, so the result can be shorter than
    // the array and positions need not match. Repeated names stay, and an empty array gives an
    // empty list, not nothing.
    for (const QJsonValue& source : document->array()) {
        if (const std::optional<QString> name = imageFileNameOfSource(source.toString()))
            imageFileNames << *name;
    }
    return imageFileNames;
}

std::optional<QString> LWCardsPageCallbackArguments::imageFileNameOfSource(const QString& source)
{
    // Taken as it is, so a "card-attachment" link and an "lwdocument" link of one image give one name.
    const qsizetype schemeEnd = source.indexOf(QLatin1Char(':'));
    // Without a colon, or with one at the very start, there is no scheme, so a relative path such
    // as "images/a.png" gives nothing.
    if (schemeEnd <= 0)
        return std::nullopt;
    const QString name = source.mid(schemeEnd + 1).section(QLatin1Char('/'), -1);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}
