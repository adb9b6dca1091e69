// Card images of an open document, loaded by a page of ours through the "lwdocument" scheme.

#include "DocumentController.h"
#include "LWFlashcardsDocument.h"
#include "UserDefaults.h"
#include "TestImages.h"
#include "WebTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The width serves as the mark of an image: the tests recognise what was loaded by it alone, so
// images that must be told apart need different widths.
QByteArray pngOfWidth(int width)
{
    return lwTestPngOfSolidColor(width, 2, Qt::darkGreen);
}

} // namespace

// Each attachment is requested by a real page, which reports the width of the image it got, or -1
// when the image did not load.
TEST(DeckAttachmentsScheme, PagesLoadAttachmentsOfOpenDocumentsOnly)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    DocumentController controller(defaults);
    auto document = std::make_unique<LWFlashcardsDocument>();
    ASSERT_TRUE(document->initWithType(LWFlashcardsDocument::flashcardsDocumentUTI()));
    document->addNewAttachmentWithData(pngOfWidth(3), QStringLiteral("Pic.PNG"));
    document->addNewAttachmentWithData("not an image", QStringLiteral("notes"));
    // Deck content that only claims to be a picture, a drawing with script, and a picture under
    // another type's name.
    document->addNewAttachmentWithData("<html><script>parent.location='https://example.org'</script></html>",
        QStringLiteral("page.png"));
    document->addNewAttachmentWithData("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\">"
                                       "<script>parent.location='https://example.org'</script>"
                                       "<rect width=\"9\" height=\"9\"/></svg>",
        QStringLiteral("drawing.svg"));
    // JPEG data under a PNG name. It is expected to load with its width of 5, unlike page.png,
    // whose content is no image at all.
    document->addNewAttachmentWithData(lwTestImageInFormat(5, 2, "jpeg"), QStringLiteral("photo.png"));
    // Read before the document is moved into the controller, since the pointer is empty
    // afterwards.
    const QString identifier = document->transientIdentifier();
    controller.addDocument(std::move(document));

    TestPageEnvironment environment(&controller);
    environment.load();
    ASSERT_TRUE(environment.waitUntilReady());

    const QString base = QStringLiteral("lwdocument://") + identifier + QLatin1Char('/');
    // The drawing is 9 wide, so a 9 in its row would mean that it was shown. "..%2FPic.PNG" and
    // "%2E%2E" are "../Pic.PNG" and ".." in percent-encoding: a step out of the document stays
    // refused when its characters are encoded.
    const std::pair<QString, int> cases[] = {
        { base + QStringLiteral("Pic.PNG"), 3 },
        // Decks from case-insensitive file systems may spell a link differently from the file.
        { base + QStringLiteral("pic.png"), 3 },
        { base + QStringLiteral("Other.png"), -1 },
        { base + QStringLiteral("notes"), -1 }, // no MIME type
        { base + QStringLiteral("page.png"), -1 },
        { base + QStringLiteral("drawing.svg"), -1 },
        { base + QStringLiteral("photo.png"), 5 },
        { base + QStringLiteral("..%2FPic.PNG"), -1 },
        { base + QStringLiteral("%2E%2E"), -1 },
        { QStringLiteral("lwdocument://") + QString(32, QLatin1Char('0')) + QStringLiteral("/Pic.PNG"), -1 },
    };
    for (const auto& [url, width] : cases)
        LWJSProxy_callJavaScriptFunction(
            environment.page.get(), QStringLiteral("testPage"), { QStringLiteral("loadImage"), url });
    // The images load asynchronously, so the widths are compared only once there is a result for
    // every row.
    ASSERT_TRUE(waitFor([&] { return environment.bridge.imageWidths.size() == qsizetype(std::size(cases)); }))
        << environment.bridge.imageWidths.size();
    // Results are looked up by URL, so the order in which images finish does not matter. The
    // fallback -2 keeps a URL without any report apart from a reported failure, -1.
    for (const auto& [url, width] : cases)
        EXPECT_EQ(environment.bridge.imageWidths.value(url, -2), width) << url.toStdString();
}

