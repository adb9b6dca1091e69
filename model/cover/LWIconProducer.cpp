/*
 * Renders icons with a pressed-in look at 240 and 480 pixels wide and saves them as PNG files. The
 * folder writer walks the names and both scales, asks the single-image renderer for each picture
 * and records its path. The renderer takes its source from the look-up fixed at construction and
 * draws it onto a transparent canvas.
 */
#include "LWIconProducer.h"

#include "LWCoverStyle.h"
#include "LWInnerShadow.h"
#include "PMLogger.h"

#include <QDir>
#include <QPainter>
#include <cmath>

LWIconProducer::LWIconProducer(ImageLookup lookup)
    : m_lookup(lookup ? std::move(lookup) : ImageLookup(&LWCoverStyle::templateImageNamed))
{
}

QStringList LWIconProducer::iconNames()
{
    return LWCoverStyle::allIconNames() + QStringList { LWCoverStyle::welcomeDeckCoverIconName() };
}

QStringList LWIconProducer::_produceIconsSaveInFolder(const QString& folderPath) const
{
    QStringList written;
    const QDir folder(folderPath);
    for (const QString& iconName : iconNames()) {
        for (const int scale : { 1, 2 }) {
            const QString imageName = LWCoverStyle::fileNameForIconName(iconName);
            const std::optional<QImage> image = _produceIcon(imageName, kNormalWidth * scale);
            if (!image)
                continue;
            const QString path = folder.filePath(QStringLiteral("%1_%2x.png").arg(imageName).arg(scale));
            image->save(path, "PNG");
            written << path;
        }
    }
    return written;
}

std::optional<QImage> LWIconProducer::_produceIcon(const QString& imageName, int width) const
{
    const std::optional<QImage> icon = m_lookup(imageName, width);
    if (!icon || icon->isNull()) {
        PMLOG_WARN(QStringLiteral("Icon not found in bundle: %1").arg(imageName));
        return std::nullopt;
    }
    // The look-up may answer with another width than asked, so the height follows the icon's own
    // proportions: 500 by 250 at width 240 gives 120.
    const int height = static_cast<int>(std::lround(double(icon->height()) * width / icon->width()));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    pmDrawInsetInRect(*icon, painter, QRectF(0, 0, width, height));
    // The return value is built before local destructors run, so the painter is ended explicitly
    // first.
    painter.end();
    return image;
}
