// Pastes and drops the card page hands to the tree controller: cleaned HTML back to the page under the
// request's number, pending images to the download, attachments of other open decks copied, drops on
// the cover refused, malformed requests ignored.

#include "DocumentController.h"
#include "LWEditorTestSupport.h"
#include "LWPastedContentCleaner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class LWDeckTreeControllerPasteTest : public LWEditorFixture {
protected:
    // Returns only the calls this insertion caused, because taking them empties the page's list.
    // The reply must have been sent by the time cleanInsertion returns.
    QStringList insert(const QJsonObject& insertion)
    {
        controller->cleanInsertion(insertion);
        return page.takeCalls();
    }
};

TEST_F(LWDeckTreeControllerPasteTest, CleanedHtmlGoesBackAndPendingImagesToTheDownload)
{
    // The heading becomes a div without its handler, the script goes together with its content,
    // and the picture from a local file is dropped. Only the web picture remains, and it keeps its
    // width.
    const QStringList calls = insert({ { "request", 7 },
        { "markup", "<h1 onclick=\"x()\">T</h1><script>bad()</script><img src=\"https://e.org/a.png\" width=\"3\">"
                    "<img src=\"file:///etc/hostname\">" },
        { "text", "T" } });
    // Has to stop the test on failure, since firstKey must not be called on an empty map.
    ASSERT_EQ(delegate.pendingImageURLs.size(), 1);
    const QString id = delegate.pendingImageURLs.firstKey();
    EXPECT_EQ(delegate.pendingImageURLs.value(id), QStringLiteral("https://e.org/a.png"));
    // The identifier is made during the insertion, so it is read from the delegate. The same one
    // must stand in the page's placeholder, or the finished download could not be matched to its
    // picture.
    EXPECT_EQ(calls,
        QStringList { QStringLiteral("insertCleanedContent(7, <div>T</div><img src=\"pending:%1\" width=\"3\">)").arg(id) });

    // Plain text and pictures take the same road; nothing left still answers the request.
    EXPECT_EQ(insert({ { "request", 8 }, { "text", "a\nb" } }), QStringList { "insertCleanedContent(8, a<br>b)" });
    EXPECT_EQ(insert({ { "request", 9 }, { "markup", "<script>x</script>" } }),
        QStringList { "insertCleanedContent(9, )" });
    // Emptied so that the next check sees the pictures of request 10 alone. The 3 in that list is
    // no text and is passed over.
    delegate.pendingImageURLs.clear();
    insert({ { "request", 10 }, { "images", QJsonArray { "data:image/png;base64,AA", 3 } } });
    EXPECT_EQ(delegate.pendingImageURLs.values(), QStringList { "data:image/png;base64,AA" });
}

// HTML beyond the cleaner's bound: its plain text comes in instead, or the user is told why nothing did.
TEST_F(LWDeckTreeControllerPasteTest, TooLongMarkupGivesItsPlainTextOrSaysWhyNothingCameIn)
{
    // One character over the bound, so the markup is too long even before its tags are counted.
    const QString huge(LWPastedContentCleaner::kMaxContentLength + 1, QLatin1Char('x'));
    EXPECT_EQ(insert({ { "request", 11 }, { "markup", "<b>" + huge + "</b>" }, { "text", "plain" } }),
        QStringList { "insertCleanedContent(11, plain)" });
    EXPECT_TRUE(presenter.alerts.isEmpty());

    // With no text to fall back on, the page still gets an empty answer to its request, and the
    // user gets one alert.
    EXPECT_EQ(insert({ { "request", 12 }, { "markup", "<b>" + huge + "</b>" } }),
        QStringList { "insertCleanedContent(12, )" });
    ASSERT_EQ(presenter.alerts.size(), 1);
    EXPECT_EQ(presenter.alerts[0].messageText, QStringLiteral("The content is too large to insert."));
    // The digits are expected without separators, so a grouped form such as 16,777,216 would fail.
    EXPECT_TRUE(presenter.alerts[0].informativeText.contains(QStringLiteral("16777216")))
        << presenter.alerts[0].informativeText.toStdString();

    // The plain text is over the bound too and cannot stand in for the markup. This makes the
    // second alert, after the one for request 12.
    EXPECT_EQ(insert({ { "request", 13 }, { "markup", huge }, { "text", huge } }),
        QStringList { "insertCleanedContent(13, )" });
    EXPECT_EQ(presenter.alerts.size(), 2);
}

TEST_F(LWDeckTreeControllerPasteTest, AttachmentImagesStayOrComeFromAnotherOpenDeck)
{
    document->addNewAttachmentWithData("own", QStringLiteral("own.png"));
    auto other = std::make_unique<LWFlashcardsDocument>();
    other->setUserDefaults(&defaults);
    ASSERT_TRUE(other->initWithLegacyDeck(std::make_shared<LWDeck>()));
    other->addNewAttachmentWithData("other", QStringLiteral("other.png"));
    // Ownership moves to the document controller below; this pointer is kept so that the test can
    // still close the deck.
    LWFlashcardsDocument* otherDocument = other.get();
    DocumentController::sharedInstance().addDocument(std::move(other));

    // Three cases in one paste: a picture of this document under its transient identifier, one
    // that only the other open deck has, and one that no open deck has. The first is rewritten to
    // the card-attachment form, the second is copied in, and the third disappears from the HTML.
    const QStringList calls = insert({ { "request", 1 },
        { "markup",
            "<img src=\"lwdocument://" + document->transientIdentifier() + "/own.png\">"
                "<img src=\"card-attachment://other.png\"><img src=\"card-attachment://closed.png\">" } });
    // Closed before the checks, so the bytes read below have to be this document's own copy.
    otherDocument->close();
    EXPECT_EQ(calls,
        QStringList { "insertCleanedContent(1, <img src=\"card-attachment://own.png\">"
                      "<img src=\"card-attachment://other.png\">)" });
    EXPECT_EQ(document->dataForAttachmentWithName(QStringLiteral("other.png")), QByteArray("other"));
    EXPECT_FALSE(document->hasCardAttachmentWithName(QStringLiteral("closed.png")));
}

TEST_F(LWDeckTreeControllerPasteTest, DropsOnTheCoverAndMalformedRequestsInsertNothing)
{
    // The first row is well formed but meant for the cover. The others have no request number, a
    // fraction, or a number given as text. None gets a reply, unlike a valid request whose content
    // was cleaned away, which is answered with empty HTML.
    const QJsonObject rows[] = {
        { { "request", 3 }, { "markup", "<img src=\"https://e.org/a.png\">" }, { "coverIcon", true } },
        { { "markup", "x" } },
        { { "request", 1.5 }, { "markup", "x" } },
        { { "request", "2" }, { "markup", "x" } },
    };
    for (const QJsonObject& row : rows)
        EXPECT_EQ(insert(row), QStringList()) << QJsonDocument(row).toJson().toStdString();
    // An object written out as text is not an object, so it is ignored even though it would parse.
    controller->cleanInsertion(QJsonValue(QStringLiteral("{\"request\": 1}")));
    EXPECT_TRUE(page.calls.isEmpty());
    // The web picture in the cover row must not have been queued for download either.
    EXPECT_TRUE(delegate.pendingImageURLs.isEmpty());
}

} // namespace
