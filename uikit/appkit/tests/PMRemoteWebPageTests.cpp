// The page for remote sites: which navigations it follows and what it hands to the desktop.
#include "PMRemoteWebPage.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <optional>

namespace {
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
    EXPECT_FALSE(page.accepts("http://www.lernwick.com/dp2/", QWebEnginePage::NavigationTypeRedirect, true));
    EXPECT_FALSE(page.accepts("file:///etc/passwd", QWebEnginePage::NavigationTypeOther, true));
    EXPECT_FALSE(page.accepts("lernwick://settings/x/on", QWebEnginePage::NavigationTypeOther, true));
    EXPECT_FALSE(page.accepts("https://www.lernwick.com/", QWebEnginePage::NavigationTypeLinkClicked, true));
    using D = PMRemoteWebPage::NavigationDecision;
    const QUrl web(QStringLiteral("https://a.example/"));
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
        if (type == NavigationTypeTyped && url.scheme() == QLatin1String("data"))
            return true;
        return PMRemoteWebPage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

void runScript(QWebEnginePage* page, const QString& script)
{
    std::optional<QVariant> result;
    page->runJavaScript(script, [&result](const QVariant& value) { result = value; });
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 15000)) << "no answer to " << script.toStdString();
}

} // namespace

TEST(PMRemoteWebPage, OpensLinksOutsideOnlyForTheUsersClick)
{
    QWebEngineProfile profile;
    QWebEngineView view;
    auto* page = new ShownRemotePage(&profile, &view);
    QList<QUrl> opened;
    page->setExternalURLHandler([&opened](const QUrl& url) { opened.append(url); });
    view.setPage(page);
    view.resize(400, 300);
    view.show();
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    const char* const block = "style=\"display:block;width:200px;height:40px\"";
    page->setHtml(QStringLiteral("<body style=\"margin:0\">"
                                 "<a id=\"out\" href=\"https://example.org/x\" %1>x</a>"
                                 "<a id=\"file\" href=\"file:///etc/hostname\" %1>f</a>"
                                 "<a id=\"mail\" href=\"mailto:a@example.org\" %1>m</a>"
                                 "<a id=\"new\" href=\"https://example.org/new\" target=\"_blank\" %1>n</a></body>")
                      .arg(QLatin1String(block)));
    ASSERT_TRUE(loaded.wait(15000));
    ASSERT_TRUE(loaded.first().first().toBool());
    const QUrl pageURL = page->url();

    // Clicks, new windows and location changes made by the page's script open nothing.
    runScript(page,
        QStringLiteral("document.getElementById('out').click(); document.getElementById('mail').click();"
                       "document.getElementById('new').click(); window.open('https://example.org/window'); true"));
    runScript(page, QStringLiteral("location.href = 'https://example.org/script'; true"));
    QTest::qWait(300);
    EXPECT_TRUE(opened.isEmpty()) << opened.value(0).toString().toStdString();
    EXPECT_EQ(page->url(), pageURL);

    // The user's clicks open the web and mail links outside, a new window's link too; the file link nowhere.
    const auto click = [&view](int y) {
        QTest::mouseClick(view.focusProxy() ? view.focusProxy() : &view, Qt::LeftButton, {}, QPoint(20, y));
    };
    click(60);
    click(20);
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return !opened.isEmpty(); }, 15000));
    click(100);
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened.size() == 2; }, 15000));
    click(140);
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened.size() == 3; }, 15000));
    QTest::qWait(100);
    EXPECT_EQ(opened,
        (QList<QUrl> { QUrl(QStringLiteral("https://example.org/x")), QUrl(QStringLiteral("mailto:a@example.org")),
            QUrl(QStringLiteral("https://example.org/new")) }));
    EXPECT_EQ(page->url(), pageURL);
}
