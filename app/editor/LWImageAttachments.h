#pragma once
// LWImageAttachments: images entering a deck as attachments of its document, from files the user
// chose or dropped, from image data (dropped images, downloads), and the <img> HTML that shows them.
//
// An image is stored at most kMaxStoredWidth pixels wide (LWCardImageSupport::scaleImageData, which
// may re-encode it as JPEG: the name then ends in ".jpg") under a new unique identifier and its
// extension, and shown at most kMaxDisplayWidth wide. Data whose extension names no known bitmap
// type is stored unchanged with no size, so its <img> has no size attributes.
//
// Files are read whole, up to kMaxImageFileBytes: a larger file is refused like an unreadable one.
//
// Class operations; main thread only (they store into the document).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <optional>

class LWFlashcardsDocument;

// The name of the attachment made from one image and the pixel size it was stored at (zero when not
// known).
struct LWAttachedImageInfo {
    QString imageFileName;
    QSizeF scaledSize;
};

class LWImageAttachments {
public:
    static constexpr double kMaxDisplayWidth = 425.0;
    static constexpr qint64 kMaxStoredWidth = qint64(kMaxDisplayWidth * 2);
    static constexpr qint64 kMaxImageFileBytes = 50 * 1024 * 1024;

    // Stores the data as an attachment of the document (see the class comment); nothing for no data,
    // or when the data of a known type cannot be scaled (logged).
    static std::optional<LWAttachedImageInfo> attachmentDetailsForImageData(
        LWFlashcardsDocument& document, const QByteArray& data, const QString& extension);

    // Attaches each file (the extension is its path's); files that cannot be read or attached are
    // logged and skipped. In the order of the URLs.
    static QList<LWAttachedImageInfo> attachImageFiles(LWFlashcardsDocument& document, const QList<QUrl>& fileURLs);

    // Attaches each image as TIFF; images that cannot be attached are logged and skipped.
    static QList<LWAttachedImageInfo> attachImages(LWFlashcardsDocument& document, const QList<QImage>& images);

    // The <img> elements of the images, one after the other, at kMaxDisplayWidth.
    static QString htmlSnippetForImages(const QList<LWAttachedImageInfo>& images);

    // The file's bytes, or nothing (and a description) when it cannot be read or is larger than
    // kMaxImageFileBytes.
    static std::optional<QByteArray> readImageFile(const QString& path, QString* errorDescription = nullptr);
};
