#include "PMNamedImages.h"

#include <QFile>
#include <QIcon>

std::optional<QPixmap> pmImageNamed(const QString& name, qreal devicePixelRatio)
{
    if (name.isEmpty())
        return std::nullopt;
    const QString base = QStringLiteral(":/images/") + name;
    for (const QString& suffix : { QStringLiteral(".svg"), QStringLiteral(".png") }) {
        if (!QFile::exists(base + suffix))
            continue;
        QIcon icon(base + suffix); // finds "<name>@2x.png" beside a PNG on its own
        const QSize size = icon.availableSizes().value(0, QSize());
        QPixmap pixmap = size.isValid() ? icon.pixmap(size, devicePixelRatio) : QPixmap(base + suffix);
        if (!pixmap.isNull())
            return pixmap;
    }
    return std::nullopt;
}
