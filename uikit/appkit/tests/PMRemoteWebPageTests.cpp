// The page for remote sites: which navigations it follows and what it hands to the desktop.
#include "PMRemoteWebPage.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include "LinkGestureTestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace {
// acceptNavigationRequest is protected in the base class. This wrapper calls it directly, so the
// rules are tested without starting a load or touching the network.
class ProbedPage : public PMRemoteWebPage {
public:
    using PMRemoteWebPage::PMRemoteWebPage;
    bool accepts(const char* url, NavigationType type, bool mainFrame)
    {
        return acceptNavigationRequest(QUrl(QString::fromLatin1(url)), type, mainFrame);
    }
};
} // namespace

TEST(PMRemoteWebPage, FollowsOnlyHttpsLoadsAndHandsOutOnlyWebAndMailAddresses)
{
    QWebEngineProfile profile;
    ProbedPage page(&profile);
    EXPECT_TRUE(page.accepts("https://www.lernwick.com/dp2/", QWebEnginePage::NavigationTypeTyped, true));
    EXPECT_TRUE(page.accepts("https://www.lernwick.com/next", QWebEnginePage::NavigationTypeRedirect, true));
    // A redirect is judged by its target as well: the same kind of navigation that passed with
    // https is refused once it leads to http.
    EXPECT_FALSE(page.accepts("http://www.lernwick.com/dp2/", QWebEnginePage::NavigationTypeRedirect, true));
    EXPECT_FALSE(page.accepts("file:///etc/passwd", QWebEnginePage::NavigationTypeOther, true));
    EXPECT_FALSE(page.accepts("lernwick://settings/x/on", QWebEnginePage::NavigationTypeOther, true));
    // Even an https address is not followed inside the page when it comes from a clicked link.
    EXPECT_FALSE(page.accepts("https://www.lernwick.com/", QWebEnginePage::NavigationTypeLinkClicked, true));
    using D = PMRemoteWebPage::NavigationDecision;
    const QUrl web(QStringLiteral("https://a.example/"));
    // The last argument decides about a link click: with true the address goes outside, with false
    // it is refused. A redirect to the same address loads even with false.
    EXPECT_EQ(PMRemoteWebPage::decisionForNavigation(web, QWebEnginePage::NavigationTypeLinkClicked, true, true),
        D::OpenExternally);
    EXPECT_EQ(PMRemoteWebPage::decisionForNavigation(web, QWebEnginePage::NavigationTypeLinkClicked, true, false),
        D::Refuse);
    EXPECT_EQ(PMRemoteWebPage::decisionForNavigation(web, QWebEnginePage::NavigationTypeRedirect, true, false), D::Load);
    for (const char* url : { "https://a.example", "http://a.example", "mailto:a@b.example" })
        EXPECT_TRUE(PMRemoteWebPage::isOpenableExternally(QUrl(QString::fromLatin1(url)))) << url;
    for (const char* url :
        { "file:///etc/passwd", "lernwick://settings/x/on", "javascript:alert(1)", "smb://host/share" })
        EXPECT_FALSE(PMRemoteWebPage::isOpenableExternally(QUrl(QString::fromLatin1(url)))) << url;
    // The result carries its own surrounding quotes. The inner quote and the line break are
    // escaped, while the closing script tag passes through unchanged.
    EXPECT_EQ(
        PMRemoteWebPage::scriptLiteral(QStringLiteral("a\"b</script>\n")), QStringLiteral("\"a\\\"b</script>\\n\""));
}

namespace {

// A remote page in a view on screen (offscreen) with content given here: its data: load stands for
// the https load that native code starts; every other navigation goes through the page's own rules.
class ShownRemotePage : public PMRemoteWebPage {
public:
    using PMRemoteWebPage::PMRemoteWebPage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // setHtml arrives here as a typed navigation to a data: address. The base class would have
        // to judge it by its https rule, so without this exception the test content would not
        // appear.
        if (type == NavigationTypeTyped && url.scheme() == QLatin1String("data"))
            return true;
        return PMRemoteWebPage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

} // namespace

TEST(PMRemoteWebPage, OpensLinksOutsideOnlyForTheUsersClick)
{
    // The profile must outlive its pages. It is declared before the view, which owns the page, so
    // on leaving the test the view and page are destroyed first.
    QWebEngineProfile profile;
    QWebEngineView view;
    auto* page = new ShownRemotePage(&profile, &view);
    QList<QUrl> opened;
    // The handler collects addresses in a list, so the expectations can count what would have gone
    // to the desktop.
    page->setExternalURLHandler([&opened](const QUrl& url) { opened.append(url); });
    view.setPage(page);
    view.resize(400, 300);
    view.show();
    // The spy is attached before setHtml, so the signal cannot be missed. wait() returns false
    // after 15 seconds, and the signal's one argument then tells whether the load succeeded.
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    page->setHtml(linkGesturePageBody(QStringLiteral("example.org")));
    ASSERT_TRUE(loaded.wait(15000));
    ASSERT_TRUE(loaded.first().first().toBool());
    expectScriptGesturesOpenNothing(page, opened, QStringLiteral("example.org"));
    expectUserClicksOpenLinksOutside(&view, page, opened, QStringLiteral("example.org"));
}
