/*
 * Checks how lwdocument links are answered with attachment bytes and a MIME type, or refused with
 * an error. The fixture stands in for one open document: its lookup maps a single identifier to an
 * in-memory table of files and notes which identifiers and names it was asked for. The tests pass
 * a URL through answer() and compare the bytes, the type or the exact error text. The recorded
 * questions then show whether malformed identifiers and unsafe names were stopped before the
 * lookup. The last test puts the link rewriting of LWCardImageSupport in front of the same path.
 */
#include "FileWrapper.h"
#include "LWCardImageSupport.h"
#include "LWDeckAttachmentsURLProtocol.h"
#include "LWPersistenceErrors.h"
#include "LWTestLogCapture.h"
#include "LWTestPrinters.h"

#include <QBuffer>
#include <QImage>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// A small picture of `format` ("PNG", "JPEG", "GIF", "BMP"), as a file of that type holds it.
QByteArray pictureBytes(const char* format, int width = 3)
{
    // Two pixels high and `width` wide, so another width gives a valid picture with different
    // bytes.
    QImage image(width, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore has to be declared first and so
    // outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

const QByteArray kPNG = pictureBytes("PNG");
const QByteArray kJPEG = pictureBytes("JPEG");
// Five pixels wide instead of three: its bytes differ from kPNG, so a test can tell Pic.PNG from
// a.png by the data served.
const QByteArray kCasedPNG = pictureBytes("PNG", 5);
// A GIF of one pixel (Qt writes no GIF files).
const QByteArray kGIF("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
                      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
    43);

// The well-formed shape: 32 lower-case hexadecimal digits. This is the one identifier the lookup
// knows.
const QString kId = QStringLiteral("0123456789abcdef0123456789abcdef");
// Equally well formed but not open, so it does reach the lookup and gets nothing back.
const QString kOtherId = QStringLiteral("fedcba9876543210fedcba9876543210");

// One open document with a few attachments; records the identifiers and names it was asked for.
class LWDeckAttachmentsURLProtocolTest : public ::testing::Test {
protected:
    // noext and a.xyzzy hold a real PNG, so their refusal can come only from the name. My Pic.JPG
    // needs its space decoded from %20.
    QMap<QString, QByteArray> m_files { { QStringLiteral("a.png"), kPNG }, { QStringLiteral("My Pic.JPG"), kJPEG },
        { QStringLiteral("noext"), kPNG }, { QStringLiteral("a.xyzzy"), kPNG }, { QStringLiteral("Pic.PNG"), kCasedPNG } };
    QStringList m_askedIdentifiers;
    QStringList m_askedNames;

    // The returned closures capture the fixture, so they must not outlive the test. With withNames
    // false, attachmentNames stays unset and only dataForAttachmentWithName can find a file.
    LWDeckAttachmentsURLProtocol::DocumentLookup lookup(bool withNames = true)
    {
        return [this, withNames](const QString& identifier) -> std::optional<LWDeckAttachmentSource> {
            // Noted before the comparison, so that identifiers of documents that are not open are
            // recorded too.
            m_askedIdentifiers.append(identifier);
            if (identifier != kId)
                return std::nullopt;
            LWDeckAttachmentSource source;
            source.dataForAttachmentWithName = [this](const QString& name) -> std::optional<QByteArray> {
                m_askedNames.append(name);
                // A stored file with no bytes is returned as an empty array, not as a missing one:
                // empty.png is thus refused as no picture rather than as not found.
                return m_files.contains(name) ? std::optional(m_files.value(name)) : std::nullopt;
            };
            if (withNames)
                source.attachmentNames = [this] { return m_files.keys(); };
            return source;
        };
    }

    std::optional<LWDeckAttachmentResponse> answer(const QString& url, Error* error, bool withNames = true)
    {
        return LWDeckAttachmentsURLProtocol::answerRequest(QUrl(url), lookup(withNames), error);
    }
};

TEST_F(LWDeckAttachmentsURLProtocolTest, AnswersAttachmentsWithTheirMimeType)
{
    // The rows cover a scheme in capitals, an escaped space and links whose case differs. For
    // /A.PNG no exact name exists, so the match ignoring case yields a.png; /pic.png likewise
    // yields Pic.PNG with its five-pixel picture.
    const struct {
        QString url;
        QByteArray data;
        const char* mimeType;
    } rows[] = {
        { "lwdocument://" + kId + "/a.png", kPNG, "image/png" },
        { "LWDOCUMENT://" + kId + "/a.png", kPNG, "image/png" },
        { "lwdocument://" + kId + "/My%20Pic.JPG", kJPEG, "image/jpeg" },
        // Links in another case than the stored name: the second, case-insensitive try.
        { "lwdocument://" + kId + "/pic.png", kCasedPNG, "image/png" },
        { "lwdocument://" + kId + "/A.PNG", kPNG, "image/png" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url.toStdString());
        Error error;
        const std::optional<LWDeckAttachmentResponse> response = answer(row.url, &error);
        // Stops here on an empty answer, because the next lines dereference it.
        ASSERT_TRUE(response);
        EXPECT_EQ(response->data, row.data);
        EXPECT_EQ(response->mimeType, QString::fromUtf8(row.mimeType));
    }
    // Without a list of names only the exact name is found.
    EXPECT_FALSE(answer("lwdocument://" + kId + "/pic.png", nullptr, false));
}

// Deck content that is not a picture never leaves the scheme, whatever its name says; pictures are
// served with the type of their bytes, not of their names.
TEST_F(LWDeckAttachmentsURLProtocolTest, ServesOnlyPicturesWithTheTypeOfTheirBytes)
{
    const QByteArray html = "<html><meta http-equiv=refresh content=\"0;url=https://example.com/\"><script>alert(1)"
                            "</script></html>";
    // An image format by name, but refused under both .svg and .png, since it can carry script.
    const QByteArray svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                           "height=\"10\"><script>parent.location='https://example.com'</script><rect width=\"10\" "
                           "height=\"10\"/></svg>";
    // Name and content are crossed on purpose: JPEG bytes called .png must come back as
    // image/jpeg, and PNG bytes called .jpg as image/png.
    const struct {
        const char* name;
        QByteArray data;
        const char* mimeType; // nullptr: refused
    } rows[] = {
        { "page.png", html, nullptr },
        { "f.html", html, nullptr },
        { "drawing.svg", svg, nullptr },
        { "drawing.png", svg, nullptr },
        { "empty.png", QByteArray(), nullptr },
        { "text.gif", "GIF89a but not really a picture", nullptr },
        // A PNG header with no size is no picture either.
        { "header.png", kPNG.left(8), nullptr },
        { "jpeg-named.png", kJPEG, "image/jpeg" },
        { "png-named.jpg", kPNG, "image/png" },
        { "picture.gif", kGIF, "image/gif" },
        { "picture.bmp", pictureBytes("BMP"), "image/bmp" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_files.insert(QString::fromUtf8(row.name), row.data);
        const QString url = "lwdocument://" + kId + "/" + QString::fromUtf8(row.name);
        Error error;
        const std::optional<LWDeckAttachmentResponse> response = answer(url, &error);
        if (!row.mimeType) {
            EXPECT_FALSE(response);
            // The exact text shows that the file was found and then turned down for its content.
            EXPECT_EQ(error.localizedDescription(), QStringLiteral("Attachment is not a picture: %1").arg(url));
            // Asks with the bytes alone, without a name, to show that the content by itself
            // decides the refusal.
            EXPECT_FALSE(LWDeckAttachmentsURLProtocol::servedMimeTypeForContent(row.data));
            continue;
        }
        ASSERT_TRUE(response);
        EXPECT_EQ(response->data, row.data);
        EXPECT_EQ(response->mimeType, QString::fromUtf8(row.mimeType));
    }
}

TEST_F(LWDeckAttachmentsURLProtocolTest, FailsWithTheSpecifiedErrors)
{
    const QString notFound = QStringLiteral("Document attachment not found: %1");
    const QString noMime = QStringLiteral("Could not determine MIME type for attachment: %1");
    // The two-argument arg() fills both places in one pass, so a percent sequence inside the first
    // value would not be taken for the second place.
    const QString noDocument = QStringLiteral("Document not found with transient identifier: %1. URL: %2");
    const QString base = "lwdocument://" + kId;
    // In the /x/a.png row the host is the open document's identifier, yet x stands directly before
    // the name and is the identifier that counts. For the escaped dots the expected text holds
    // plain dots, while an escaped slash stays escaped in the message.
    const struct {
        QString url;
        QString message;
    } rows[] = {
        { "lwdocument://" + kOtherId + "/a.png", noDocument.arg(kOtherId, "lwdocument://" + kOtherId + "/a.png") },
        // The identifier of the open document is the last component before the name.
        { base + "/x/a.png", noDocument.arg(QStringLiteral("x"), base + "/x/a.png") },
        { base + "/noext", noMime.arg(base + "/noext") },
        { base + "/a.xyzzy", noMime.arg(base + "/a.xyzzy") },
        { base + "/b.png", notFound.arg(base + "/b.png") },
        // Names that are not single safe file names, also once decoded.
        { base + "/..", notFound.arg(base + "/..") },
        { base + "/.", notFound.arg(base + "/.") },
        // QUrl shows escaped unreserved characters unescaped.
        { base + "/%2E%2E", notFound.arg(base + "/..") },
        { base + "/x%2F..%2Fa.png", notFound.arg(base + "/x%2F..%2Fa.png") },
        { base + "/a.png%00.png", notFound.arg(base + "/a.png%00.png") },
        // Trailing slashes are dropped from the path first: the identifier becomes the name.
        { base + "/", noDocument.arg(QStringLiteral("/"), base + "/") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url.toStdString());
        Error error;
        EXPECT_FALSE(answer(row.url, &error));
        // Domain and code are the same for all these failures; the message alone tells them apart.
        EXPECT_EQ(error.domain(), kLWPersistenceErrorDomain);
        EXPECT_EQ(error.code(), 0);
        EXPECT_EQ(error.localizedDescription(), row.message);
    }
    // Runs over the names collected from all the rows: an unsafe one such as .. must have been
    // refused before the document was asked for it.
    for (const QString& name : std::as_const(m_askedNames))
        EXPECT_TRUE(FileWrapper::isSafeFileName(name)) << name.toStdString();
}

TEST_F(LWDeckAttachmentsURLProtocolTest, OnlyWellFormedIdentifiersReachTheLookup)
{
    // Has to exist before the requests, whose log lines are counted below.
    const LWTestLogCapture log;
    // One digit short, one too many, the right length with a g at the end, and far too short.
    for (const QString& identifier :
        { kId.left(31), kId + "0", QStringLiteral("0123456789abcdef0123456789abcdeg"), QStringLiteral("x") }) {
        Error error;
        EXPECT_FALSE(answer("lwdocument://" + identifier + "/a.png", &error));
        // A single arg() call replaces both occurrences of %1.
        EXPECT_EQ(error.localizedDescription(),
            QStringLiteral("Document not found with transient identifier: %1. URL: lwdocument://%1/a.png")
                .arg(identifier));
    }
    // No host at all. Failing with a null error pointer still writes a log line, which makes four
    // from the loop plus this one: the five expected below.
    EXPECT_FALSE(answer(QStringLiteral("lwdocument:///a.png"), nullptr));
    EXPECT_TRUE(m_askedIdentifiers.isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error loading card attachment: ")).size(), 5);

    EXPECT_TRUE(LWDeckAttachmentsURLProtocol::isWellFormedTransientIdentifier(kId));
    // QUrl lower-cases the host of a URL, so an identifier with capitals would not come back
    // unchanged from a link.
    EXPECT_FALSE(LWDeckAttachmentsURLProtocol::isWellFormedTransientIdentifier(kId.toUpper()));
}

TEST_F(LWDeckAttachmentsURLProtocolTest, RewrittenLinksReachTheDocument)
{
    // Rewrites the card's link first and then answers the result. A link the rewriting declines
    // gives nothing, so the two refusals below hold whichever stage turns the link down.
    const auto through = [this](const QString& link) {
        const std::optional<QString> url = LWCardImageSupport::modifyResourceRequestIfLoadingCardImage(link, kId);
        return url ? answer(*url, nullptr) : std::nullopt;
    };
    EXPECT_EQ(through(QStringLiteral("card-attachment://a.png"))->data, kPNG);
    // The _blank/ part is not taken as part of the file name: the answer is Pic.PNG.
    EXPECT_EQ(through(QStringLiteral("card-attachment:_blank/Pic.PNG"))->data, kCasedPNG);
    EXPECT_FALSE(through(QStringLiteral("card-attachment://x/..")));
    EXPECT_FALSE(through(QStringLiteral("card-attachment://a.png/%2E%2E")));
}

} // namespace
