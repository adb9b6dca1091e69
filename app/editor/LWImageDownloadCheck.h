#pragma once
// LWImageDownloadCheck: what the download of images named by pasted or dropped content accepts.
//
// Pasted content comes from anywhere (web pages, other programs), so its image sources are outside
// input. Only three kinds of source are fetched: web addresses (http and https), "data:" URLs, and
// files inside the session's own temporary folder (copies the editor made of pasted images); any
// other scheme or file is refused. Fetched bytes are kept only when they decode as an image of a
// supported bitmap type (PNG, JPEG, BMP, GIF, TIFF), and the attachment's extension is that decoded
// type, never the one the address claims: a web page saved as "picture.png" is no image.
//
// Bounds: sources yield at most kMaxBytes; images larger than kMaxPixels are refused before they
// are decoded.
//
// Class operations, pure; any thread.

#include "LWImageContent.h"

#include <QByteArray>
#include <QString>
#include <optional>

class LWImageDownloadCheck {
public:
    static constexpr qint64 kMaxBytes = LWImageContent::kMaxBytes;
    static constexpr qint64 kMaxPixels = LWImageContent::kMaxPixels;

    enum class SourceKind { Web, Data, TemporaryFile, Refused };

    // The kind of an image source (URL text). A file URL is a TemporaryFile only when the file lies
    // inside `temporaryFolder` (an absolute path; empty: no file is accepted), links resolved.
    static SourceKind kindOfSource(const QString& urlText, const QString& temporaryFolder);

    // The bytes of a "data:" URL (base64 or percent-encoded), or nothing when the text is no valid
    // data URL or its bytes would exceed `maxBytes`.
    static std::optional<QByteArray> decodeDataURL(const QString& urlText, qint64 maxBytes = kMaxBytes);

    // The type a "data:image/<type>;base64," URL claims (the word after "image/", any case), or nothing.
    static std::optional<QString> claimedDataURLImageType(const QString& urlText);

    // The file-name extension of the bytes' image type ("png", "jpeg", "bmp", "gif", "tiff") when
    // they decode as such an image within the bounds; nothing otherwise.
    static std::optional<QString> acceptedImageExtension(const QByteArray& bytes);
};
