#pragma once
// Image bytes for tests that store or load pictures.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// A PNG file of `width` × `height` pixels in one colour (with its alpha).
inline QByteArray lwTestPngOfSolidColor(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
