/*
 * Finds a picture for a file by trying the deck's own cover first and the thumbnail cache second.
 * Both sources turn away an empty path, anything that is not a file, an empty size and a ratio of
 * zero or less, and answer nothing instead of an error, so a caller can go on to the file type's
 * icon. Sizes come in as logical units, are converted to pixels for the work, and the ratio is set
 * on the result so that it displays at its logical size.
 */
#include "LWDeckThumbnailProvider.h"

#include "LWCoverDrawing.h"
#include "LWDocumentFileTags.h"
#include "LWZipBackedBinaryDocumentPersistence.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QUrl>
#include <cmath>

namespace {

// A cover is laid out on a card of 455 by 320.
constexpr double kCoverWidth = 455;
constexpr double kCoverHeight = 320;
constexpr int kRecentDeckIconWidth = 80;

// Each side is rounded on its own: 80 by 56 at a ratio of 1.3 is 104 by 72.8, which becomes 104 by
// 73.
QSize pixelSize(const QSize& size, qreal devicePixelRatio)
{
    return QSize(int(std::lround(size.width() * devicePixelRatio)), int(std::lround(size.height() * devicePixelRatio)));
}

} // namespace

QSize LWDeckThumbnailProvider::recentDeckIconSize()
{
    return QSize(kRecentDeckIconWidth, int(std::lround(kRecentDeckIconWidth * kCoverHeight / kCoverWidth)));
}

std::optional<QImage> LWDeckThumbnailProvider::thumbnailForFileAtPath(
    const QString& path, const QSize& size, qreal devicePixelRatio)
{
    if (std::optional<QImage> cover = deckCoverImageForFileAtPath(path, size, devicePixelRatio))
        return cover;
    return cachedThumbnailForFileAtPath(path, size, devicePixelRatio);
}

std::optional<QImage> LWDeckThumbnailProvider::deckCoverImageForFileAtPath(
    const QString& path, const QSize& size, qreal devicePixelRatio)
{
    if (path.isEmpty() || !QFileInfo(path).isFile() || size.isEmpty() || devicePixelRatio <= 0)
        return std::nullopt;
    // A storage object of our own reads only the metadata record (and, when the cover uses one, the
    // custom picture); it never unpacks the archive.
    LWZipBackedBinaryDocumentPersistence storage;
    const std::shared_ptr<LWDeck> deck = storage.readDeckMetadataFromURL(QUrl::fromLocalFile(path));
    if (!deck)
        return std::nullopt;
    // Custom pictures are fetched through a callback that refers to the local `storage`, so it
    // must stay open until the image has been drawn.
    const LWCoverDrawing drawing(deck->coverStyle(), deck->studyProgress(),
        [&storage](const QString& name) { return storage.dataForAttachmentWithName(name); });
    const QSize pixels = pixelSize(size, devicePixelRatio);
    std::optional<QImage> image = drawing.makeThumbnailImageOfSize(pixels.width());
    // Closing comes before the null check, so a failed drawing releases the storage too.
    storage.closeAndRemoveCachedFile();
    if (!image)
        return std::nullopt;
    // The drawing is asked for by width alone, so its height can exceed the limit by a rounding
    // step. For 80 by 56 at ratio 2 the limit is 160 by 112, while 160 × 320 / 455 = 112.5 rounds
    // to 113; such an image is squeezed to fit. A lower image is left alone, which
    // LWThumbnailCoverIconProducer relies on when it passes a square.
    if (image->height() > pixels.height())
        *image = image->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image->setDevicePixelRatio(devicePixelRatio);
    return image;
}

std::optional<QImage> LWDeckThumbnailProvider::cachedThumbnailForFileAtPath(
    const QString& path, const QSize& size, qreal devicePixelRatio)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || size.isEmpty() || devicePixelRatio <= 0)
        return std::nullopt;
    const QSize pixels = pixelSize(size, devicePixelRatio);
    const QByteArray mtime = QByteArray::number(file.lastModified().toSecsSinceEpoch());
    // The longer side in pixels decides which cache size is tried first; the other one remains as
    // fallback.
    const bool wantsLarge = std::max(pixels.width(), pixels.height()) > LWDocumentFileTags::kNormalThumbnailSize.pixels;
    const auto first = wantsLarge ? LWDocumentFileTags::kLargeThumbnailSize : LWDocumentFileTags::kNormalThumbnailSize;
    const auto second = wantsLarge ? LWDocumentFileTags::kNormalThumbnailSize : LWDocumentFileTags::kLargeThumbnailSize;
    for (const auto& cacheSize : { first, second }) {
        // The image's own texts, not QImageReader::text(), which cuts keys at their first colon.
        QImage image = QImageReader(LWDocumentFileTags::thumbnailPathForFileAtPath(path, cacheSize), "png").read();
        // A thumbnail of an earlier version of the file is stale, whatever it shows.
        if (image.isNull() || image.text(QStringLiteral("Thumb::MTime")).toLatin1() != mtime)
            continue;
        // A cached picture may have any shape, so its proportions are kept: 128 by 64 fitted into
        // 80 by 56 becomes 80 by 40.
        image = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(devicePixelRatio);
        return image;
    }
    return std::nullopt;
}

QIcon LWDeckThumbnailProvider::fileTypeIconForFileAtPath(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    // fromTheme() gives a null icon for a name the theme lacks, hence the steps from specific to
    // generic to Qt's plain file icon.
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}
