/*
 * Turns text from a link or a service answer into values the import can use, or into nothing when
 * any part fails its check. The functions hold no state and need no order among themselves. An
 * index gives the image addresses, each address gives a file name that must pass the shared name
 * check, and the answer to an image request is judged by status and content. The upload answer
 * belongs to the other direction, where a deck is sent.
 */
#include "LWSharedDeckReplies.h"

#include "LWHTTPTransfer.h"
#include "LWImageContent.h"
#include "PMStringAdditions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

std::optional<QString> LWSharedDeckReplies::_parseSharedDeckIdentifier(const QString& link, const QString& sharingDomain)
{
    if (sharingDomain.isEmpty())
        return std::nullopt;
    const QRegularExpression pattern(QRegularExpression::escape(sharingDomain) + QStringLiteral("/.*/(\\w+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(link);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<LWSharedDeckIndex> LWSharedDeckReplies::indexFromReply(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue cards = object.value(QStringLiteral("cards"));
    const QJsonValue deckInfo = object.value(QStringLiteral("deckInfo"));
    const QJsonValue files = object.value(QStringLiteral("files"));
    if (!cards.isString() || !deckInfo.isString() || !files.isArray())
        return std::nullopt;
    const QJsonArray list = files.toArray();
    if (list.size() > kMaxFiles)
        return std::nullopt;
    LWSharedDeckIndex index { cards.toString(), deckInfo.toString(), {} };
    for (const QJsonValue& file : list) {
        // One entry that is no string discards the whole index; skipping it would import the deck
        // with an image missing unnoticed.
        if (!file.isString())
            return std::nullopt;
        index.fileAddresses.append(file.toString());
    }
    return index;
}

bool LWSharedDeckReplies::isSafeFileName(const QString& name)
{
    // The limit counts UTF-8 bytes, not characters: 128 letters of two bytes each make 256 and are
    // refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.toUtf8().size() > 255)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool LWSharedDeckReplies::isPictureAnswer(int status, const QByteArray& body)
{
    // The status is tested first, so the body of an error answer is not decoded at all.
    return status >= 200 && status <= 299 && LWImageContent::decodedImageFormat(body).has_value();
}

std::optional<QString> LWSharedDeckReplies::imageFileNameOfAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // The encoded path, cut at its last "/", then decoded: an encoded "/" stays inside the name and
    // makes it unsafe instead of choosing another folder.
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole path. A
    // path ending in a slash leaves an empty segment, which isSafeFileName refuses.
    const QString segment = encodedPath.mid(encodedPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = QUrl::fromPercentEncoding(segment.toUtf8());
    if (!isSafeFileName(name))
        return std::nullopt;
    return name;
}

std::optional<QString> LWSharedDeckReplies::shareLinkFromUploadAnswer(const QByteArray& body)
{
    const QString trimmed = pmStringByTrimming(QString::fromUtf8(body));
    if (!trimmed.toLower().startsWith(QLatin1String("http")))
        return std::nullopt;
    // The prefix alone would accept plain text such as "https failed", so the trimmed body must
    // also pass as a strictly parsed, fetchable URL.
    if (!LWHTTPTransfer::isFetchableURL(QUrl(trimmed, QUrl::StrictMode)))
        return std::nullopt;
    return trimmed;
}
