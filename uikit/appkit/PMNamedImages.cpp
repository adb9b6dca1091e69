/*
 * Finds an image resource by name, trying the vector file before the bitmap, and tells which pixel
 * ratio to ask for when drawing with a given painter.
 */
#include "PMNamedImages.h"

#include <QFile>
#include <QIcon>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

std::optional<QPixmap> pmImageNamed(const QString& name, qreal devicePixelRatio)
{
    if (name.isEmpty())
        return std::nullopt;
    const QString base = QStringLiteral(":/images/") + name;
    if (QFile::exists(base + QStringLiteral(".svg"))) {
        // Drawn for the pixels it will cover, so it stays sharp at every scale.
        QSvgRenderer svg(base + QStringLiteral(".svg"));
        // An unreadable vector file ends the search; the bitmap is not tried.
        if (!svg.isValid())
            return std::nullopt;
        const QSize size = svg.defaultSize();
        // Rounded up so that no part pixel is lost: 15 at ratio 1.5 is 22.5 and becomes 23.
        QPixmap pixmap(
            QSize(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio))));
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        painter.end();
        // Set only after painting has ended, so that the drawing above works in plain pixels.
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return pixmap;
    }
    if (QFile::exists(base + QStringLiteral(".png"))) {
        QIcon icon(base + QStringLiteral(".png")); // finds "<name>@2x.png" beside it on its own
        const QSize size = icon.availableSizes().value(0, QSize());
        // When the icon reports no size, the bitmap is loaded directly.
        QPixmap pixmap = size.isValid() ? icon.pixmap(size, devicePixelRatio) : QPixmap(base + QStringLiteral(".png"));
        if (!pixmap.isNull())
            return pixmap;
    }
    return std::nullopt;
}

qreal pmPixelRatioOf(const QPainter& painter)
{
    // An inactive painter has no engine to ask, so the null runs through to the 1.0 below.
    const QPaintEngine* engine = painter.isActive() ? painter.paintEngine() : nullptr;
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    return device ? device->devicePixelRatioF() : 1.0;
}
