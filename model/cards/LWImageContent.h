#pragma once
// LWImageContent: what the bytes of a picture really are, judged from the bytes alone.
//
// Attachments, downloaded pictures and pasted images come from outside: their names and the
// types a server claims say nothing. Everything that keeps or serves a picture asks here which
// bitmap type its bytes hold, and treats bytes of any other kind (HTML, SVG, scripts, error pages)
// as no picture at all.
//
// Accepted types: PNG, JPEG, GIF, BMP, TIFF and WebP. SVG is never accepted: it is a document that
// can carry script and links, not a picture.
//
// Bounds: at most kMaxBytes of input and kMaxPixels per image; larger inputs are refused before
// anything is decoded.
//
// Class operations, pure; any thread.

#include <QByteArray>
#include <QString>
#include <optional>

class LWImageContent {
public:
    static constexpr qint64 kMaxBytes = 50 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 100'000'000;

    // The type of the bytes ("png", "jpeg", "gif", "bmp", "tiff", "webp") when their header names
    // an accepted type with a valid size within the bounds; the pixels are not decoded. Enough to
    // decide what an answer may be served as.
    static std::optional<QString> headerImageFormat(const QByteArray& bytes);

    // As headerImageFormat(), and the whole image must also decode. For bytes that are kept.
    static std::optional<QString> decodedImageFormat(const QByteArray& bytes);

    // The MIME type of an accepted format ("image/png", ...); nothing for any other text.
    static std::optional<QString> mimeTypeForFormat(const QString& format);
};
