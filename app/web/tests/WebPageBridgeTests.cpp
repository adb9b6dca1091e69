// The page bridge against a real page: the test page (resources/web/test/bridge.html) served through
// our page scheme, with the policy script-src 'self' and its script injected into the application
// world.

#include "LWPageCallQueue.h"
#include "WebTestSupport.h"
#include "WebViewWebExtensions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebChannel>
#include <QWebEngineScript>

namespace {

QJsonArray parsedArray(const QVariant& json)
{
    return QJsonDocument::fromJson(json.toString().toUtf8()).array();
}

} // namespace

TEST(WebPageBridge, CallsMadeBeforeTheLoadArriveAfterItInOrder)
{
    TestPageEnvironment environment;
    LWPageCallQueue queue(environment.page.get());
    QList<QVariant> results;
    const auto collect = [&results](const QVariant& value) { results.append(value); };
    queue.callJavaScriptFunction(
        QStringLiteral("testPage"), { QStringLiteral("record"), QStringLiteral("first") }, collect);
    queue.callJavaScriptFunction(QStringLiteral("testPage"), { QStringLiteral("record"), 2 }, collect);
    queue.callJavaScriptFunction(QStringLiteral("testPage"), { QStringLiteral("record"), QVariant() }, collect);
    EXPECT_EQ(queue.heldCallCount(), 3);

    environment.load();
    ASSERT_TRUE(environment.waitUntilReady());
    EXPECT_TRUE(results.isEmpty());
    queue.setReady(true);
    EXPECT_EQ(queue.heldCallCount(), 0);
    queue.callJavaScriptFunction(QStringLiteral("testPage"), { QStringLiteral("record"), true }, collect);
    ASSERT_TRUE(waitFor([&results] { return results.size() == 4; }));
    EXPECT_EQ(results, (QList<QVariant> { 1.0, 2.0, 3.0, 4.0 }));
    EXPECT_EQ(
        parsedArray(callAndWait(environment.page.get(), QStringLiteral("testPage"), { QStringLiteral("recorded") })),
        (QJsonArray { QStringLiteral("first"), 2, QJsonValue::Null, true }));
}

TEST(WebPageBridge, ArgumentsArriveAsTheyWereGivenAndFailuresGiveNoResult)
{
    TestPageEnvironment environment;
    environment.load();
    ASSERT_TRUE(environment.waitUntilReady());
    QWebEnginePage* page = environment.page.get();

    const QString tricky
        = QStringLiteral("quote \" apostrophe ' backslash \\ newline \n separators \u2028\u2029 </script>");
    struct Case {
        QVariantList arguments;
        QJsonArray expected;
    };
    const Case cases[] = {
        { { tricky }, { tricky } },
        { { QVariantList { QStringLiteral("c1"), 2 } }, { QStringLiteral("[\"c1\",2]") } },
        { { QVariantMap { { QStringLiteral("top"), QStringLiteral("x\"y") } } },
            { QStringLiteral("{\"top\":\"x\\\"y\"}") } },
        { { QStringLiteral("a"), QVariant(), true }, { QStringLiteral("a"), QJsonValue::Null, true } },
        { { 42, 2.5, false }, { 42, 2.5, false } },
        { {}, {} },
    };
    for (const Case& c : cases) {
        QVariantList items { QStringLiteral("echo") };
        items += c.arguments;
        EXPECT_EQ(parsedArray(callAndWait(page, QStringLiteral("testPage"), items)), c.expected)
            << QJsonDocument(c.expected).toJson().constData();
    }

    // A throwing function, a missing function, a missing window object: no result, and the page goes on.
    for (const auto& [object, function] :
        { std::pair { "testPage", "fail" }, { "testPage", "missing" }, { "missingObject", "record" } })
        EXPECT_FALSE(callAndWait(page, QString::fromLatin1(object), { QString::fromLatin1(function) }).isValid());
    // No object name, no function name: no call, yet the callback hears "no result".
    EXPECT_FALSE(callAndWait(page, std::nullopt, { QStringLiteral("record") }).isValid());
    EXPECT_FALSE(callAndWait(page, QStringLiteral("testPage"), { 1 }).isValid());
    EXPECT_EQ(callAndWait(page, QStringLiteral("testPage"), { QStringLiteral("record"), 1 }), 1.0);

    // The guarded expression evaluator.
    std::optional<std::optional<QString>> evaluated;
    const auto evaluate = [&](const QString& expression) {
        evaluated.reset();
        stringByEvaluatingSingleJavaScriptFunction(
            page, expression, [&](const std::optional<QString>& text) { evaluated = text; });
        return waitFor([&] { return evaluated.has_value(); }) ? *evaluated : QStringLiteral("<timeout>");
    };
    EXPECT_EQ(evaluate(QStringLiteral("'a' + 'b'")), QStringLiteral("ab"));
    EXPECT_EQ(evaluate(QStringLiteral("1 + 1")), QStringLiteral("2"));
    EXPECT_EQ(evaluate(QStringLiteral("testPage.missing()")), std::nullopt);
}

TEST(WebPageBridge, OnlyPageScriptsReachTheBridgeAndOnlyItsSlots)
{
    TestPageEnvironment environment;
    environment.load();
    ASSERT_TRUE(environment.waitUntilReady());
    QWebEnginePage* page = environment.page.get();

    // The page script saw no way to the ordinary method, and its attempts on QObject's members did
    // nothing that matters.
    EXPECT_EQ(environment.bridge.lines, (QStringList { QStringLiteral("secret:undefined"), QStringLiteral("ready") }));
    EXPECT_EQ(environment.bridge.secretCalls, 0);
    QPointer<TestBridge> bridge(&environment.bridge);
    QTest::qWait(50);
    EXPECT_TRUE(bridge);

    // Card HTML with an inline handler, after the page's own inline script and handler: the policy
    // stops all of them. The failing load of the same image afterwards shows the handler had its chance.
    LWJSProxy_callJavaScriptFunction(page, QStringLiteral("testPage"),
        { QStringLiteral("insertHtml"),
            QStringLiteral("<img src=\"missing-card.png\" onerror=\"document.body.dataset.cardHandler='ran'\">") });
    const QString missing = LWWebPageURL(QStringLiteral("test/missing-card.png")).toString();
    LWJSProxy_callJavaScriptFunction(page, QStringLiteral("testPage"), { QStringLiteral("loadImage"), missing });
    ASSERT_TRUE(waitFor([&] { return environment.bridge.imageWidths.contains(missing); }));
    EXPECT_EQ(environment.bridge.imageWidths.value(missing), -1);
    std::optional<QVariant> ran;
    page->runJavaScript(QStringLiteral("JSON.stringify(document.body.dataset)"), QWebEngineScript::ApplicationWorld,
        [&ran](const QVariant& value) { ran = value; });
    ASSERT_TRUE(waitFor([&ran] { return ran.has_value(); }));
    EXPECT_EQ(ran->toString(), QStringLiteral("{}"));

    // Script of the main world (where card HTML runs) sees neither the channel, nor the bridge, nor
    // the page's functions.
    std::optional<QVariant> seen;
    page->runJavaScript(QStringLiteral("[typeof qt, typeof LWApp, typeof testPage, typeof lwWhenBridgeReady].join()"),
        QWebEngineScript::MainWorld, [&seen](const QVariant& value) { seen = value; });
    ASSERT_TRUE(waitFor([&seen] { return seen.has_value(); }));
    EXPECT_EQ(seen->toString(), QStringLiteral("undefined,undefined,undefined,undefined"));
}

// A document that is not one of our pages (here loaded by native code, which no page content can
// make happen) gets neither the page's scripts nor the channel, and the bridge objects are off the
// channel while it shows; our page afterwards gets them back.
TEST(WebPageBridge, PageScriptsAndObjectsServeOnlyOurOwnPages)
{
    TestPageEnvironment environment;
    QWebEnginePage* page = environment.page.get();
    const auto applicationWorld = [page](const QString& script) {
        std::optional<QVariant> result;
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&result](const QVariant& value) { result = value; });
        waitFor([&result] { return result.has_value(); });
        return result.value_or(QStringLiteral("<timeout>")).toString();
    };
    const QString seen = QStringLiteral("[typeof QWebChannel, typeof lwWhenBridgeReady, typeof testPage, typeof LWApp].join()");
    const QUrl foreign[] = { QUrl(QStringLiteral("lwdocument://0123456789abcdef0123456789abcdef/f.html")),
        QUrl(QStringLiteral("about:blank")), QUrl(QStringLiteral("lwpage://other/f.html")) };
    for (const QUrl& base : foreign) {
        SCOPED_TRACE(base.toString().toStdString());
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        page->setHtml(QStringLiteral("<p id=x>foreign</p>"), base);
        ASSERT_TRUE(loaded.wait(15000));
        EXPECT_EQ(applicationWorld(QStringLiteral("document.getElementById('x').textContent")), "foreign");
        EXPECT_EQ(applicationWorld(seen), "undefined,undefined,undefined,undefined");
        EXPECT_TRUE(page->webChannel()->registeredObjects().isEmpty());
    }
    EXPECT_TRUE(environment.bridge.lines.isEmpty());

    environment.load();
    ASSERT_TRUE(environment.waitUntilReady());
    EXPECT_EQ(applicationWorld(seen), "function,function,object,object");
    EXPECT_EQ(page->webChannel()->registeredObjects().value(QStringLiteral("LWApp")), &environment.bridge);
}
