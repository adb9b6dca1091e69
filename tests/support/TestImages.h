#pragma once
// Image bytes for tests that store or load pictures.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>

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

// An image file of `width` × `height` pixels in one colour, in the given format ("png", "jpeg",
// "bmp", "tiff", ...); empty when Qt cannot write that format.
inline QByteArray lwTestImageInFormat(int width, int height, const char* format, const QColor& color = Qt::darkGreen)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, format).write(image))
        return QByteArray();
    return bytes;
}
