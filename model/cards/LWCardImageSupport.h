#pragma once
// LWCardImageSupport: card images, which are attachments of a deck document (files in the folder
// "Data/Files" of the package).
//
// Card HTML never embeds image bytes or file paths. It names an attachment by a link:
//   "card-attachment://<file name>"            in decks as stored, and the cover image's link;
//   "card-attachment:<deck identifier>/<name>" on cards moving between decks;
//   "lwdocument://<transient id>/<name>"       only inside web views, never stored: the attachment
//                                              of the open document with that transient identifier,
//                                              served by LWDeckAttachmentsURLProtocol.
// This class gathers the operations around those links and images: the supported types, the link
// and <img> element for an attachment, scaling and JPEG conversion of inserted images, and the
// rewrite of attachment links into "lwdocument" links for web views.
//
// QUrl lower-cases the host of "card-attachment://Pic.PNG", so web pages must never be handed the
// stored form: rewriteAttachmentLinksInHtml() turns the links of the HTML a page loads into
// "lwdocument" links whose file name sits in the path, where its case survives.
//
// Class operations only; all are pure (no shared state) and may run on any thread.

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

inline const QString kLWCardAttachmentProtocolScheme = QStringLiteral("card-attachment");
inline const QString kLWFlashcardsDocumentAttachmentURLScheme = QStringLiteral("lwdocument");

// The platform's bitmap file types with their numbers; unknown types are all bits set.
using LWBitmapImageFileType = quint64;
inline constexpr LWBitmapImageFileType kLWBitmapImageFileTypeTIFF = 0;
inline constexpr LWBitmapImageFileType kLWBitmapImageFileTypeBMP = 1;
inline constexpr LWBitmapImageFileType kLWBitmapImageFileTypeGIF = 2;
inline constexpr LWBitmapImageFileType kLWBitmapImageFileTypeJPEG = 3;
inline constexpr LWBitmapImageFileType kLWBitmapImageFileTypePNG = 4;
inline constexpr LWBitmapImageFileType kLWBitmapImageFileTypeJPEG2000 = 5;
inline constexpr LWBitmapImageFileType kLWBitmapImageFileTypeUnknown = ~quint64(0);

class LWCardImageSupport {
public:
    // "card-attachment://" + the name; nothing for no name. The name is used as given.
    static std::optional<QString> cardAttachmentURLForFileName(const std::optional<QString>& fileName);

    // The display size of an image: width = min(native width, maxWidth), height scaled by the same
    // factor when the image is wider than maxWidth; both rounded.
    static QSizeF htmlImgActualSizeForNativeSize(const QSizeF& nativeSize, double maxWidth);

    // `<img width="W" height="H" data-lw-native-width="w" data-lw-native-height="h" src="LINK">`,
    // the size attributes only when both native dimensions are greater than 0; no closing tag. The
    // link is HTML-escaped, so any file name stays inside the attribute.
    static QString htmlSnippetForImageWithName(const QString& fileName, const QSizeF& nativeSize, double maxWidth);

    // The bytes to store for an inserted image, at most maxWidth pixels wide, or nothing when the data
    // is no image the system can decode (logged; out-parameters untouched). `dataType` is the type
    // of `data` (bitmapImageFileTypeForExtension()). `scaledSize` receives the pixel size of the
    // result. Narrow images come back unchanged, or as JPEG (quality 100) when that is shorter and
    // the data is not JPEG already. Wider images are scaled and encoded in `dataType`, or as JPEG when
    // that is shorter. `didConvertToJpeg` is only ever set to true, when JPEG bytes are returned;
    // callers then name the attachment "*.jpg".
    // Never answers empty bytes: an encoding that fails or is empty (Qt cannot write GIF or JPEG 2000)
    // loses against any other, and when neither `dataType` nor JPEG gives bytes the scaled image is
    // stored as PNG. Images whose transparency is used (some pixel not fully opaque) never become JPEG.
    static std::optional<QByteArray> scaleImageData(const QByteArray& data, qint64 maxWidth,
        LWBitmapImageFileType dataType, bool* didConvertToJpeg = nullptr, QSize* scaledSize = nullptr);

    // The type for a file-name extension, compared in lower case: tiff, bmp, gif, jpeg/jpg, png, jp2;
    // anything else (also "tif") is kLWBitmapImageFileTypeUnknown.
    static LWBitmapImageFileType bitmapImageFileTypeForExtension(const QString& extension);

    // The MIME type names of PNG, JPEG, JPEG 2000, BMP, GIF and TIFF, in this order.
    static QStringList supportedImageTypes();

    // Whether the MIME type of the extension is, or derives from, one of supportedImageTypes()
    // ("tif" and "JPG" are supported); false for no or an empty extension.
    static bool isImageWithExtensionSupported(const std::optional<QString>& extension);

    // The URL a card web view loads instead of `requestURL` (URL text as written), for the open
    // document with the given transient identifier:
    // - a scheme other than exactly "card-attachment" (case matters): `requestURL` unchanged;
    // - a file name (the last path component after "card-attachment:", verbatim, percent escapes
    //   included) and an identifier: "lwdocument://<identifier>/<file name>", or nothing when that
    //   text is no valid URL (the request is then sent without a URL, that is, not at all);
    // - otherwise (no identifier, no file name) `requestURL` unchanged.
    // The name is not checked here: LWDeckAttachmentsURLProtocol refuses names that are not single
    // safe file names.
    static std::optional<QString> modifyResourceRequestIfLoadingCardImage(
        const QString& requestURL, const std::optional<QString>& transientDocumentIdentifier);

    // The HTML with the attachment links of pages rewritten by modifyResourceRequestIfLoadingCardImage():
    // only the "src" of <img> start tags and the url() of the cover's picture (the style of the element
    // "cover-icon-container"); links anywhere else (text, <a href>, <meta content>, comments, script)
    // stay as they are, and so does the rest of the text. Without an identifier the HTML comes back
    // unchanged. LWCardPageHTMLFilter::rewriteAttachmentLinks() does the work.
    static QString rewriteAttachmentLinksInHtml(const QString& html, const std::optional<QString>& transientIdentifier);

    // Path helpers over link text, as the platform's path functions treat it: trailing "/" are
    // ignored; "a/b.png" -> "b.png", "a/b/" -> "b", "/" -> "/", "" -> "".
    static QString _lastPathComponent(QStringView path);
    // The same component as a view into `path` ("/" a view of a constant), for lookups that copy nothing.
    static QStringView _lastPathComponentView(QStringView path);
    // "//id/a.png" -> "//id", "a.png" -> "", "/a" -> "/".
    static QString _stringByDeletingLastPathComponent(const QString& path);
};
