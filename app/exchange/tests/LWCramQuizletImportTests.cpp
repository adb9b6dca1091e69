#include "LWCramQuizletDownload.h"
#include "LWCramQuizletSets.h"
#include "LWExchangeTestSupport.h"
#include "LWLocalizedStrings.h"
#include "LWLoopbackHttpStub.h"
#include "LWMainBundleStrings.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString key(const char* name)
{
    return LWMainBundleLocalizedString(QString::fromLatin1(name));
}

std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}

} // namespace

TEST(LWCramQuizletSets, AddressesNameServiceAndSet)
{
    const QString cram = QStringLiteral("cram.test");
    const QString quizlet = QStringLiteral("quizlet.test");
    struct Case {
        const char* address;
        LWCardSetService prompt;
        LWCardSetService service;
        std::optional<QString> identifier;
    };
    const Case cases[] = {
        { "https://cram.test/flashcards/example-12345", LWCardSetService::Quizlet, LWCardSetService::Cram, text("12345") },
        { "https://cram.test/flashcards/example-12345/", LWCardSetService::Cram, LWCardSetService::Cram, std::nullopt },
        { "https://cram.test/flashcards/vocabulaire-été", LWCardSetService::Cram, LWCardSetService::Cram, text("été") },
        { "https://quizlet.test/12345/example-flash-cards/", LWCardSetService::Cram, LWCardSetService::Quizlet,
            text("12345") },
        { "https://quizlet.test/12345", LWCardSetService::Quizlet, LWCardSetService::Quizlet, std::nullopt },
        // The domain test ignores case, the set pattern does not.
        { "https://QUIZLET.TEST/12345/x/", LWCardSetService::Cram, LWCardSetService::Quizlet, std::nullopt },
        // A dot of the domain is no wildcard.
        { "https://quizletXtest/12345/x/", LWCardSetService::Quizlet, LWCardSetService::Quizlet, std::nullopt },
        // Neither domain: the prompt's service.
        { "https://example.org/sets-42", LWCardSetService::Cram, LWCardSetService::Cram, text("42") },
    };
    for (const Case& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        const LWCardSetService service = LWCramQuizletSets::serviceForAddress(address, c.prompt, cram, quizlet);
        EXPECT_EQ(service, c.service) << c.address;
        const std::optional<QString> identifier = service == LWCardSetService::Cram
            ? LWCramQuizletSets::_parseCramSetIdentifier(address)
            : LWCramQuizletSets::_parseQuizletSetIdentifier(address, quizlet);
        EXPECT_EQ(identifier, c.identifier) << c.address;
    }
}

TEST(LWCramQuizletSets, RepliesOfTheWrongShapeAreRefused)
{
    struct Case {
        LWCardSetService service;
        const char* body;
        int items; // -1: refused
    };
    const Case cases[] = {
        { LWCardSetService::Cram, R"([{"cards":[{"front":"a"},{"front":"b"}]}])", 2 },
        { LWCardSetService::Cram, R"([])", -1 },
        { LWCardSetService::Cram, R"([{},{}])", -1 },
        { LWCardSetService::Cram, R"([{"cards":{}}])", -1 },
        { LWCardSetService::Cram, "<html><body>Not found</body></html>", -1 },
        { LWCardSetService::Cram, "", -1 },
        { LWCardSetService::Quizlet, R"({"terms":[]})", 0 },
        { LWCardSetService::Quizlet, R"({"terms":null})", -1 },
        { LWCardSetService::Quizlet, R"([{"terms":[]}])", -1 },
        // Malformed UTF-8 inside a text is replaced, not refused.
        { LWCardSetService::Quizlet, "{\"terms\":[{\"term\":\"a\xff\"}]}", 1 },
    };
    for (const Case& c : cases) {
        const std::optional<QJsonArray> items = LWCramQuizletSets::itemsOfReply(c.service, QByteArray(c.body));
        EXPECT_EQ(items ? int(items->size()) : -1, c.items) << c.body;
    }
}

TEST(LWCramQuizletSets, ItemsBecomeEscapedSidesWithHints)
{
    const auto item = [](LWCardSetService service, const char* json) {
        return LWCramQuizletSets::itemFromValue(service, QJsonDocument::fromJson(json).object());
    };
    const std::optional<LWCardSetItem> cram
        = item(LWCardSetService::Cram, R"({"front":"a&b <i>","back":"x\r\ny\rz","hint":"  ","image_url":7})");
    ASSERT_TRUE(cram);
    EXPECT_EQ(LWCramQuizletSets::sideHTML(cram->front, {}), QStringLiteral("a&amp;b &lt;i&gt;"));
    EXPECT_EQ(LWCramQuizletSets::sideHTML(cram->back, {}), QStringLiteral("x<br/>\ny<br/>\nz"));
    EXPECT_EQ(LWCramQuizletSets::trimmedHint(cram->hint), std::nullopt);
    EXPECT_EQ(cram->answerImageURL, std::nullopt); // a number is no address
    EXPECT_EQ(LWCramQuizletSets::sideHTML(std::nullopt, QStringLiteral("Question…")), QStringLiteral("Question…"));
    EXPECT_EQ(LWCramQuizletSets::frontWithHint(QStringLiteral("f"), QStringLiteral("h")),
        QStringLiteral("<div>f</div><div>Hint: h</div>"));

    const std::optional<LWCardSetItem> quizlet
        = item(LWCardSetService::Quizlet, R"({"term":"t","definition":null,"image":{"url":"http://x/a.jpg"}})");
    ASSERT_TRUE(quizlet);
    EXPECT_EQ(quizlet->front, QStringLiteral("t"));
    EXPECT_EQ(quizlet->back, std::nullopt);
    EXPECT_EQ(quizlet->answerImageURL, QStringLiteral("http://x/a.jpg"));
    EXPECT_FALSE(LWCramQuizletSets::itemFromValue(LWCardSetService::Quizlet, QJsonValue(3)));
    EXPECT_FALSE(item(LWCardSetService::Quizlet, R"({"image":"http://x/a.jpg"})")->answerImageURL);
}

class LWCramQuizletDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        endpoints = stubEndpoints(stub.base());
    }

    // Runs a download of `address` and answers whether it ended in time.
    bool download(LWCardSetService service, const QString& address, const LWHTTPLimits& limits = {})
    {
        LWCramQuizletDownload operation(service, endpoints, address);
        operation.setTemporaryFolder(folder.path());
        operation.setLimits(limits);
        operation.setDidDownloadCards([this](const LWStudyCardList& list, const QMap<QString, QByteArray>& map) {
            handOvers++;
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
    const QByteArray wide = imageBytes(850, 100, "PNG");
    stub.setRoute("GET", "/img/q.png", { 200, "image/png", wide });
    stub.setRoute("GET", "/img/h.gif", { 200, "image/gif", imageBytes(20, 10, "PNG") });
    const QByteArray reply = QStringLiteral(R"([{"cards":[
        {"front":"a&b","back":"x\r\ny","hint":"  ","image_front":"%1/img/q.png"},
        {"front":"f","hint":" h ","image_hint":"%1/img/h.gif"}]}])")
                                 .arg(stub.base())
                                 .toUtf8();
    stub.setRoute("GET", "/v2/sets/12345?client_id=cram-test-id", { 200, "application/json", reply });

    ASSERT_TRUE(download(LWCardSetService::Cram, QStringLiteral("https://cram.test/flashcards/example-12345")));
    EXPECT_FALSE(reporter.failed) << reporter.failure.value_or(QString()).toStdString();
    EXPECT_EQ(handOvers, 1);
    EXPECT_TRUE(onMainThread);
    ASSERT_EQ(cards.size(), 2);
    ASSERT_EQ(images.size(), 2);
    // The wide PNG is scaled to 425 pixels and stored under a fresh name.
    QString questionImage;
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        EXPECT_TRUE(it.key().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.(png|jpg|gif)$"))))
            << it.key().toStdString();
        if (cards[0]->top()->contains(it.key()))
            questionImage = it.key();
    }
    ASSERT_FALSE(questionImage.isEmpty());
    EXPECT_EQ(QImage::fromData(images.value(questionImage)).width(), 425);
    EXPECT_TRUE(cards[0]->top()->startsWith(QStringLiteral("<div style=\"text-align:center\"><img width=\"425\" height=\"50\"")))
        << cards[0]->top()->toStdString();
    EXPECT_TRUE(cards[0]->top()->endsWith(QStringLiteral("</div>a&amp;b")));
    EXPECT_EQ(cards[0]->bottom(), QStringLiteral("x<br/>\ny"));
    // A hint image with a hint text: the front is wrapped.
    EXPECT_TRUE(cards[1]->top()->startsWith(QStringLiteral("<div>f</div><div>Hint: <div style=\"text-align:center\">")));
    EXPECT_TRUE(cards[1]->top()->endsWith(QStringLiteral("</div>h</div>")));
    EXPECT_EQ(cards[1]->bottom(), LWDeckViewLocalizedString(QStringLiteral("NewCardBottomInitialValue")));
    EXPECT_EQ(reporter.progresses.last(), 1.0);
    EXPECT_EQ(reporter.steps.last(), QStringLiteral("2 cards imported."));
    // The working folder is gone.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(LWCramQuizletDownloadTest, QuizletSetAndItsAnswerImage)
{
    stub.setRoute("GET", "/img/a.jpg", { 200, "image/jpeg", imageBytes(40, 30, "JPEG") });
    stub.setRoute("GET", "/2.0/sets/777?client_id=quizlet-test-id",
        { 200, "application/json",
            QStringLiteral(R"({"terms":[{"term":"t","definition":"d","image":{"url":"%1/img/a.jpg"}}]})")
                .arg(stub.base())
                .toUtf8() });
    ASSERT_TRUE(download(LWCardSetService::Quizlet, QStringLiteral("https://quizlet.test/777/words/")));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->top(), QStringLiteral("t"));
    EXPECT_TRUE(cards[0]->bottom()->endsWith(QStringLiteral("</div>d")));
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(images.firstKey().endsWith(QStringLiteral(".jpg")));
}

TEST_F(LWCramQuizletDownloadTest, FailuresEndWithTheirMessageAndHandNothingOver)
{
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reporter.failed = false;
        reporter.cancelled = false;
        handOvers = 0;
        if (!c.route.isEmpty()) {
            LWLoopbackHttpStub::Route answer = c.answer;
            answer.body.replace("BASE", stub.base().toUtf8());
            stub.setRoute("GET", c.route, answer);
        }
        ASSERT_TRUE(download(c.service, QString::fromUtf8(c.address)));
        EXPECT_TRUE(reporter.failed);
        QString expected = key(c.failureKey);
        if (c.argument)
            expected = expected.replace(expected.contains(QLatin1String("%ld")) ? QStringLiteral("%ld") : QStringLiteral("%@"),
                *c.argument);
        EXPECT_EQ(reporter.failure, expected);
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
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stub.requestCount(target) == 1)
            reporter.cancelled = true;
    });
    poll.start(5);
    ASSERT_TRUE(download(LWCardSetService::Quizlet, QStringLiteral("https://quizlet.test/9/"), {}));
    EXPECT_FALSE(reporter.failed);
    EXPECT_EQ(handOvers, 0);
    EXPECT_EQ(stub.requestCount("/2.0/sets/9?client_id=quizlet-test-id"), 1);
}

TEST_F(LWCramQuizletDownloadTest, AReplyThatNeverComesEndsAtTheTimeLimit)
{
    stub.setRoute("GET", "/2.0/sets/8?client_id=quizlet-test-id", { 200, "application/json", "{}", -1 });
    LWHTTPLimits limits;
    limits.timeLimit = std::chrono::milliseconds(300);
    ASSERT_TRUE(download(LWCardSetService::Quizlet, QStringLiteral("https://quizlet.test/8/"), limits));
    EXPECT_EQ(reporter.failure, key("QuizletDownloadErrorRetrievingCards"));
}
