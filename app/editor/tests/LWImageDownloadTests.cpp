// Images entering a deck: fetching from a stand-in web server with its time limit and size cap, and
// how images are stored and shown. (What a download accepts: sanitize/LWImageDownloadCheckTests.cpp.)

#include "LWCardImageSupport.h"
#include "LWEditorTestSupport.h"
#include "LWImageAttachments.h"
#include "LWImageDownloadCheck.h"
#include "LWImageDownloader.h"
#include "TestImages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTcpServer>
#include <QTcpSocket>

// --- Fetching from a stand-in server ---------------------------------------------------------------------------

namespace {

// Answers each connection by the request's path: /image.png an image, /page.html a web page,
// /big with a length beyond the cap, /endless bytes without a length until the client goes, /slow
// never.
class StandInServer : public QObject {
public:
    // Public because the test compares delivered bytes with it and builds a data address from it.
    // It is 900 pixels wide, more than the 850 a stored image keeps, yet it must arrive unchanged:
    // the download does not scale.
    QByteArray image = lwTestPngOfSolidColor(900, 30, Qt::blue);

    StandInServer()
    {
        // Port 0 lets the system pick a free port, so test runs side by side do not collide; url()
        // asks for the port chosen.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                // A socket goes once its client hangs up, which is also how the /slow and /endless
                // connections end. Those still open at the end are children of the server and go
                // with it.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path));
    }

private:
    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        // The request begins like "GET /image.png HTTP/1.1", so the second word is the path. With
        // fewer words value() gives an empty array, which matches no branch and gets no answer.
        const QByteArray path = request.split(' ').value(1);
        const auto reply = [socket](const QByteArray& type, const QByteArray& body) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        };
        // The second path has no file ending, so the png extension the test expects for it has to
        // come from somewhere other than the address.
        if (path == "/image.png" || path == "/noextension")
            reply("image/png", image);
        else if (path == "/page.png")
            reply("image/png", "<html><body>a page, not an image</body></html>");
        else if (path == "/big")
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n" + QByteArray(1000, 'x'));
        else if (path == "/endless") {
            // With no length announced, the client cannot refuse this body up front; it has to
            // count the bytes as they come.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
            // The timer belongs to the socket and stops with it, so nothing is written to a socket
            // that is gone. At 64 KiB a tick, 16 ticks reach the test's cap of 1 MiB.
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->write(QByteArray(64 * 1024, 'x')); });
            timer->start(1);
        }
        // "/slow": no answer at all.
    }

    QTcpServer server;
};

} // namespace

TEST(LWImageDownloader, WebImagesAreFetchedWithinTheTimeLimitAndTheSizeCap)
{
    StandInServer server;
    LWImageDownloader::Limits limits;
    // Short, so that /slow, which never answers, does not hold up the test for long.
    limits.timeLimit = std::chrono::milliseconds(1500);
    limits.maxBytes = 1024 * 1024;

    // The map is sorted by id, which fixes the order p1 to p8. Three get through: p1, p7 and p8.
    // The page posing as a PNG, the oversized, endless and silent answers and the local file
    // deliver nothing, and none of them keeps the later ones from being fetched.
    const QMap<QString, QString> pending {
        { QStringLiteral("p1"), server.url("/image.png") },
        { QStringLiteral("p2"), server.url("/page.png") },
        { QStringLiteral("p3"), server.url("/big") },
        { QStringLiteral("p4"), server.url("/endless") },
        { QStringLiteral("p5"), server.url("/slow") },
        { QStringLiteral("p6"), QStringLiteral("file:///etc/hostname") },
        { QStringLiteral("p7"), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(server.image.toBase64()) },
        { QStringLiteral("p8"), server.url("/noextension") },
    };
    QObject context;
    QStringList delivered;
    // The callback refers to local variables of this test, so the walk has to be finished and its
    // deliveries handled before they go out of scope.
    QFuture<void> walk = LWImageDownloader::downloadInBackground(pending, QString(), limits, &context,
        [&](const QString& id, const QByteArray& bytes, const QString& extension) {
            delivered << id + QLatin1Char(' ') + extension;
            EXPECT_EQ(bytes, server.image);
        });
    ASSERT_TRUE(QTest::qWaitFor([&walk] { return walk.isFinished(); }, 60000));
    // The walk can finish while its last deliveries are still queued here; this turn of the event
    // loop handles them before the list is compared.
    QTest::qWait(0);
    EXPECT_EQ(delivered, QStringList({ "p1 png", "p7 png", "p8 png" }));

    // A context that is gone by the time an image arrives gets nothing.
    delivered.clear();
    // Held by a pointer so that it can be destroyed while the download is still under way.
    auto gone = std::make_unique<QObject>();
    walk = LWImageDownloader::downloadInBackground({ { QStringLiteral("p1"), server.url("/image.png") } }, QString(),
        limits, gone.get(), [&](const QString& id, const QByteArray&, const QString&) { delivered << id; });
    // Deliveries are queued to this thread, which handles none before the context is gone.
    gone.reset();
    ASSERT_TRUE(QTest::qWaitFor([&walk] { return walk.isFinished(); }, 60000));
    // Gives a delivery that was queued in spite of the missing context its chance to run, so that
    // the empty list proves something.
    QTest::qWait(0);
    EXPECT_TRUE(delivered.isEmpty());
}

// --- Storing images -------------------------------------------------------------------------------------------

class LWImageAttachmentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document.setUserDefaults(&defaults);
        // An empty deck is enough, since these tests look at attachments and not at cards.
        ASSERT_TRUE(document.initWithLegacyDeck(std::make_shared<LWDeck>()));
    }
    void TearDown() override { document.close(); }

    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWFlashcardsDocument document;
};

TEST_F(LWImageAttachmentsTest, WideImagesAreStoredScaledAndUnknownTypesUnchangedWithoutSize)
{
    const QByteArray wide = lwTestPngOfSolidColor(2000, 1000, QColor(10, 20, 30, 128));
    // The width of 2000 is brought down to 850, a factor of 0.425, and the height of 1000 follows
    // to 425.
    const std::optional<LWAttachedImageInfo> scaled
        = LWImageAttachments::attachmentDetailsForImageData(document, wide, QStringLiteral("png"));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->scaledSize, QSizeF(850, 425));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.png$")).match(scaled->imageFileName).hasMatch())
        << scaled->imageFileName.toStdString();
    EXPECT_TRUE(document.hasCardAttachmentWithName(scaled->imageFileName));
    // The snippet shows the image at half its stored size, 425 by 212.5 rounded up to 213, and
    // carries the stored size in the native attributes.
    EXPECT_EQ(LWImageAttachments::htmlSnippetForImages({ *scaled }),
        QStringLiteral("<img width=\"425\" height=\"213\" data-lw-native-width=\"850\" data-lw-native-height=\"425\" "
                       "src=\"card-attachment://%1\">")
            .arg(scaled->imageFileName));

    // A TIFF is stored under the extension given, but its size of 5 x 4 is not reported:
    // scaledSize stays a default QSizeF, and the snippet then leaves out all four size attributes.
    const QByteArray tiff = lwTestImageInFormat(5, 4, "tiff");
    const std::optional<LWAttachedImageInfo> unknown
        = LWImageAttachments::attachmentDetailsForImageData(document, tiff, QStringLiteral("tif"));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->imageFileName.endsWith(QStringLiteral(".tif")));
    EXPECT_EQ(unknown->scaledSize, QSizeF());
    EXPECT_EQ(LWImageAttachments::htmlSnippetForImages({ *unknown }),
        QStringLiteral("<img src=\"card-attachment://%1\">").arg(unknown->imageFileName));

    // Bytes of a known type that are no image are not stored.
    EXPECT_FALSE(LWImageAttachments::attachmentDetailsForImageData(document, "not a png", QStringLiteral("png")));
    // Empty data is refused in the same way as wrong data.
    EXPECT_FALSE(LWImageAttachments::attachmentDetailsForImageData(document, QByteArray(), QStringLiteral("png")));

    // Files: unreadable ones are skipped, the order is kept.
    const QString file = folder.filePath(QStringLiteral("photo.PNG"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lwTestPngOfSolidColor(30, 20, Qt::red));
    // Closed before the images are attached, so that the whole file is on disk when it is read.
    out.close();
    // The missing file comes first and leaves no empty entry behind, so the photo is at index 0.
    const QList<LWAttachedImageInfo> files = LWImageAttachments::attachImageFiles(document,
        { QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.png"))), QUrl::fromLocalFile(file) });
    ASSERT_EQ(files.size(), 1);
    // At 30 x 20 the image is well under the width of 850 and keeps its size; small images are not
    // enlarged.
    EXPECT_EQ(files[0].scaledSize, QSizeF(30, 20));
}
