#pragma once
// Additions to images: the PNG bytes of an image and the image written as a PNG file. The image
// keeps its device pixel ratio, so a double-resolution image is written with all its pixels.
// Safe on any thread (QImage only).

#include <QByteArray>
#include <QImage>
#include <QString>

QByteArray pm_pngData(const QImage& image);
// False when the file could not be written (the caller may ignore it).
bool pm_saveToPNGFile(const QImage& image, const QString& path);
