// The page for remote sites: which navigations it follows and what it hands to the desktop.
#include "PMRemoteWebPage.h"

#include <QWebEngineProfile>
#include <gtest/gtest.h>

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
    for (const char* url : { "https://a.example", "http://a.example", "mailto:a@b.example" })
        EXPECT_TRUE(PMRemoteWebPage::isOpenableExternally(QUrl(QString::fromLatin1(url)))) << url;
    for (const char* url :
        { "file:///etc/passwd", "lernwick://settings/x/on", "javascript:alert(1)", "smb://host/share" })
        EXPECT_FALSE(PMRemoteWebPage::isOpenableExternally(QUrl(QString::fromLatin1(url)))) << url;
    EXPECT_EQ(
        PMRemoteWebPage::scriptLiteral(QStringLiteral("a\"b</script>\n")), QStringLiteral("\"a\\\"b</script>\\n\""));
}
