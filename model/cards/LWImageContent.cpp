/*
 * Identifies bitmap data by letting Qt's image reader inspect the bytes, and maps an accepted
 * format to its MIME type. Both detection calls refuse empty or oversized input, then share one
 * header check; the stricter one goes on to decode the pixels with the same reader.
 */
#include "LWImageContent.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QList>

namespace {

const QList<QByteArray>& acceptedFormats()
{
    static const QList<QByteArray> kAccepted { "png", "jpeg", "gif", "bmp", "tiff", "webp" };
    return kAccepted;
}

// Reads the header of `bytes` through `reader`; returns the format when it is accepted and the
// declared size is within the bounds.
std::optional<QString> checkedHeader(QImageReader& reader)
{
    // Makes the reader go by the content alone when it picks a format.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (!acceptedFormats().contains(format))
        return std::nullopt;
    // The size is known before any pixels are decoded. The product needs 64 bits: 50000 x 50000 is
    // 2,500,000,000, beyond a 32-bit int.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > LWImageContent::kMaxPixels)
        return std::nullopt;
    return QString::fromLatin1(format);
}

} // namespace

std::optional<QString> LWImageContent::headerImageFormat(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return checkedHeader(reader);
}

std::optional<QString> LWImageContent::decodedImageFormat(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const std::optional<QString> format = checkedHeader(reader);
    if (!format)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return format;
}

std::optional<QString> LWImageContent::mimeTypeForFormat(const QString& format)
{
    // The match is exact and case-sensitive: "png" gives "image/png", "PNG" gives nothing.
    if (!acceptedFormats().contains(format.toLatin1()))
        return std::nullopt;
    return QStringLiteral("image/") + format;
}
