// What our pages may load and where their links go.

#include "LWWebPage.h"
#include "LWWebPageSchemeHandler.h"
#include "WebTestSupport.h"

#include <QWebEngineScript>
#include <QWebEngineView>
#include <QSignalSpy>
#include <QTcpServer>

TEST(WebPage, PagesKeepTheirContentAtHome)
{
    using D = LWWebPage::NavigationDecision;
    using P = QWebEnginePage;
    const QUrl page(QStringLiteral("lwpage://app/generated/0123.html"));
    struct Case {
        const char* url;
        P::NavigationType type;
        bool isMainFrame;
        bool gesture;
        D decision;
    };
    const Case cases[] = {
        // Native code's own loads, whatever they load.
        { "lwpage://app/cards.html", P::NavigationTypeTyped, true, false, D::Load },
        { "data:text/html,x", P::NavigationTypeTyped, true, false, D::Load },
        // The page itself: reloads and its own fragments.
        { "lwpage://app/generated/0123.html", P::NavigationTypeReload, true, false, D::Load },
        { "lwpage://app/generated/0123.html#top", P::NavigationTypeLinkClicked, true, false, D::Load },
        { "lwpage://app/generated/0123.html#top", P::NavigationTypeOther, true, false, D::Load },
        { "lwpage://app/generated/0123.html", P::NavigationTypeFormSubmitted, true, true, D::Refuse },
        // Away from the page, even to our own schemes, by any road: refused.
        { "lwdocument://0123456789abcdef0123456789abcdef/f.html", P::NavigationTypeLinkClicked, true, true, D::Refuse },
        { "lwdocument://0123456789abcdef0123456789abcdef/f.html", P::NavigationTypeOther, true, false, D::Refuse },
        { "lwdocument://0123456789abcdef0123456789abcdef/f.html", P::NavigationTypeRedirect, true, false, D::Refuse },
        { "lwpage://app/other.html", P::NavigationTypeLinkClicked, true, true, D::Refuse },
        { "lwpage://app/cards.html", P::NavigationTypeReload, true, false, D::Refuse },
        { "lwpage://app/other.html", P::NavigationTypeBackForward, true, false, D::Refuse },
        // Links outside: only clicked by the user, only http, https and mailto, only the main frame.
        { "https://example.org/", P::NavigationTypeLinkClicked, true, true, D::OpenExternally },
        { "http://example.org/", P::NavigationTypeLinkClicked, true, true, D::OpenExternally },
        { "mailto:someone@example.org", P::NavigationTypeLinkClicked, true, true, D::OpenExternally },
        { "https://example.org/", P::NavigationTypeLinkClicked, true, false, D::Refuse },
        { "mailto:someone@example.org", P::NavigationTypeLinkClicked, true, false, D::Refuse },
        { "https://example.org/", P::NavigationTypeLinkClicked, false, true, D::Refuse },
        { "file:///etc/passwd", P::NavigationTypeLinkClicked, true, true, D::Refuse },
        { "javascript:alert(1)", P::NavigationTypeLinkClicked, true, true, D::Refuse },
        { "https://example.org/", P::NavigationTypeFormSubmitted, true, true, D::Refuse },
        { "https://example.org/", P::NavigationTypeRedirect, true, true, D::Refuse },
        { "https://example.org/", P::NavigationTypeOther, true, true, D::Refuse },
        { "https://example.org/", P::NavigationTypeBackForward, true, true, D::Refuse },
        // Frames inside a page load nothing, not even the page's own URL.
        { "data:text/html,x", P::NavigationTypeOther, false, false, D::Refuse },
        { "lwpage://app/generated/0123.html", P::NavigationTypeOther, false, true, D::Refuse },
        { "lwdocument://0123456789abcdef0123456789abcdef/a.png", P::NavigationTypeOther, false, false, D::Refuse },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LWWebPage::decisionForNavigation(QUrl(QString::fromLatin1(c.url)), c.type, c.isMainFrame, page, c.gesture),
            c.decision)
            << c.url << " type " << c.type << (c.isMainFrame ? " main" : " frame") << (c.gesture ? " gesture" : "");
    // Before a page has a URL, nothing is its own.
    EXPECT_EQ(LWWebPage::decisionForNavigation(QUrl(QStringLiteral("lwpage://app/a.html")), P::NavigationTypeReload,
                  true, QUrl(), true),
        D::Refuse);

    const std::pair<const char*, bool> requests[] = {
        { "lwpage://app/cards.css", true },
        { "lwdocument://0123/a.png", true },
        { "data:image/png;base64,AAAA", true },
        { "blob:lwpage://app/1234", true },
        { "https://example.org/a.png", false },
        { "http://127.0.0.1/a.png", false },
        { "file:///etc/passwd", false },
        { "card-attachment://a.png", false },
        { "qrc:/web/cards.html", false },
    };
    for (const auto& [url, allowed] : requests)
        EXPECT_EQ(LWWebPage::isResourceRequestAllowed(QUrl(QString::fromLatin1(url))), allowed) << url;
}

TEST(WebPage, ContentFetchesNothingFromOutside)
{
    // A server on this machine stands for the world outside: the page must not even connect. HTML
    // given without a base URL is the case our schemes do not cover by themselves.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString remote = QStringLiteral("http://127.0.0.1:%1/a.png").arg(server.serverPort());
    TestPageEnvironment environment;
    QSignalSpy loaded(environment.page.get(), &QWebEnginePage::loadFinished);
    environment.page->setHtml(QStringLiteral("<img src=\"%1\">").arg(remote));
    ASSERT_TRUE(loaded.wait(15000));
    QTest::qWait(100);
    EXPECT_FALSE(server.hasPendingConnections());
}

namespace {

// A page of ours in a view on screen (offscreen), with its card content as a generated page.
class ShownPage {
public:
    explicit ShownPage(const QString& body)
    {
        view.setPage(environment.page.get());
        environment.page->setExternalURLHandler([this](const QUrl& url) { opened.append(url); });
        view.resize(400, 300);
        view.show();
        path = LWWebPageSchemeHandler::registerGeneratedPage(
            QStringLiteral("<!DOCTYPE html><html><head><meta http-equiv=\"Content-Security-Policy\" content=\"script-src "
                           "'self'\"></head><body style=\"margin:0\">%1</body></html>")
                .arg(body)
                .toUtf8());
        QSignalSpy loaded(environment.page.get(), &QWebEnginePage::loadFinished);
        environment.page->load(LWWebPageURL(path));
        ok = loaded.wait(15000) && loaded.first().first().toBool();
    }
    ~ShownPage()
    {
        view.setPage(nullptr);
        LWWebPageSchemeHandler::unregisterGeneratedPage(path);
    }

    // A left click at a point of the page, as the user makes it: through the window system to the
    // widget that Chromium draws into.
    void click(const QPoint& point)
    {
        QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
    }

    QVariant evaluate(const QString& script, QWebEngineScript::ScriptWorldId world = QWebEngineScript::MainWorld)
    {
        std::optional<QVariant> result;
        environment.page->runJavaScript(script, world, [&result](const QVariant& value) { result = value; });
        waitFor([&result] { return result.has_value(); });
        return result.value_or(QStringLiteral("<timeout>"));
    }

    TestPageEnvironment environment;
    QWebEngineView view;
    QList<QUrl> opened;
    QString path;
    bool ok = false;
};

} // namespace

TEST(WebPage, LinksLeaveForTheDesktopOnlyForTheUsersClickAndThePageStays)
{
    ShownPage shown(QStringLiteral(
        "<a id=\"out\" href=\"https://example.org/x\" style=\"display:block;width:200px;height:40px\">x</a>"
        "<a id=\"file\" href=\"file:///etc/hostname\" style=\"display:block;width:200px;height:40px\">f</a>"
        "<a id=\"mail\" href=\"mailto:a@example.org\" style=\"display:block;width:200px;height:40px\">m</a>"));
    ASSERT_TRUE(shown.ok);
    const QUrl pageURL = shown.environment.page->url();

    // Clicks made by script, and a location change by script, open nothing.
    shown.evaluate(QStringLiteral("document.getElementById('out').click(); document.getElementById('mail').click();"
                                  "window.open('https://example.org/window'); true"));
    shown.evaluate(QStringLiteral("location.href = 'https://example.org/script'; true"));
    QTest::qWait(300);
    EXPECT_TRUE(shown.opened.isEmpty()) << shown.opened.value(0).toString().toStdString();
    EXPECT_EQ(shown.environment.page->url(), pageURL);

    // The user's clicks open the web and mail links outside; the file link nowhere.
    shown.click(QPoint(20, 60));
    shown.click(QPoint(20, 20));
    ASSERT_TRUE(waitFor([&shown] { return !shown.opened.isEmpty(); }));
    shown.click(QPoint(20, 100));
    ASSERT_TRUE(waitFor([&shown] { return shown.opened.size() == 2; }));
    QTest::qWait(100);
    EXPECT_EQ(shown.opened,
        (QList<QUrl> { QUrl(QStringLiteral("https://example.org/x")), QUrl(QStringLiteral("mailto:a@example.org")) }));
    EXPECT_EQ(shown.environment.page->url(), pageURL);

    // Long after the click, script still opens nothing.
    QTest::qWait(int(LWWebPage::kUserGestureWindow.count()) + 200);
    shown.evaluate(QStringLiteral("document.getElementById('out').click(); true"));
    QTest::qWait(300);
    EXPECT_EQ(shown.opened.size(), 2);
}

TEST(WebPage, RefreshesAndLinksToAttachmentsOrPagesLeaveNoPage)
{
    ShownPage shown(QStringLiteral(
        "<meta http-equiv=\"refresh\" content=\"0;url=lwpage://app/test/bridge.html\">"
        "<a id=\"in\" href=\"lwdocument://0123456789abcdef0123456789abcdef/f.html\" "
        "style=\"display:block;width:200px;height:40px\">in</a>"));
    ASSERT_TRUE(shown.ok);
    const QUrl pageURL = shown.environment.page->url();
    QTest::qWait(500);
    EXPECT_EQ(shown.environment.page->url(), pageURL);
    // Not even the user's click takes the page to another document of our schemes.
    shown.click(QPoint(20, 20));
    QTest::qWait(500);
    EXPECT_EQ(shown.environment.page->url(), pageURL);
    // A refresh added later, and history, lead nowhere either.
    shown.evaluate(QStringLiteral("var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
                                  " m.content = '0;url=lwpage://app/test/bridge.html'; document.head.appendChild(m);"
                                  " history.back(); true"));
    QTest::qWait(800);
    EXPECT_EQ(shown.environment.page->url(), pageURL);
    EXPECT_TRUE(shown.opened.isEmpty());
    EXPECT_EQ(shown.evaluate(QStringLiteral("document.getElementById('in').textContent")), "in");
}
