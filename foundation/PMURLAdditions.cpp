/*
 * Answers questions about a URL from its text or from the file system. The file lookups share
 * existingFile, which turns a URL that is not a local file, or whose file does not exist, into an
 * empty optional.
 */
#include "PMURLAdditions.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace {
// The file behind a file URL that exists, or nothing.
std::optional<QFileInfo> existingFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return std::nullopt;
    return info;
}
} // namespace

std::optional<QDateTime> pmLastModifiedDate(const QUrl& url)
{
    const auto info = existingFile(url);
    if (!info)
        return std::nullopt;
    const QDateTime modified = info->lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

std::optional<QString> pmValueForQueryParameter(const QUrl& url, const QString& name)
{
    if (!url.hasQuery())
        return std::nullopt;
    // With "=" in the prefix, "id" does not match "idx=3", while "id=" gives an empty string and
    // not a missing value.
    const QString prefix = name + QLatin1Char('=');
    // Splitting the encoded form keeps a "%26" inside a value from acting as a separator.
    const QStringList pieces = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    for (const QString& piece : pieces)
        if (piece.startsWith(prefix))
            return piece.mid(prefix.size());
    return std::nullopt;
}

QNetworkRequest pmURLRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    // Qt sets no transfer time-out by default; a stalled transfer should end as it does elsewhere.
    request.setTransferTimeout();
    return request;
}

bool pmIsHidden(const QUrl& url)
{
    const auto info = existingFile(url);
    return info && info->isHidden();
}

bool pmIsVolume(const QUrl& url)
{
    const auto info = existingFile(url);
    if (!info)
        return false;
    const QStorageInfo storage(info->absoluteFilePath());
    // An ordinary item lies below its volume's root path, so only the root itself compares equal.
    return storage.isValid() && storage.rootPath() == info->canonicalFilePath();
}
