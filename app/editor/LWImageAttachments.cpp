/*
 * Files and in-memory images take separate routes that meet in attachmentDetailsForImageData,
 * which scales the bytes, names them and stores them in the document. The names and sizes it
 * returns are what htmlSnippetForImages needs to show the pictures. A failing image is logged and
 * skipped, so a result list can be shorter than its input and the positions in the two need not
 * match.
 */
#include "LWImageAttachments.h"

#include "LWCUniqueId.h"
#include "LWCardImageSupport.h"
#include "LWFlashcardsDocument.h"
#include "PMLogger.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

std::optional<LWAttachedImageInfo> LWImageAttachments::attachmentDetailsForImageData(
    LWFlashcardsDocument& document, const QByteArray& data, const QString& extension)
{
    if (data.isEmpty())
        return std::nullopt;
    QByteArray stored = data;
    QString storedExtension = extension;
    QSize scaledSize;
    const LWBitmapImageFileType type = LWCardImageSupport::bitmapImageFileTypeForExtension(extension);
    // An unknown type is only logged, not refused: the bytes and the extension go on to be stored
    // exactly as they came.
    if (type == kLWBitmapImageFileTypeUnknown) {
        PMLOG_WARN(QStringLiteral("Unsupported image type (unknown extension): %1").arg(extension));
    } else {
        bool didConvertToJpeg = false;
        const std::optional<QByteArray> scaled = LWCardImageSupport::scaleImageData(
            data, kMaxStoredWidth, type, &didConvertToJpeg, &scaledSize);
        if (!scaled) {
            PMLOG_WARN(QStringLiteral("Could not copy dropped image with %1 bytes, extension: %2")
                           .arg(data.size())
                           .arg(extension));
            return std::nullopt;
        }
        stored = *scaled;
        // The name has to follow the bytes: TIFF data that came back re-encoded as JPEG is stored
        // under a name ending in ".jpg".
        if (didConvertToJpeg)
            storedExtension = QStringLiteral("jpg");
    }
    LWAttachedImageInfo info;
    // The source's own file name plays no part, so attaching the same picture twice makes two
    // attachments.
    info.imageFileName = LWCUniqueId::makeUniqueId() + QLatin1Char('.') + storedExtension;
    info.scaledSize = QSizeF(scaledSize);
    document.addNewAttachmentWithData(stored, info.imageFileName);
    PMLOG_DEBUG(QStringLiteral("Copied dropped image with %1 bytes as: %2").arg(data.size()).arg(info.imageFileName));
    return info;
}

std::optional<QByteArray> LWImageAttachments::readImageFile(const QString& path, QString* errorDescription)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorDescription)
            *errorDescription = file.errorString();
        return std::nullopt;
    }
    // Asked before reading, so that an oversized file is never loaded. The limit itself still
    // passes: 52428800 bytes are accepted, one more is refused.
    if (file.size() > kMaxImageFileBytes) {
        if (errorDescription)
            *errorDescription = QStringLiteral("The file is larger than %1 bytes").arg(kMaxImageFileBytes);
        return std::nullopt;
    }
    // Read at most one byte past the limit: a file that grows while it is read is still refused.
    QByteArray bytes = file.read(kMaxImageFileBytes + 1);
    // read() returns an empty array both for an empty file and for a failure, so error() must tell
    // them apart. An empty file is returned as empty bytes, which attachmentDetailsForImageData
    // then turns down.
    if (bytes.size() > kMaxImageFileBytes || file.error() != QFileDevice::NoError) {
        if (errorDescription)
            *errorDescription = file.error() != QFileDevice::NoError
                ? file.errorString()
                : QStringLiteral("The file is larger than %1 bytes").arg(kMaxImageFileBytes);
        return std::nullopt;
    }
    return bytes;
}

QList<LWAttachedImageInfo> LWImageAttachments::attachImageFiles(
    LWFlashcardsDocument& document, const QList<QUrl>& fileURLs)
{
    QList<LWAttachedImageInfo> details;
    for (const QUrl& url : fileURLs) {
        QString error;
        // A URL that is not a local file is never opened; its error text stays empty, and the log
        // below puts its own words there.
        const std::optional<QByteArray> bytes
            = url.isLocalFile() ? readImageFile(url.toLocalFile(), &error) : std::nullopt;
        if (!bytes) {
            PMLOG_WARN(QStringLiteral("Error reading dropped image file: %1 Error: %2")
                           .arg(url.toString(), url.isLocalFile() ? error : QStringLiteral("not a file")));
            continue;
        }
        // The type is judged by the last suffix of the path alone: "photo.final.png" is handled as
        // "png".
        const std::optional<LWAttachedImageInfo> info
            = attachmentDetailsForImageData(document, *bytes, QFileInfo(url.path()).suffix());
        if (!info) {
            PMLOG_WARN(QStringLiteral("No image attachment details for image url: %1.").arg(url.toString()));
            continue;
        }
        details.append(*info);
    }
    return details;
}

QList<LWAttachedImageInfo> LWImageAttachments::attachImages(LWFlashcardsDocument& document, const QList<QImage>& images)
{
    QList<LWAttachedImageInfo> details;
    for (const QImage& image : images) {
        QByteArray tiff;
        // The buffer writes straight into tiff, which is declared first so that it outlives the
        // buffer.
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        std::optional<LWAttachedImageInfo> info;
        // A null image and a failed encoding both leave info empty, so they share the log and skip
        // below with a failed attachment.
        if (!image.isNull() && writer.write(image))
            info = attachmentDetailsForImageData(document, tiff, QStringLiteral("tiff"));
        if (!info) {
            PMLOG_WARN(QStringLiteral("No image attachment details for image data."));
            continue;
        }
        details.append(*info);
    }
    return details;
}

QString LWImageAttachments::htmlSnippetForImages(const QList<LWAttachedImageInfo>& images)
{
    QString html;
    for (const LWAttachedImageInfo& image : images)
        html += LWCardImageSupport::htmlSnippetForImageWithName(image.imageFileName, image.scaledSize, kMaxDisplayWidth);
    return html;
}
