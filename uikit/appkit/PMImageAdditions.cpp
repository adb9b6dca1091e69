/*
 * Encodes images with Qt's PNG writer, into memory or a file; a null image counts as a failure,
 * giving empty bytes or false.
 */
#include "PMImageAdditions.h"

#include <QBuffer>

QByteArray pm_pngData(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return data;
}

bool pm_saveToPNGFile(const QImage& image, const QString& path)
{
    return !image.isNull() && image.save(path, "PNG");
}
