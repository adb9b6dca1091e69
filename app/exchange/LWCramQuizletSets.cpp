/*
 * Maps two card-set services onto one item form and builds card HTML from it. An address is first
 * given a service, whose pattern then yields the set identifier. The reply's shape is checked as a
 * whole before its items are read one by one into LWCardSetItem, so code after that step needs no
 * knowledge of the service's key names. Absent optionals stand for missing or unusable input
 * throughout, and no state is kept between calls.
 */
#include "LWCramQuizletSets.h"

#include "LWCardImageSupport.h"
#include "PMStringAdditions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSizeF>

namespace {

// The pattern must have a capturing group, since group 1 is what comes back.
std::optional<QString> firstCapture(const QRegularExpression& pattern, const QString& text)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// A missing key gives an undefined value, which is no string either, so it ends up absent like
// null. An empty text stays present.
std::optional<QString> textOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<QString> LWCramQuizletSets::_parseCramSetIdentifier(const QString& address)
{
    // "cells/biology-101-2451" gives "2451", as the match is tied to the end; with a slash or a
    // query after the number there is no match.
    static const QRegularExpression pattern(
        QStringLiteral("-(\\w+)$"), QRegularExpression::UseUnicodePropertiesOption);
    return firstCapture(pattern, address);
}

std::optional<QString> LWCramQuizletSets::_parseQuizletSetIdentifier(const QString& address, const QString& quizletDomain)
{
    // An empty domain would leave the bare pattern "/(\w+)/", which matches a segment of nearly
    // any address.
    if (quizletDomain.isEmpty())
        return std::nullopt;
    // The domain is matched as written: a dot in it is no wildcard.
    const QRegularExpression pattern(QRegularExpression::escape(quizletDomain) + QStringLiteral("/(\\w+)/"),
        QRegularExpression::UseUnicodePropertiesOption);
    // With the domain "example.com", "example.com/2451/cells/" gives "2451", while
    // "example.com/2451" gives nothing for want of the closing slash.
    return firstCapture(pattern, address);
}

LWCardSetService LWCramQuizletSets::serviceForAddress(const QString& address, LWCardSetService promptService,
    const QString& cramDomain, const QString& quizletDomain)
{
    // Cram is tested first, so an address holding both domains goes to Cram. An empty domain is
    // skipped, because a lone "/" would be found in almost every address.
    const QString lowered = address.toLower();
    if (!cramDomain.isEmpty() && lowered.contains(cramDomain.toLower() + QLatin1Char('/')))
        return LWCardSetService::Cram;
    if (!quizletDomain.isEmpty() && lowered.contains(quizletDomain.toLower() + QLatin1Char('/')))
        return LWCardSetService::Quizlet;
    return promptService;
}

std::optional<QJsonArray> LWCramQuizletSets::itemsOfReply(LWCardSetService service, const QByteArray& body)
{
    // Malformed UTF-8 becomes U+FFFD instead of failing the whole reply.
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8());
    QJsonValue items;
    if (service == LWCardSetService::Cram) {
        // Text that is no JSON leaves a null document, which fails this test and the one for
        // Quizlet.
        if (!document.isArray() || document.array().size() != 1 || !document.array().first().isObject())
            return std::nullopt;
        items = document.array().first().toObject().value(QStringLiteral("cards"));
    } else {
        if (!document.isObject())
            return std::nullopt;
        items = document.object().value(QStringLiteral("terms"));
    }
    // A missing key is refused here as no array, whereas an empty list passes and gives a set
    // without items.
    if (!items.isArray() || items.toArray().size() > kMaxItems)
        return std::nullopt;
    return items.toArray();
}

std::optional<LWCardSetItem> LWCramQuizletSets::itemFromValue(LWCardSetService service, const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    LWCardSetItem item;
    if (service == LWCardSetService::Cram) {
        item.front = textOf(object, QStringLiteral("front"));
        item.back = textOf(object, QStringLiteral("back"));
        item.hint = textOf(object, QStringLiteral("hint"));
        item.questionImageURL = textOf(object, QStringLiteral("image_front"));
        item.answerImageURL = textOf(object, QStringLiteral("image_url"));
        item.hintImageURL = textOf(object, QStringLiteral("image_hint"));
    } else {
        // Quizlet items leave the hint, the question image and the hint image absent.
        item.front = textOf(object, QStringLiteral("term"));
        item.back = textOf(object, QStringLiteral("definition"));
        const QJsonValue image = object.value(QStringLiteral("image"));
        if (image.isObject())
            item.answerImageURL = textOf(image.toObject(), QStringLiteral("url"));
    }
    return item;
}

std::optional<QString> LWCramQuizletSets::fixAndReplaceLineBreaksIn(
    const std::optional<QString>& text, const QString& replacement)
{
    if (!text)
        return std::nullopt;
    QString fixed = *text;
    // CR LF must go first: otherwise its CR and LF would each become a break. "a\r\nb\rc" with ",
    // " gives "a, b, c".
    fixed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    fixed.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    fixed.replace(QLatin1Char('\n'), replacement);
    return fixed;
}

QString LWCramQuizletSets::sideHTML(const std::optional<QString>& text, const QString& defaultText)
{
    // Escaping comes before the breaks are inserted, or the "<br/>" tags would be escaped too. The
    // default stands in for a missing text, not for an empty one.
    return *fixAndReplaceLineBreaksIn(pmStringByEscapingHTML(text.value_or(defaultText)), QStringLiteral("<br/>\n"));
}

std::optional<QString> LWCramQuizletSets::trimmedHint(const std::optional<QString>& hint)
{
    if (!hint)
        return std::nullopt;
    const QString trimmed = pmStringByTrimming(*hint);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString LWCramQuizletSets::frontWithHint(const QString& frontHTML, const QString& hintHTML)
{
    // Both arguments are filled in by one arg() call, so a "%2" inside the front text stays as it
    // is. They are inserted unescaped and must already be HTML.
    return QStringLiteral("<div>%1</div><div>Hint: %2</div>").arg(frontHTML, hintHTML);
}

QString LWCramQuizletSets::imageHTML(const QString& fileName, double width, double height)
{
    return QStringLiteral("<div style=\"text-align:center\">")
        + LWCardImageSupport::htmlSnippetForImageWithName(fileName, QSizeF(width, height), double(kImageMaxWidth))
        + QStringLiteral("</div>");
}
