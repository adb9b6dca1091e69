// What our pages may load and where their links go.

#include "LWWebPage.h"
#include "WebTestSupport.h"

#include <QSignalSpy>
#include <QTcpServer>

TEST(WebPage, PagesKeepTheirContentAtHome)
{
    using D = LWWebPage::NavigationDecision;
    using P = QWebEnginePage;
    struct Case {
        const char* url;
        P::NavigationType type;
        bool isMainFrame;
        D decision;
    };
    const Case cases[] = {
        { "lwpage://app/cards.html", P::NavigationTypeTyped, true, D::Load },
        { "data:text/html,x", P::NavigationTypeTyped, true, D::Load },
        { "lwpage://app/other.html", P::NavigationTypeLinkClicked, true, D::Load },
        { "lwpage://app/cards.html", P::NavigationTypeReload, true, D::Load },
        { "https://example.org/", P::NavigationTypeLinkClicked, true, D::OpenExternally },
        { "http://example.org/", P::NavigationTypeLinkClicked, true, D::OpenExternally },
        { "mailto:someone@example.org", P::NavigationTypeLinkClicked, true, D::OpenExternally },
        { "https://example.org/", P::NavigationTypeLinkClicked, false, D::Refuse },
        { "file:///etc/passwd", P::NavigationTypeLinkClicked, true, D::Refuse },
        { "javascript:alert(1)", P::NavigationTypeLinkClicked, true, D::Refuse },
        { "https://example.org/", P::NavigationTypeFormSubmitted, true, D::Refuse },
        { "https://example.org/", P::NavigationTypeRedirect, true, D::Refuse },
        { "https://example.org/", P::NavigationTypeOther, true, D::Refuse },
        { "data:text/html,x", P::NavigationTypeOther, false, D::Refuse },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LWWebPage::decisionForNavigation(QUrl(QString::fromLatin1(c.url)), c.type, c.isMainFrame), c.decision)
            << c.url << " " << c.type;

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

TEST(WebPage, LinksLeaveForTheDesktopAndThePageStays)
{
    TestPageEnvironment environment;
    QList<QUrl> opened;
    environment.page->setExternalURLHandler([&opened](const QUrl& url) { opened.append(url); });
    QSignalSpy loaded(environment.page.get(), &QWebEnginePage::loadFinished);
    environment.page->setHtml(QStringLiteral("<a id=\"out\" href=\"https://example.org/x\">x</a>"
                                             "<a id=\"file\" href=\"file:///etc/hostname\">f</a>"));
    ASSERT_TRUE(loaded.wait(15000));
    const QUrl pageURL = environment.page->url();

    environment.page->runJavaScript(QStringLiteral("document.getElementById('file').click();"
                                                   "document.getElementById('out').click();"));
    ASSERT_TRUE(waitFor([&opened] { return !opened.isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(opened, QList<QUrl> { QUrl(QStringLiteral("https://example.org/x")) });
    EXPECT_EQ(environment.page->url(), pageURL);
}
