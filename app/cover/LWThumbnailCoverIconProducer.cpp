/*
 * Produces the pictures by sending a generated white deck through the same path as a real file.
 * The smallest cover is painted directly with a deck view and needs no document. For the icon set
 * a deck is saved first and then read back from disk once per size, so the save must have finished
 * before the first icon is drawn. If it fails, the export ends with the small cover alone.
 */
#include "LWThumbnailCoverIconProducer.h"

#include "LWCoverStyle.h"
#include "LWDeck.h"
#include "LWDeckThumbnailProvider.h"
#include "LWFlashcardsDocument.h"
#include "LWStyledDeckView.h"
#include "PMColorAdditions.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QPainter>

namespace {

const QString kWhite = QStringLiteral("#FFFFFF");

} // namespace

LWThumbnailCoverIconProducer& LWThumbnailCoverIconProducer::sharedInstance()
{
    static LWThumbnailCoverIconProducer producer;
    return producer;
}

const QList<std::pair<QString, int>>& LWThumbnailCoverIconProducer::iconSetEntries()
{
    // An "@2x" entry has twice the pixels its name says, so two names can share a size: "16x16@2x"
    // and "32x32" are both 32 pixels, yet each gets its own file.
    static const QList<std::pair<QString, int>> entries {
        { QStringLiteral("16x16"), 16 },
        { QStringLiteral("16x16@2x"), 32 },
        { QStringLiteral("32x32"), 32 },
        { QStringLiteral("32x32@2x"), 64 },
        { QStringLiteral("128x128"), 128 },
        { QStringLiteral("128x128@2x"), 256 },
        { QStringLiteral("256x256"), 256 },
        { QStringLiteral("256x256@2x"), 512 },
        { QStringLiteral("512x512"), 512 },
        { QStringLiteral("512x512@2x"), 1024 },
    };
    return entries;
}

void LWThumbnailCoverIconProducer::exportThumbnailCoverImages(QWidget* parent)
{
    const QString folder = QFileDialog::getExistingDirectory(parent);
    // The dialog answers an empty string when cancelled. It must not get through, because QDir
    // takes an empty path as the working directory.
    if (!folder.isEmpty())
        _exportThumbnailsTo(folder);
}

QStringList LWThumbnailCoverIconProducer::_exportThumbnailsTo(const QString& folderPath)
{
    const QDir folder(folderPath);
    QStringList written;
    const QString small = folder.filePath(QStringLiteral("our16x16.png"));
    _make16x16Image().save(small, "PNG");
    written << small;

    const std::optional<QString> document = _makeDocumentIn(folderPath);
    if (!document)
        return written;
    for (const auto& [name, pixels] : iconSetEntries()) {
        if (const std::optional<QImage> image = _makePreviewImageForFileAtURL(*document, pixels)) {
            const QString path = folder.filePath(QStringLiteral("icon_%1.png").arg(name));
            image->save(path, "PNG");
            written << path;
        }
    }
    return written;
}

QImage LWThumbnailCoverIconProducer::_make16x16Image() const
{
    // 16 by 11 is the shape of a 455 by 320 cover in whole pixels, as 16 × 320 / 455 = 11.25. The
    // view's rectangle and the image below must keep the same size, or the cover would be clipped
    // or leave a gap.
    LWStyledDeckView view(QRectF(0, 0, 16, 11));
    view.setNumberOfBackgroundCards(0);
    view.setUseThumbnailStyle(true);
    view.setStartColor(pmColorWithHexString(QStringLiteral("FFFFFF")));
    view.setEndColor(pmColorWithHexString(QStringLiteral("EEEEEE")));
    view.setIcon(LWCoverStyle::templateImageNamed(
        LWCoverStyle::fileNameForIconName(LWCoverStyle::welcomeDeckCoverIconName()), LWCoverStyle::kIconPixelSize));
    QImage image(16, 11, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before painting; what the view
    // leaves uncovered stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    view.drawRect(painter);
    painter.end();
    return image;
}

std::optional<QString> LWThumbnailCoverIconProducer::_makeDocumentIn(const QString& folderPath)
{
    auto style = LWCoverStyle::defaultStyle();
    style->setIconName(LWCoverStyle::welcomeDeckCoverIconName());
    // Written with "#": the cover drawing shows only checked colours.
    style->setStartHexColor(kWhite);
    // Equal start and end colours turn the cover's gradient into plain white.
    style->setEndHexColor(kWhite);
    auto deck = std::make_shared<LWDeck>();
    deck->setCoverStyle(style);
    LWFlashcardsDocument document;
    if (!document.initWithLegacyDeck(deck))
        return std::nullopt;
    const QString path = QDir(folderPath)
                             .filePath(QStringLiteral("generated_document.")
                                 + LWFlashcardsDocument::flashcardsDocumentFileExtension());
    bool saved = false;
    // The save may report back before saveToURL() returns or later from the event loop. `done`
    // covers the first case: quit() has no effect on a loop that is not yet running, so entering
    // exec() afterwards would wait for a call that has already come.
    bool done = false;
    QEventLoop loop;
    document.saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&](const std::optional<Error>& error) {
        saved = !error;
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    // The document is closed only after the save has reported, whether it succeeded or not.
    document.close();
    return saved ? std::optional<QString>(path) : std::nullopt;
}

std::optional<QImage> LWThumbnailCoverIconProducer::_makePreviewImageForFileAtURL(
    const QString& path, int imageSize) const
{
    // The ratio is 1.0 because the sizes are already real pixels; a ratio of 2 would double the
    // "@2x" entries again.
    const std::optional<QImage> cover
        = LWDeckThumbnailProvider::deckCoverImageForFileAtPath(path, QSize(imageSize, imageSize), 1.0);
    if (!cover || imageSize <= 0)
        return std::nullopt;
    QImage square(imageSize, imageSize, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    // The cover fills the full width and is centred in height. At 512 pixels it is 360 high and
    // starts at (512 - 360) / 2 = 76. Dividing by 2.0 keeps a half pixel when the remainder is
    // odd: 11 rows in 16 start at 2.5.
    painter.drawImage(QPointF(0, (imageSize - cover->height()) / 2.0), *cover);
    painter.end();
    return square;
}
