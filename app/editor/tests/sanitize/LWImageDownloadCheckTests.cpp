// What the download of pasted images accepts: the kinds of sources, data URLs within their cap, and
// bytes that decode as supported bitmaps. These read outside input, so they also run under the
// sanitizers.

#include "LWImageDownloadCheck.h"
#include "TestImages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using Kind = LWImageDownloadCheck::SourceKind;

} // namespace

// Covers each answer of the check: web addresses, data URLs, files inside the given temporary
// folder, and refusal for the rest.
TEST(LWImageDownloadCheck, OnlyWebDataAndOwnTemporaryFilesAreSources)
{
    QTemporaryDir temporary;
    QTemporaryDir elsewhere;
    const QString inside = temporary.filePath(QStringLiteral("pasted.png"));
    const QString outside = elsewhere.filePath(QStringLiteral("secret.png"));
    // Both files exist, so a refusal of the outside one is due to its place and not to a missing
    // file.
    for (const QString& path : { inside, outside }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(outside, temporary.filePath(QStringLiteral("link.png"))));

    // Schemes match in either case, and a web address needs a host. The link lies inside the
    // folder but points out of it, and the path with "/../" begins with the folder's name but
    // leaves it. Both are refused, so comparing the beginning of the path is not enough.
    const QList<std::pair<QString, Kind>> cases {
        { QStringLiteral("http://example.org/a.png"), Kind::Web },
        { QStringLiteral("HTTPS://example.org/a"), Kind::Web },
        { QStringLiteral("data:image/png;base64,AAAA"), Kind::Data },
        { QUrl::fromLocalFile(inside).toString(), Kind::TemporaryFile },
        { QUrl::fromLocalFile(outside).toString(), Kind::Refused },
        { QUrl::fromLocalFile(temporary.filePath(QStringLiteral("link.png"))).toString(), Kind::Refused },
        { QUrl::fromLocalFile(temporary.path() + QStringLiteral("/../") + QFileInfo(elsewhere.path()).fileName()
                              + QStringLiteral("/secret.png"))
                .toString(),
            Kind::Refused },
        { QStringLiteral("file:///etc/passwd"), Kind::Refused },
        { QStringLiteral("ftp://example.org/a.png"), Kind::Refused },
        { QStringLiteral("javascript:alert(1)"), Kind::Refused },
        { QStringLiteral("blob:https://example.org/1"), Kind::Refused },
        { QStringLiteral("http:///nohost.png"), Kind::Refused },
        { QStringLiteral("qrc:/web/cards/cards.js"), Kind::Refused },
    };
    for (const auto& [url, kind] : cases)
        EXPECT_EQ(LWImageDownloadCheck::kindOfSource(url, temporary.path()), kind) << url.toStdString();
    // Without a temporary folder no file can be inside it, so even the file accepted above is
    // refused.
    EXPECT_EQ(LWImageDownloadCheck::kindOfSource(QUrl::fromLocalFile(inside).toString(), QString()), Kind::Refused);
}

TEST(LWImageDownloadCheck, DataURLsDecodeWithinTheCap)
{
    // "aGVsbG8=" is "hello", 5 bytes: it passes a cap of 100 and fails one of 4. The plain
    // "abcdef" has 6 bytes and fails a cap of 5. Blanks and line breaks within base64 are skipped,
    // but a stray "*" refuses the whole URL, as does a missing comma.
    const QList<std::tuple<QString, qint64, std::optional<QByteArray>>> cases {
        { QStringLiteral("data:image/png;base64,aGVsbG8="), 100, QByteArray("hello") },
        { QStringLiteral("DATA:image/png;BASE64,aGVs\n bG8="), 100, QByteArray("hello") },
        { QStringLiteral("data:text/plain,a%20b"), 100, QByteArray("a b") },
        { QStringLiteral("data:image/png;base64,aGV*bG8="), 100, std::nullopt },
        { QStringLiteral("data:image/png;base64"), 100, std::nullopt },
        { QStringLiteral("https://example.org/a.png"), 100, std::nullopt },
        { QStringLiteral("data:image/png;base64,aGVsbG8="), 4, std::nullopt },
        { QStringLiteral("data:,abcdef"), 5, std::nullopt },
    };
    for (const auto& [url, cap, bytes] : cases)
        EXPECT_EQ(LWImageDownloadCheck::decodeDataURL(url, cap), bytes) << url.toStdString();

    // The prefix is matched in either case, while the type is answered as written: "Jpeg", not
    // "jpeg".
    EXPECT_EQ(LWImageDownloadCheck::claimedDataURLImageType(QStringLiteral("data:IMAGE/Jpeg;base64,xx")), "Jpeg");
    // The word stops at "+": no match.
    EXPECT_EQ(LWImageDownloadCheck::claimedDataURLImageType(QStringLiteral("data:image/svg+xml;base64,xx")), std::nullopt);
}

TEST(LWImageDownloadCheck, OnlyBytesThatDecodeAsSupportedBitmapsAreAccepted)
{
    QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>");
    QByteArray hugePng = lwTestImageInFormat(2, 2, "png");
    // The width and height fields of the PNG header, claiming 100000 × 100000 pixels.
    const char huge[] = { 0, 1, char(0x86), char(0xA0) };
    // A PNG starts with 8 bytes of signature, then 4 of length and 4 of chunk name, so the width
    // is at 16 and the height at 20. The bytes 00 01 86 A0, highest first, are 100000.
    hugePng.replace(16, 4, QByteArray(huge, 4));
    hugePng.replace(20, 4, QByteArray(huge, 4));
    // The first 30 bytes of a PNG still have its signature but end inside the header chunk, so a
    // known beginning is not enough. SVG is an image but not a bitmap.
    const QList<std::pair<QByteArray, std::optional<QString>>> cases {
        { lwTestImageInFormat(3, 2, "png"), QStringLiteral("png") },
        { lwTestImageInFormat(3, 2, "jpeg"), QStringLiteral("jpeg") },
        { lwTestImageInFormat(3, 2, "bmp"), QStringLiteral("bmp") },
        { lwTestImageInFormat(3, 2, "tiff"), QStringLiteral("tiff") },
        { svg, std::nullopt },
        { QByteArray("<html><body>not found</body></html>"), std::nullopt },
        { lwTestImageInFormat(3, 2, "png").left(30), std::nullopt },
        { hugePng, std::nullopt },
        { QByteArray(), std::nullopt },
    };
    for (const auto& [bytes, extension] : cases)
        EXPECT_EQ(LWImageDownloadCheck::acceptedImageExtension(bytes), extension) << bytes.left(40).toHex().constData();
}
