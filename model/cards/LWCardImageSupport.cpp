/*
 * Makes links and markup for card images and prepares the bytes of inserted ones. scaleImageData()
 * decodes the data once and then lets encodings compete by length through isShorter(), where
 * encodeImage() reports failure as an empty array that cannot win. On the link side,
 * htmlSnippetForImageWithName() writes an escaped link for storage, and
 * modifyResourceRequestIfLoadingCardImage() later exchanges such a link, using the path helpers to
 * cut out the file name. Whole pages go to LWCardPageHTMLFilter, which calls back into this class
 * for single links.
 */
#include "LWCardImageSupport.h"

#include "LWCardPageHTMLFilter.h"

#include "LWCMimeType.h"
#include "PMLogger.h"
#include "PMStringAdditions.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace {

// The Qt image format that writes a bitmap file type; empty for types Qt has no writer for.
QByteArray qtFormatForFileType(LWBitmapImageFileType type)
{
    switch (type) {
    case kLWBitmapImageFileTypeTIFF:
        return QByteArrayLiteral("tiff");
    case kLWBitmapImageFileTypeBMP:
        return QByteArrayLiteral("bmp");
    case kLWBitmapImageFileTypeGIF:
        return QByteArrayLiteral("gif");
    case kLWBitmapImageFileTypeJPEG:
        return QByteArrayLiteral("jpeg");
    case kLWBitmapImageFileTypePNG:
        return QByteArrayLiteral("png");
    case kLWBitmapImageFileTypeJPEG2000:
        return QByteArrayLiteral("jp2");
    default:
        return {};
    }
}

// The encoded image; empty when the format cannot be written. A quality of -1 keeps the writer's
// default.
QByteArray encodeImage(const QImage& image, const QByteArray& format, int quality = -1)
{
    // qtFormatForFileType() answers an empty format for types it has no writer for, so the failure
    // is reported before a writer is set up.
    if (format.isEmpty())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // A failing write() may already have put bytes into the buffer; they are dropped so that
    // callers never see a truncated image.
    if (!writer.write(image))
        return {};
    return bytes;
}

QByteArray encodeJpeg(const QImage& image)
{
    // 100 is the top of Qt's quality range. It costs bytes, which is why callers compare the
    // result with isShorter() before using it.
    return encodeImage(image, QByteArrayLiteral("jpeg"), 100);
}

// Whether some pixel is not fully opaque. JPEG has no alpha, so such images must not become JPEG.
bool usesTransparency(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    // In ARGB32 every pixel is one 32-bit QRgb, whatever the source format was (indexed,
    // premultiplied, 16-bit), and the cast of the scan lines below depends on that.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // An alpha channel alone is not enough: an image whose alpha values are all 255 counts
            // as opaque, while a single pixel with 254 makes it transparent.
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

// Whether `candidate` should replace `current`: an empty encoding is a failed one and counts as
// infinitely long, so it never wins and always loses.
bool isShorter(const QByteArray& candidate, const QByteArray& current)
{
    // Equal lengths keep `current`, so a conversion has to save at least one byte.
    return !candidate.isEmpty() && (current.isEmpty() || candidate.size() < current.size());
}

} // namespace

std::optional<QString> LWCardImageSupport::cardAttachmentURLForFileName(const std::optional<QString>& fileName)
{
    if (!fileName)
        return std::nullopt;
    return kLWCardAttachmentProtocolScheme + QStringLiteral("://") + *fileName;
}

QSizeF LWCardImageSupport::htmlImgActualSizeForNativeSize(const QSizeF& nativeSize, double maxWidth)
{
    const double width = std::round(std::min(nativeSize.width(), maxWidth));
    // The factor uses the unrounded widths, so rounding the width does not distort the height:
    // 1000 x 333 with a maximum of 300 gives 99.9, rounded to 100.
    const double height = nativeSize.width() > maxWidth
        ? std::round(nativeSize.height() * maxWidth / nativeSize.width())
        : std::round(nativeSize.height());
    return QSizeF(width, height);
}

QString LWCardImageSupport::htmlSnippetForImageWithName(
    const QString& fileName, const QSizeF& nativeSize, double maxWidth)
{
    QString html = QStringLiteral("<img ");
    if (nativeSize.width() > 0 && nativeSize.height() > 0) {
        const QSizeF size = htmlImgActualSizeForNativeSize(nativeSize, maxWidth);
        html += QString::asprintf(
            "width=\"%.0f\" height=\"%.0f\" data-lw-native-width=\"%.0f\" data-lw-native-height=\"%.0f\" ",
            size.width(), size.height(), nativeSize.width(), nativeSize.height());
    }
    // The optional can be dereferenced unchecked because a QString argument always yields a link.
    html += QStringLiteral("src=\"") + pmStringByEscapingHTML(*cardAttachmentURLForFileName(fileName))
        + QStringLiteral("\">");
    return html;
}

std::optional<QByteArray> LWCardImageSupport::scaleImageData(
    const QByteArray& data, qint64 maxWidth, LWBitmapImageFileType dataType, bool* didConvertToJpeg, QSize* scaledSize)
{
    const QImage image = QImage::fromData(data);
    if (image.isNull()) {
        PMLOG_WARN(QStringLiteral("Error loading image from data: %1 bytes.").arg(data.size()));
        return std::nullopt;
    }
    const bool keepsAlpha = usesTransparency(image);

    // Only the width is limited, and images are never enlarged: 300 x 9000 with a maximum of 600
    // takes this branch and keeps its size.
    if (image.width() <= maxWidth) {
        if (scaledSize)
            *scaledSize = image.size();
        if (dataType != kLWBitmapImageFileTypeJPEG && !keepsAlpha) {
            const QByteArray jpeg = encodeJpeg(image);
            if (isShorter(jpeg, data)) {
                if (didConvertToJpeg)
                    *didConvertToJpeg = true;
                return jpeg;
            }
        }
        // The original bytes are returned as they came, not encoded again, so a narrow image loses
        // no quality here.
        return data;
    }

    // Computed in double to keep the fraction: 2000 x 1333 with a maximum of 600 gives 399.9,
    // rounded to 400. A very flat image such as 5000 x 3 gives 0.36, which rounds to 0; the lower
    // bound of 1 below prevents an image without rows.
    const double newHeight = double(maxWidth) * image.height() / image.width();
    // Qt has no Lanczos filter; its smooth (bilinear, area-averaging when shrinking) scaling stands in.
    const QImage scaled = image.scaled(
        int(maxWidth), std::max(1, int(std::lround(newHeight))), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaledSize)
        *scaledSize = scaled.size();

    // For JPEG data this encoding uses the writer's default quality, so it competes with the
    // quality 100 version made on the next line.
    const QByteArray typed = encodeImage(scaled, qtFormatForFileType(dataType));
    // The empty array stands for a failed encoding, so isShorter() turns JPEG down for images that
    // need their alpha.
    const QByteArray jpeg = keepsAlpha ? QByteArray() : encodeJpeg(scaled);
    if (isShorter(jpeg, typed)) {
        if (didConvertToJpeg)
            *didConvertToJpeg = true;
        return jpeg;
    }
    if (!typed.isEmpty())
        return typed;
    // A transparent GIF gets here, for example: Qt has no writer for its type and JPEG was ruled
    // out. PNG keeps the alpha and loses nothing.
    const QByteArray png = encodeImage(scaled, QByteArrayLiteral("png"));
    if (png.isEmpty()) {
        PMLOG_WARN(QStringLiteral("Could not encode the scaled image (%1 x %2 pixels).")
                       .arg(scaled.width())
                       .arg(scaled.height()));
        return std::nullopt;
    }
    return png;
}

LWBitmapImageFileType LWCardImageSupport::bitmapImageFileTypeForExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    if (lower == QLatin1String("tiff"))
        return kLWBitmapImageFileTypeTIFF;
    if (lower == QLatin1String("bmp"))
        return kLWBitmapImageFileTypeBMP;
    if (lower == QLatin1String("gif"))
        return kLWBitmapImageFileTypeGIF;
    if (lower == QLatin1String("jpeg") || lower == QLatin1String("jpg"))
        return kLWBitmapImageFileTypeJPEG;
    if (lower == QLatin1String("png"))
        return kLWBitmapImageFileTypePNG;
    if (lower == QLatin1String("jp2"))
        return kLWBitmapImageFileTypeJPEG2000;
    return kLWBitmapImageFileTypeUnknown;
}

QStringList LWCardImageSupport::supportedImageTypes()
{
    return { QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/jp2"),
        QStringLiteral("image/bmp"), QStringLiteral("image/gif"), QStringLiteral("image/tiff") };
}

bool LWCardImageSupport::isImageWithExtensionSupported(const std::optional<QString>& extension)
{
    if (!extension || extension->isEmpty())
        return false;
    // The lookup works on file names, so the extension is given a made-up base name: "tif" becomes
    // "image.tif".
    const std::optional<QString> mimeType = LWCMimeType::mimeTypeForFileName(QStringLiteral("image.") + *extension);
    if (!mimeType)
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForName(*mimeType);
    for (const QString& supported : supportedImageTypes()) {
        // inherits() is also true for the type itself, so one test covers exact matches and
        // derived types.
        if (type.inherits(supported))
            return true;
    }
    return false;
}

std::optional<QString> LWCardImageSupport::modifyResourceRequestIfLoadingCardImage(
    const QString& requestURL, const std::optional<QString>& transientDocumentIdentifier)
{
    const qsizetype colon = requestURL.indexOf(QLatin1Char(':'));
    if (colon < 0 || QStringView(requestURL).left(colon) != kLWCardAttachmentProtocolScheme)
        return requestURL;
    // Both stored link forms end up with the bare name: "//Pic.PNG" and "deck/Pic.PNG" each give
    // "Pic.PNG", which drops a deck identifier in front of it.
    const QString fileName = _lastPathComponent(requestURL.mid(colon + 1));
    // "card-attachment://" names no file: its specifier "//" has the last component "/".
    if (!transientDocumentIdentifier || fileName.isEmpty() || fileName == QLatin1String("/"))
        return requestURL;
    const QString rewritten = kLWFlashcardsDocumentAttachmentURLScheme + QStringLiteral("://")
        + *transientDocumentIdentifier + QLatin1Char('/') + fileName;
    // The HTML rewriters treat the missing result as a reason to leave the link as it was.
    if (!QUrl(rewritten).isValid())
        return std::nullopt;
    return rewritten;
}

QString LWCardImageSupport::rewriteAttachmentLinksInHtml(
    const QString& html, const std::optional<QString>& transientIdentifier)
{
    return LWCardPageHTMLFilter::rewriteAttachmentLinks(html, transientIdentifier);
}

QString LWCardImageSupport::_lastPathComponent(QStringView path)
{
    // The view points into the caller's text, which may be a temporary, so the component is copied
    // before it is returned.
    const QStringView component = _lastPathComponentView(path);
    return component.isEmpty() ? QString() : component.toString();
}

QStringView LWCardImageSupport::_lastPathComponentView(QStringView path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    if (end == 0)
        return path.isEmpty() ? QStringView() : QStringView(u"/");
    // For "a/b/" `end` is 3 and `slash` is 1, which leaves one character, "b". Without a slash the
    // index is -1 and the component starts at 0.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QString LWCardImageSupport::_stringByDeletingLastPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    if (end == 0)
        return path.isEmpty() ? QString() : QStringLiteral("/");
    qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    if (slash < 0)
        return {};
    // Repeated separators go together: "a//b" gives "a", not "a/". If the run reaches the start,
    // as in "//b", the result is the root "/".
    while (slash > 0 && path.at(slash - 1) == QLatin1Char('/'))
        --slash;
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}
