// The web slide's page: links leave for the desktop only for the user's click.
#include "PMDawnpaneWebSlidePage.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include "LinkGestureTestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// The slide page with content given here: its data: load stands for the https load the controller
// starts; every other navigation goes through the page's own rules.
class ShownSlidePage : public PMDawnpaneWebSlidePage {
public:
    using PMDawnpaneWebSlidePage::PMDawnpaneWebSlidePage;

    bool accepts(const char* url, NavigationType type)
    {
        return PMDawnpaneWebSlidePage::acceptNavigationRequest(QUrl(QString::fromLatin1(url)), type, true);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeTyped && url.scheme() == QLatin1String("data"))
            return true;
        return PMDawnpaneWebSlidePage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

} // namespace

TEST(PMDawnpaneWebSlidePage, OpensLinksOutsideOnlyForTheUsersClick)
{
    QWebEngineProfile profile;
    QWebEngineView view;
    auto* page = new ShownSlidePage(&profile, &view);
    QList<QUrl> opened;
    page->setExternalURLHandler([&opened](const QUrl& url) { opened.append(url); });
    view.setPage(page);
    view.resize(400, 300);
    view.show();

    // The site's own loads stay https only.
    EXPECT_TRUE(page->accepts("https://www.lernwick.com/dp2/", QWebEnginePage::NavigationTypeRedirect));
    EXPECT_FALSE(page->accepts("http://www.lernwick.com/dp2/", QWebEnginePage::NavigationTypeRedirect));
    EXPECT_FALSE(page->accepts("https://www.lernwick.com/", QWebEnginePage::NavigationTypeLinkClicked));

    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    page->setHtml(linkGesturePageBody(QStringLiteral("example.org")));
    ASSERT_TRUE(loaded.wait(15000));
    ASSERT_TRUE(loaded.first().first().toBool());
    expectScriptGesturesOpenNothing(page, opened, QStringLiteral("example.org"));
    expectUserClicksOpenLinksOutside(&view, page, opened, QStringLiteral("example.org"));
}
