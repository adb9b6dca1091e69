/*
 * Pins down the text and number rules of LWCardImageSupport: how card attachment addresses are
 * rewritten, how an image is sized and written as HTML, and how file extensions and paths are
 * read. Each test feeds fixed inputs, mostly from a table, straight to static functions and
 * compares the exact result. No image is decoded and no file is opened, so a failure points to the
 * rule in the failing row.
 */
#include "LWCardImageSupport.h"
#include "LWTestPrinters.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Hex digits alone are acceptable as a URL host, unlike the spaces in "not a host" below, so
// addresses built with this identifier are valid.
const QString kId = QStringLiteral("0123456789abcdef0123456789abcdef");

// The scheme must match in exact case, and a name must follow it. Folders in front of the name are
// dropped, so "deck1/sub/Pic%20One.PNG" leaves "Pic%20One.PNG" with its percent code untouched.
// Without an identifier the address passes through unchanged.
TEST(LWCardImageSupport, RewritesOnlyExactCardAttachmentRequests)
{
    // Serves in two roles: as a missing identifier on the way in, and as the expected absence of a
    // URL on the way out. The latter differs from an empty string.
    const std::optional<QString> none;
    const struct {
        const char* url;
        std::optional<QString> identifier;
        std::optional<QString> expected;
    } rows[] = {
        { "card-attachment://a.png", kId, "lwdocument://" + kId + "/a.png" },
        { "card-attachment:_blank/a.png", kId, "lwdocument://" + kId + "/a.png" },
        { "card-attachment:deck1/sub/Pic%20One.PNG", kId, "lwdocument://" + kId + "/Pic%20One.PNG" },
        // The name is not judged here; the protocol refuses it.
        { "card-attachment://x/..", kId, "lwdocument://" + kId + "/.." },
        { "Card-Attachment://a.png", kId, QStringLiteral("Card-Attachment://a.png") },
        { "https://example.com/a.png", kId, QStringLiteral("https://example.com/a.png") },
        { "lwdocument://other/a.png", kId, QStringLiteral("lwdocument://other/a.png") },
        { "no scheme at all", kId, QStringLiteral("no scheme at all") },
        { "card-attachment://a.png", none, QStringLiteral("card-attachment://a.png") },
        { "card-attachment://", kId, QStringLiteral("card-attachment://") },
        { "card-attachment:", kId, QStringLiteral("card-attachment:") },
        // An identifier that cannot be a host makes no URL: the request goes without one.
        { "card-attachment://a.png", QStringLiteral("not a host"), none },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(
            LWCardImageSupport::modifyResourceRequestIfLoadingCardImage(QString::fromUtf8(row.url), row.identifier),
            row.expected);
    }
}

// The rewriter replaces just the attribute value and leaves the surrounding markup as it was.
// Existing quotes stay, an unquoted value gains double quotes, and spaces around the address are
// dropped. Entities stay escaped, so "d1/b&amp;c.jpg" becomes "b&amp;c.jpg" after the new prefix.
// Comments, scripts and text areas are skipped, and input that breaks off inside a tag must not
// upset the scan.
TEST(LWCardImageSupport, RewritesAttachmentLinksOnlyInImageSourcesAndTheCoverPicture)
{
    const QString lw = QStringLiteral("lwdocument://") + kId + QLatin1Char('/');
    const struct {
        const char* html;
        QString expected; // empty: unchanged
    } rows[] = {
        { R"(<p>See <img src="card-attachment://Pic One.PNG" width="3"></p>)",
            QStringLiteral(R"(<p>See <img src=")") + lw + QStringLiteral(R"(Pic One.PNG" width="3"></p>)") },
        { R"(<img src='card-attachment:d1/b&amp;c.jpg'>)", QStringLiteral("<img src='") + lw + QStringLiteral("b&amp;c.jpg'>") },
        { "<IMG alt=x SRC=card-attachment://u.gif>", QStringLiteral("<IMG alt=x SRC=\"") + lw + QStringLiteral("u.gif\">") },
        { "<img\nsrc = \" card-attachment://s.png \"/>", QStringLiteral("<img\nsrc = \"") + lw + QStringLiteral("s.png\"/>") },
        // A browser takes the first of two attributes of one name.
        { R"(<img src="card-attachment://1.png" src="card-attachment://2.png">)",
            QStringLiteral(R"(<img src=")") + lw + QStringLiteral(R"(1.png" src="card-attachment://2.png">)") },
        { R"(<div id='cover-icon-container'  style='background-image:url(card-attachment://cover.png)'></div>)",
            QStringLiteral("<div id='cover-icon-container'  style='background-image:url(") + lw
                + QStringLiteral("cover.png)'></div>") },
        // Everywhere else links stay as they are.
        { R"(<meta http-equiv="refresh" content="0;url=card-attachment://f.html">)", {} },
        { R"(<a href="card-attachment://f.html">f</a>)", {} },
        { R"(<a href=card-attachment://f.html>f</a>)", {} },
        { "plain card-attachment://q text", {} },
        { R"(<img alt="card-attachment://x.png" data-src="card-attachment://y.png" src="a.png">)", {} },
        { R"(<div style='background-image:url(card-attachment://other.png)'></div>)", {} },
        { R"(<!-- <img src="card-attachment://c.png"> --><img src="a.png">)", {} },
        { R"(<!-- a --!><img src="card-attachment://c.png">)",
            QStringLiteral(R"(<!-- a --!><img src=")") + lw + QStringLiteral(R"(c.png">)") },
        { R"(<script>"<img src='card-attachment://s.png'>"</script>)", {} },
        { R"(<textarea><img src="card-attachment://t.png"></TEXTAREA>)", {} },
        { R"(<img src="Card-Attachment://keep.png"><img src="xcard-attachment://k.png">)", {} },
        { R"(<img src="card-attachment://unclosed.png)", QStringLiteral(R"(<img src=")") + lw + QStringLiteral("unclosed.png") },
        { "<img src", {} },
        { "<", {} },
    };
    for (const auto& row : rows) {
        const QString html = QString::fromUtf8(row.html);
        SCOPED_TRACE(row.html);
        EXPECT_EQ(LWCardImageSupport::rewriteAttachmentLinksInHtml(html, kId),
            row.expected.isEmpty() ? html : row.expected);
        // Without an identifier there is nothing to point the links at, so even the rows rewritten
        // above must come back unchanged.
        EXPECT_EQ(LWCardImageSupport::rewriteAttachmentLinksInHtml(html, std::nullopt), html);
    }
    EXPECT_EQ(LWCardImageSupport::rewriteAttachmentLinksInHtml(QString(), kId), QString());
}

// An image wider than the limit shrinks in proportion, and a smaller one is not enlarged. Both
// sides are rounded to whole numbers: 501 * 425 / 1000 = 212.925 gives 213, while 1 * 850 / 2000 =
// 0.425 gives 0.
TEST(LWCardImageSupport, DisplaySizeAndImgSnippet)
{
    const struct {
        QSizeF native;
        double maxWidth;
        QSizeF expected;
    } sizes[] = {
        { { 1000, 501 }, 425, { 425, 213 } },
        { { 300, 200 }, 425, { 300, 200 } },
        { { 425, 100 }, 425, { 425, 100 } },
        { { 300.4, 199.6 }, 425, { 300, 200 } },
        { { 2000, 1 }, 850, { 850, 0 } },
    };
    for (const auto& row : sizes)
        EXPECT_EQ(LWCardImageSupport::htmlImgActualSizeForNativeSize(row.native, row.maxWidth), row.expected)
            << row.native.width() << "x" << row.native.height();

    // The display size goes into width and height, and the native size is kept beside it in the
    // data attributes.
    EXPECT_EQ(LWCardImageSupport::htmlSnippetForImageWithName(QStringLiteral("a.png"), QSizeF(1000, 501), 425),
        QStringLiteral(R"(<img width="425" height="213" data-lw-native-width="1000" data-lw-native-height="501" )"
                       R"(src="card-attachment://a.png">)"));
    // A size with a zero side gives no usable proportions, so the size attributes are left out
    // altogether. One zero side is enough, as the 10 x 0 case shows.
    EXPECT_EQ(LWCardImageSupport::htmlSnippetForImageWithName(QStringLiteral("a.png"), QSizeF(0, 0), 425),
        QStringLiteral(R"(<img src="card-attachment://a.png">)"));
    EXPECT_EQ(LWCardImageSupport::htmlSnippetForImageWithName(QStringLiteral("a.png"), QSizeF(10, 0), 425),
        QStringLiteral(R"(<img src="card-attachment://a.png">)"));
    // A quotation mark in the name cannot end the attribute.
    EXPECT_EQ(LWCardImageSupport::htmlSnippetForImageWithName(QStringLiteral(R"(a" onerror="x.png)"), QSizeF(), 425),
        QStringLiteral(R"(<img src="card-attachment://a&quot; onerror=&quot;x.png">)"));

    // The name is joined on as it stands: the space is not percent-encoded here.
    EXPECT_EQ(LWCardImageSupport::cardAttachmentURLForFileName(QStringLiteral("b c.gif")),
        QStringLiteral("card-attachment://b c.gif"));
    EXPECT_EQ(LWCardImageSupport::cardAttachmentURLForFileName(std::nullopt), std::nullopt);
}

// Plain numbers are expected for the known types, so renumbering the constants would fail here.
// Letter case is ignored. "tif" is not treated as "tiff": it gives the largest quint64 instead of
// 0.
TEST(LWCardImageSupport, BitmapFileTypeForExtension)
{
    const struct {
        const char* extension;
        LWBitmapImageFileType expected;
    } rows[] = {
        { "tiff", 0 },
        { "bmp", 1 },
        { "gif", 2 },
        { "jpeg", 3 },
        { "jpg", 3 },
        { "JPG", 3 },
        { "png", 4 },
        { "PNG", 4 },
        { "jp2", 5 },
        { "tif", std::numeric_limits<quint64>::max() },
        { "", kLWBitmapImageFileTypeUnknown },
        { "svg", kLWBitmapImageFileTypeUnknown },
    };
    for (const auto& row : rows)
        EXPECT_EQ(LWCardImageSupport::bitmapImageFileTypeForExtension(QString::fromUtf8(row.extension)), row.expected)
            << row.extension;
}

TEST(LWCardImageSupport, SupportedExtensions)
{
    // Support is a separate question from the type number: "tif" is accepted here although the
    // table above gives it no number of its own beside "tiff".
    for (const char* supported : { "png", "PNG", "jpg", "jpeg", "JPEG", "jp2", "bmp", "gif", "tif", "tiff" })
        EXPECT_TRUE(LWCardImageSupport::isImageWithExtensionSupported(QString::fromUtf8(supported))) << supported;
    for (const char* unsupported : { "svg", "webp", "txt", "pdf", "", "xyzzy" })
        EXPECT_FALSE(LWCardImageSupport::isImageWithExtensionSupported(QString::fromUtf8(unsupported))) << unsupported;
    EXPECT_FALSE(LWCardImageSupport::isImageWithExtensionSupported(std::nullopt));
}

// A trailing slash is ignored, so "/tmp/lock/" splits into "lock" and "/tmp", but the double slash
// at the start of "//id" is kept. The root is both its own last component and its own parent. ".."
// is handed back as plain text and not resolved, which is why the request test above can expect it
// in a rewritten address.
TEST(LWCardImageSupport, PathComponentsFollowThePlatformRules)
{
    const struct {
        const char* path;
        const char* last;
        const char* rest;
    } rows[] = {
        { "//id/a.png", "a.png", "//id" },
        { "_blank/a.png", "a.png", "_blank" },
        { "a.png", "a.png", "" },
        { "/tmp/lock/", "lock", "/tmp" },
        { "/tmp", "tmp", "/" },
        { "/", "/", "/" },
        { "//", "/", "/" },
        { "", "", "" },
        { "//id/x/..", "..", "//id/x" },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(LWCardImageSupport::_lastPathComponent(QString::fromUtf8(row.path)), QString::fromUtf8(row.last))
            << row.path;
        EXPECT_EQ(LWCardImageSupport::_stringByDeletingLastPathComponent(QString::fromUtf8(row.path)),
            QString::fromUtf8(row.rest))
            << row.path;
    }
}

} // namespace
