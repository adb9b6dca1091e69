/*
 * Runs whole card-set downloads against a loopback HTTP server and checks what reaches the caller:
 * cards, images, progress, failure text and leftovers on disk. Each test sets routes on the stub,
 * then calls the fixture's download, which runs the operation on a worker and records its
 * hand-over in the fixture's members. The expectations read those members and the recording
 * reporter afterwards. Routes include the query, so a request with another set number or client
 * identifier finds no prepared answer.
 */
#include "LWCramQuizletDownload.h"
#include "LWCramQuizletSets.h"
#include "LWExchangeTestSupport.h"
#include "LWLoopbackHttpStub.h"
#include "LWMainBundleStrings.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Looks the message up as the application does, so the expectations follow the localized strings
// and not a copy of them.
QString key(const char* name)
{
    return LWMainBundleLocalizedString(QString::fromLatin1(name));
}

std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}

} // namespace

// Holds the server, the folder and the recorded results for one test. GoogleTest makes a new
// fixture for each test, but a test that downloads several times must reset the counters and flags
// itself.
class LWCramQuizletDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid folder the later checks for an empty one would prove nothing, so the
        // test stops here.
        ASSERT_TRUE(folder.isValid());
        endpoints = stubEndpoints(stub.base());
    }

    // Runs a download of `address` and answers whether it ended in time.
    bool download(LWCardSetService service, const QString& address, const LWHTTPLimits& limits = {})
    {
        LWCramQuizletDownload operation(service, endpoints, address);
        // Directs the working files into the test's own folder, where the tests can check that
        // nothing is left behind.
        operation.setTemporaryFolder(folder.path());
        operation.setLimits(limits);
        operation.setDidDownloadCards([this](const LWStudyCardList& list, const QMap<QString, QByteArray>& map) {
            handOvers++;
            // Recorded inside the callback, because only there can it be seen which thread the
            // hand-over runs on; the operation itself runs on a worker.
            onMainThread = QThread::currentThread() == qApp->thread();
            cards = list;
            images = map;
        });
        return runOnWorker([&] { operation.run(reporter); });
    }

    LWLoopbackHttpStub stub;
    QTemporaryDir folder;
    LWServiceEndpoints endpoints;
    RecordingReporter reporter;
    int handOvers = 0;
    bool onMainThread = false;
    LWStudyCardList cards;
    QMap<QString, QByteArray> images;
};

TEST_F(LWCramQuizletDownloadTest, CramSetWithImagesArrivesOnceOnTheMainThread)
{
    // Wider than the expected 425 pixels, so it has to be scaled: 850 x 100 becomes 425 x 50, the
    // size the card's markup must state.
    const QByteArray wide = imageBytes(850, 100, "PNG");
    stub.setRoute("GET", "/img/q.png", { 200, "image/png", wide });
    // The bytes are PNG although the address and the content type say GIF; the picture is still
    // expected among the two images.
    stub.setRoute("GET", "/img/h.gif", { 200, "image/gif", imageBytes(20, 10, "PNG") });
    // The first card has a hint of spaces only, which must count as no hint. The second has no
    // "back" at all and a hint padded with spaces, which must arrive trimmed.
    const QByteArray reply = QStringLiteral(R"([{"cards":[
        {"front":"a&b","back":"x\r\ny","hint":"  ","image_front":"%1/img/q.png"},
        {"front":"f","hint":" h ","image_hint":"%1/img/h.gif"}]}])")
                                 .arg(stub.base())
                                 .toUtf8();
    // The set number 12345 is the end of the page address requested below, after the last hyphen.
    stub.setRoute("GET", "/v2/sets/12345?client_id=cram-test-id", { 200, "application/json", reply });

    ASSERT_TRUE(download(LWCardSetService::Cram, QStringLiteral("https://cram.test/flashcards/example-12345")));
    EXPECT_FALSE(reporter.failed) << reporter.failure.value_or(QString()).toStdString();
    EXPECT_EQ(handOvers, 1);
    EXPECT_TRUE(onMainThread);
    ASSERT_EQ(cards.size(), 2);
    ASSERT_EQ(images.size(), 2);
    // The wide PNG is scaled to 425 pixels and stored under a fresh name.
    QString questionImage;
    // The names are generated, so the question's picture is found by looking for each name in the
    // first card's markup. The pattern checks the form: 32 hexadecimal digits and a known
    // extension.
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        EXPECT_TRUE(it.key().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.(png|jpg|gif)$"))))
            << it.key().toStdString();
        if (cards[0]->top()->contains(it.key()))
            questionImage = it.key();
    }
    // If no name occurs in the card, the lookup below would yield an empty image with width 0 and
    // hide the real cause.
    ASSERT_FALSE(questionImage.isEmpty());
    EXPECT_EQ(QImage::fromData(images.value(questionImage)).width(), 425);
    EXPECT_TRUE(cards[0]->top()->startsWith(QStringLiteral("<div style=\"text-align:center\"><img width=\"425\" height=\"50\"")))
        << cards[0]->top()->toStdString();
    // The picture comes before the text, and the text is escaped for HTML: "a&b" becomes
    // "a&amp;b".
    EXPECT_TRUE(cards[0]->top()->endsWith(QStringLiteral("</div>a&amp;b")));
    // One CR LF pair becomes a single break, not two.
    EXPECT_EQ(cards[0]->bottom(), QStringLiteral("x<br/>\ny"));
    // A hint image with a hint text: the front is wrapped.
    EXPECT_TRUE(cards[1]->top()->startsWith(QStringLiteral("<div>f</div><div>Hint: <div style=\"text-align:center\">")));
    EXPECT_TRUE(cards[1]->top()->endsWith(QStringLiteral("</div>h</div>")));
    // A side the service left out is empty, never the card page's placeholder.
    EXPECT_EQ(cards[1]->bottom(), QString());
    EXPECT_EQ(reporter.progresses.last(), 1.0);
    EXPECT_EQ(reporter.steps.last(), QStringLiteral("2 cards imported."));
    // The working folder is gone.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(LWCramQuizletDownloadTest, QuizletSetAndItsAnswerImage)
{
    stub.setRoute("GET", "/img/a.jpg", { 200, "image/jpeg", imageBytes(40, 30, "JPEG") });
    // Here the set number is the first part of the path, 777, and the word after it plays no role
    // in the request.
    stub.setRoute("GET", "/2.0/sets/777?client_id=quizlet-test-id",
        { 200, "application/json",
            QStringLiteral(R"({"terms":[{"term":"t","definition":"d","image":{"url":"%1/img/a.jpg"}}]})")
                .arg(stub.base())
                .toUtf8() });
    ASSERT_TRUE(download(LWCardSetService::Quizlet, QStringLiteral("https://quizlet.test/777/words/")));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->top(), QStringLiteral("t"));
    // The term's image belongs to the definition, so it goes on the bottom while the top stays
    // plain text.
    EXPECT_TRUE(cards[0]->bottom()->endsWith(QStringLiteral("</div>d")));
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(images.firstKey().endsWith(QStringLiteral(".jpg")));
}

TEST_F(LWCramQuizletDownloadTest, FailuresEndWithTheirMessageAndHandNothingOver)
{
    // One failing download. An empty route means that no reply is prepared; failureKey names the
    // expected message, and argument is the text put into its placeholder, absent when the message
    // has none.
    struct Case {
        const char* name;
        LWCardSetService service;
        const char* address;
        QByteArray route;
        LWLoopbackHttpStub::Route answer;
        const char* failureKey;
        std::optional<QString> argument;
    };
    const QByteArray html = "<html><body>Not found</body></html>";
    // A valid PNG answered with 200, so the case using it differs from the successful downloads in
    // the query after the file name.
    stub.setRoute("GET", "/img/p.png?x=1", { 200, "image/png", imageBytes(10, 10, "PNG") });
    const Case cases[] = {
        { "no set in the address", LWCardSetService::Cram, "https://cram.test/", "", {},
            "CramDownloadUnableToIdentifySetFormat", text("https://cram.test/") },
        { "404 with HTML", LWCardSetService::Cram, "https://cram.test/x-1", "/v2/sets/1?client_id=cram-test-id",
            { 404, "text/html", html }, "CramDownloadErrorReadingCards", std::nullopt },
        { "empty list", LWCardSetService::Cram, "https://cram.test/x-2", "/v2/sets/2?client_id=cram-test-id",
            { 200, "application/json", "[]" }, "CramDownloadErrorReadingCards", std::nullopt },
        { "items that are no dictionaries", LWCardSetService::Quizlet, "https://quizlet.test/3/",
            "/2.0/sets/3?client_id=quizlet-test-id", { 200, "application/json", R"({"terms":[1]})" },
            "CramDownloadErrorReadingCardData", std::nullopt },
        // Addresses from the reply are fetched only over the web: a local file is never read.
        { "file image", LWCardSetService::Quizlet, "https://quizlet.test/4/", "/2.0/sets/4?client_id=quizlet-test-id",
            { 200, "application/json", R"({"terms":[{"term":"t","image":{"url":"file:///etc/hostname.png"}}]})" },
            "CramDownloadErrorDownloadingImageFormat", text("1") },
        { "unknown image type", LWCardSetService::Quizlet, "https://quizlet.test/5/",
            "/2.0/sets/5?client_id=quizlet-test-id",
            { 200, "application/json", R"({"terms":[{"term":"t","image":{"url":"BASE/img/p.png?x=1"}}]})" },
            "CramDownloadErrorDownloadingImageFormat", text("1") },
        // A picture is kept only from a 2xx answer whose bytes decode as one: a 404 is a failed
        // picture even when its body is an image, and so is a page the server calls an image.
        { "picture answered 404", LWCardSetService::Quizlet, "https://quizlet.test/6/",
            "/2.0/sets/6?client_id=quizlet-test-id",
            { 200, "application/json", R"({"terms":[{"term":"t","image":{"url":"BASE/img/gone.png"}}]})" },
            "CramDownloadErrorDownloadingImageFormat", text("1") },
        { "HTML as a picture", LWCardSetService::Quizlet, "https://quizlet.test/7/",
            "/2.0/sets/7?client_id=quizlet-test-id",
            { 200, "application/json", R"({"terms":[{"term":"t","image":{"url":"BASE/img/page.png"}}]})" },
            "CramDownloadErrorDownloadingImageFormat", text("1") },
    };
    stub.setRoute("GET", "/img/gone.png", { 404, "image/png", imageBytes(10, 10, "PNG") });
    // The body is markup under a picture's content type and extension, so only looking at the
    // bytes can tell that it is no image.
    stub.setRoute("GET", "/img/page.png",
        { 200, "image/png", "<html><meta http-equiv=refresh content='0;url=card-attachment://f.html'></html>" });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reporter is shared by all cases; a failure left over from the previous one would
        // satisfy the check below even if this download succeeded.
        reporter.failed = false;
        reporter.cancelled = false;
        handOvers = 0;
        if (!c.route.isEmpty()) {
            LWLoopbackHttpStub::Route answer = c.answer;
            // The stub's address is known only at run time, so the replies in the table carry BASE
            // in its place. The copy leaves the constant table untouched.
            answer.body.replace("BASE", stub.base().toUtf8());
            // Routes stay set for the following cases, which do not collide because each case with
            // a route uses its own set number.
            stub.setRoute("GET", c.route, answer);
        }
        ASSERT_TRUE(download(c.service, QString::fromUtf8(c.address)));
        EXPECT_TRUE(reporter.failed);
        QString expected = key(c.failureKey);
        // Formats take either a number (%ld) or a text (%@). For the picture cases the argument is
        // "1", for the first case the address itself.
        if (c.argument)
            expected = expected.replace(expected.contains(QLatin1String("%ld")) ? QStringLiteral("%ld") : QStringLiteral("%@"),
                *c.argument);
        EXPECT_EQ(reporter.failure, expected);
        // Checked for the picture cases too, where the card list was already read: a set with a
        // failed picture is not handed over in part.
        EXPECT_EQ(handOvers, 0);
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

TEST_F(LWCramQuizletDownloadTest, CancelDuringASlowReplyStopsAtOnceWithoutResult)
{
    const QByteArray target = "/2.0/sets/9?client_id=quizlet-test-id";
    stub.setRoute("GET", target, { 200, "application/json", "{\"terms\":[]}", -1 });
    // Cancelled as soon as the request is out; the transfer's own limit (a minute) never comes into it.
    QTimer poll;
    // Waits for the request to be counted before cancelling. A flag set earlier could stop the
    // operation before it sent anything, and the transfer would not be tested.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stub.requestCount(target) == 1)
            reporter.cancelled = true;
    });
    poll.start(5);
    // The empty braces keep the default limits, so a download that ends in time was ended by the
    // cancellation.
    ASSERT_TRUE(download(LWCardSetService::Quizlet, QStringLiteral("https://quizlet.test/9/"), {}));
    EXPECT_FALSE(reporter.failed);
    EXPECT_EQ(handOvers, 0);
    // Still one request: cancelling does not lead to another attempt.
    EXPECT_EQ(stub.requestCount("/2.0/sets/9?client_id=quizlet-test-id"), 1);
}

TEST_F(LWCramQuizletDownloadTest, AReplyThatNeverComesEndsAtTheTimeLimit)
{
    stub.setRoute("GET", "/2.0/sets/8?client_id=quizlet-test-id", { 200, "application/json", "{}", -1 });
    LWHTTPLimits limits;
    // Short enough for the download to end well within the default limit of a minute.
    limits.timeLimit = std::chrono::milliseconds(300);
    ASSERT_TRUE(download(LWCardSetService::Quizlet, QStringLiteral("https://quizlet.test/8/"), limits));
    // A timeout has its own message for retrieving the cards, distinct from those for replies that
    // arrived but could not be read.
    EXPECT_EQ(reporter.failure, key("QuizletDownloadErrorRetrievingCards"));
}
