/*
 * Checks an image source at two points: kindOfSource classifies the address before anything is
 * fetched, and acceptedImageExtension judges the fetched bytes by decoding them. Between the two,
 * decodeDataURL gets the bytes of a data URL without any transfer. The functions keep no state
 * between calls, and the type a data URL claims decides nothing here.
 */
#include "LWImageDownloadCheck.h"

#include "LWImageContent.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

LWImageDownloadCheck::SourceKind LWImageDownloadCheck::kindOfSource(
    const QString& urlText, const QString& temporaryFolder)
{
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid())
        return SourceKind::Refused;
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return SourceKind::Web;
    if (scheme == QLatin1String("data"))
        return SourceKind::Data;
    if (scheme != QLatin1String("file") || !url.isLocalFile() || temporaryFolder.isEmpty()
        || !QDir::isAbsolutePath(temporaryFolder))
        return SourceKind::Refused;
    // Compare real paths, so that neither ".." nor a link leads out of the folder.
    const QString folder = QFileInfo(temporaryFolder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing file is refused
    // below as well.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The added slash keeps out siblings that share the beginning: with the folder "/tmp/s1",
    // "/tmp/s10/a.png" does not match.
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/')))
        return SourceKind::Refused;
    return SourceKind::TemporaryFile;
}

std::optional<QByteArray> LWImageDownloadCheck::decodeDataURL(const QString& urlText, qint64 maxBytes)
{
    if (!urlText.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = urlText.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    // 5 is the length of "data:". In "data:image/png;base64,AAAA" the comma is at 21, so the
    // header is the 16 characters "image/png;base64".
    const QStringView header = QStringView(urlText).mid(5, comma - 5);
    const QStringView payload = QStringView(urlText).mid(comma + 1);
    // Both encodings yield at most one byte per character of the payload (base64: three per four).
    const bool isBase64 = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive);
    // Worked out before decoding, so an oversized payload costs no second buffer. Base64 is
    // rounded up to whole groups of four: 10 characters give 13 / 4 * 3 = 9 bytes. Blanks and
    // padding count too, so a payload very near the limit can be refused although its bytes would
    // fit.
    const qint64 bound = isBase64 ? (qint64(payload.size()) + 3) / 4 * 3 : qint64(payload.size());
    if (bound > maxBytes)
        return std::nullopt;
    if (isBase64) {
        // Blanks and line breaks inside the payload are common in pasted HTML; anything else must be base64.
        QByteArray text = payload.toLatin1();
        text.replace(' ', QByteArray()).replace('\n', QByteArray()).replace('\r', QByteArray()).replace('\t', QByteArray());
        auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return std::nullopt;
        return *result;
    }
    return QByteArray::fromPercentEncoding(payload.toUtf8());
}

std::optional<QString> LWImageDownloadCheck::claimedDataURLImageType(const QString& urlText)
{
    // The word must be followed directly by ";base64,", so "data:image/svg+xml;base64," claims
    // nothing: "+" is no word character.
    static const QRegularExpression kDataURLType(
        QStringLiteral("^data:image/(\\w+);base64,"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kDataURLType.match(urlText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> LWImageDownloadCheck::acceptedImageExtension(const QByteArray& bytes)
{
    const std::optional<QString> format = LWImageContent::decodedImageFormat(bytes);
    // Pasted pictures keep the types the editor has always taken.
    if (format && *format == QStringLiteral("webp"))
        return std::nullopt;
    return format;
}
