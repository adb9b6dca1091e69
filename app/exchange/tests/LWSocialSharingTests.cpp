/*
 * Checks sharing from address to window: the Facebook dialog's address, its navigation decisions
 * and its window, the tweet address, the endpoint settings and the sharing menu. Invented
 * endpoints feed the address and decision tests, so their expected values can be spelled out. Two
 * tests run a real web view and depend on the event loop turning while they wait. Whatever would
 * leave for the browser or the file manager is caught by callbacks that write to local lists. The
 * file revealer is static state, so the test that replaces it puts the previous one back.
 */
#include "LWExchangeTestSupport.h"
#include "LWSharingServices.h"
#include "LWSocialSharing.h"
#include "LWWebPageSchemeHandler.h"
#include "LWWebSchemes.h"
#include "UserDefaults.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEngineView>
#include <QWidget>
#include "LinkGestureTestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Returned by value, so a test can change one field for itself, as two tests below do with the
// redirect host and the dialog host.
LWServiceEndpoints socialEndpoints()
{
    LWServiceEndpoints endpoints;
    endpoints.facebookHost = QStringLiteral("social.example");
    endpoints.facebookAppId = QStringLiteral("860219384652903");
    endpoints.facebookRedirectHost = QStringLiteral("www.lernwick.example");
    endpoints.twitterHost = QStringLiteral("post.example");
    return endpoints;
}

// The query's keys in order, and each value decoded.
QList<std::pair<QString, QString>> queryItems(const QUrl& url)
{
    // FullyDecoded turns %26 back into an ampersand, so the comparison sees the text passed in and
    // not its escaping. QUrlQuery leaves a bare plus sign alone, so a plus sent unescaped would
    // look right here; that is why the encoded address is searched for C%2B%2B as well.
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

// Left bare, the ampersand would end the value, the # would start the fragment and the % would be
// read as an escape. The markup, the umlaut and the blanks must come through unchanged too.
const QString kAwkward = QStringLiteral("C++ & <b>Wörter</b> = 100% #1?");

} // namespace

TEST(LWFacebook, DialogAddressHasOnlyTheTextsGivenEscapedInOrder)
{
    const LWServiceEndpoints endpoints = socialEndpoints();
    using Items = QList<std::pair<QString, QString>>;
    // These three lead both addresses below, so the expected list is this one plus the optional
    // items. Lists compare by position: a changed order fails just as a missing key does.
    const Items fixed { { "app_id", "860219384652903" }, { "redirect_uri", "http://www.lernwick.example/" },
        { "display", "popup" } };

    // Only a link and a title: "link" and "name" follow "display", no empty keys.
    const QUrl shared = LWFacebook::dialogAddress(endpoints, QStringLiteral("feed"),
        QStringLiteral("https://www.lernwick.example/c/AB12"), QStringLiteral("Verbs"), std::nullopt, std::nullopt,
        std::nullopt);
    EXPECT_EQ(shared.scheme(), QStringLiteral("https"));
    EXPECT_EQ(shared.host(), QStringLiteral("social.example"));
    EXPECT_EQ(shared.path(), QStringLiteral("/dialog/feed"));
    const Items linkAndName { { "link", "https://www.lernwick.example/c/AB12" }, { "name", "Verbs" } };
    EXPECT_EQ(queryItems(shared), fixed + linkAndName);

    // Every text, with characters that mean something in a query: each arrives whole, in order.
    const QUrl sent = LWFacebook::dialogAddress(endpoints, QStringLiteral("send"), kAwkward + QStringLiteral("l"),
        kAwkward + QStringLiteral("t"), kAwkward + QStringLiteral("c"), kAwkward + QStringLiteral("d"),
        QStringLiteral("https://img.example/a b.png?x=1&y=2"));
    EXPECT_EQ(sent.path(), QStringLiteral("/dialog/send"));
    // The arguments go in as link, title, caption, description, picture, but the query carries
    // description, caption, link, name, picture. The final letters l, t, c and d show which
    // argument landed under which key.
    const Items all { { "description", kAwkward + "d" }, { "caption", kAwkward + "c" }, { "link", kAwkward + "l" },
        { "name", kAwkward + "t" }, { "picture", "https://img.example/a b.png?x=1&y=2" } };
    EXPECT_EQ(queryItems(sent), fixed + all);
    // A plus sign is no space to the server.
    EXPECT_TRUE(sent.toString(QUrl::FullyEncoded).contains(QStringLiteral("C%2B%2B")));
}

TEST(LWFacebook, NavigationRules)
{
    using D = LWFacebook::NavigationDecision;
    using P = QWebEnginePage;
    const struct {
        const char* url;
        P::NavigationType type;
        bool mainFrame;
        D expected;
        // A row that leaves this out stands for a navigation with the user's click behind it; the
        // last four rows set it to false.
        bool gesture = true;
    } cases[] = {
        // Back to our site: the dialog is done, whatever the kind of navigation.
        { "http://www.lernwick.example/?post_id=1", P::NavigationTypeRedirect, true, D::Close },
        { "https://www.lernwick.example/", P::NavigationTypeLinkClicked, true, D::Close },
        // Loads we start.
        { "https://social.example/dialog/feed", P::NavigationTypeTyped, true, D::Load },
        { "lwpage://app/exchange/share-error.html", P::NavigationTypeTyped, true, D::Load },
        { "about:blank", P::NavigationTypeTyped, true, D::Load },
        { "http://social.example/dialog/feed", P::NavigationTypeTyped, true, D::Refuse },
        // The dialog's own steps, over HTTPS only.
        { "https://login.social.example/", P::NavigationTypeRedirect, true, D::Load },
        { "https://social.example/submit", P::NavigationTypeFormSubmitted, true, D::Load },
        { "http://social.example/submit", P::NavigationTypeFormSubmitted, true, D::Refuse },
        { "file:///etc/passwd", P::NavigationTypeOther, true, D::Refuse },
        // Links: within the dialog's site load, leaving it opens the browser.
        { "https://social.example/help", P::NavigationTypeLinkClicked, true, D::Load },
        { "https://elsewhere.example/", P::NavigationTypeLinkClicked, true, D::OpenExternally },
        { "http://elsewhere.example/", P::NavigationTypeLinkClicked, true, D::OpenExternally },
        { "mailto:a@elsewhere.example", P::NavigationTypeLinkClicked, true, D::OpenExternally },
        { "lwpage://app/cards.html", P::NavigationTypeLinkClicked, true, D::Refuse },
        { "file:///etc/passwd", P::NavigationTypeLinkClicked, true, D::Refuse },
        // Without the user's click (script, a refresh, a redirect) nothing opens outside; the dialog's
        // own site still loads, as its login steps need.
        { "https://elsewhere.example/", P::NavigationTypeLinkClicked, true, D::Refuse, false },
        { "mailto:a@elsewhere.example", P::NavigationTypeLinkClicked, true, D::Refuse, false },
        { "https://social.example/login", P::NavigationTypeLinkClicked, true, D::Load, false },
        { "https://login.social.example/", P::NavigationTypeRedirect, true, D::Load, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            LWFacebook::decisionForNavigation(socialEndpoints(), QUrl(QString::fromLatin1(c.url)), c.type, c.mainFrame,
                      c.gesture),
            c.expected)
            << c.url;
    }
    // Without a redirect host nothing counts as done.
    LWServiceEndpoints noRedirect = socialEndpoints();
    // Every string starts and ends with the empty one, so a loose host comparison would take any
    // address for our site and close the dialog at once. The gesture is false here too: a load the
    // program starts needs no click.
    noRedirect.facebookRedirectHost.clear();
    EXPECT_EQ(LWFacebook::decisionForNavigation(
                  noRedirect, QUrl(QStringLiteral("https://social.example/")), P::NavigationTypeTyped, true, false),
        D::Load);
}

TEST(LWFacebook, AFailedDialogShowsTheErrorPageAndOurSiteClosesTheWindow)
{
    // Nothing answers HTTPS on the loopback address: the main frame fails, the error page comes.
    LWServiceEndpoints endpoints = socialEndpoints();
    // Only the dialog's host moves. The redirect host stays as it was, because the second half of
    // the test needs it to be recognised as our site.
    endpoints.facebookHost = QStringLiteral("127.0.0.1");
    LWFacebook facebook(endpoints);
    QList<bool> loading;
    // Connected before shareLink, or the first change to true would be missed and loading.first()
    // would show a later one.
    QObject::connect(&facebook, &LWFacebook::loadingChanged, [&](bool value) { loading << value; });
    facebook.shareLink(QStringLiteral("https://www.lernwick.example/c/AB12"), QStringLiteral("Verbs"), std::nullopt,
        std::nullopt, std::nullopt);
    EXPECT_TRUE(facebook.window()->isVisible());
    // Both conditions are needed: the view can already have the error page's address while still
    // loading it, and the script below has to run in the finished page.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return facebook.webView()->url() == LWFacebook::errorPageURL() && !facebook.isLoading(); }, 60000));
    // One change when loading starts and one when it ends are the least; the failed dialog and the
    // error page may each report their own.
    EXPECT_GE(loading.size(), 2);
    EXPECT_EQ(loading.first(), true);

    // The page goes to our site: the window closes and the view is blanked.
    facebook.webView()->page()->runJavaScript(
        QStringLiteral("location.href = 'http://www.lernwick.example/?post_id=1';"));
    // runJavaScript returns before the page has navigated, so the closing is waited for and not
    // checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !facebook.window()->isVisible(); }, 60000));
    // Blanking the view is a load of its own and may end after the window is hidden, hence a
    // second wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return facebook.webView()->url() == QUrl(QStringLiteral("about:blank")) && !facebook.isLoading(); },
        60000));
}

TEST(LWFacebook, LinksLeaveForTheBrowserOnlyForTheUsersClick)
{
    LWFacebook facebook(socialEndpoints());
    QList<QUrl> opened;
    // Takes the place of the system browser. Both helpers below judge by what this list holds.
    facebook.setURLOpener([&opened](const QUrl& url) { opened.append(url); });
    // The window is shown directly and not through shareLink, so no dialog address competes with
    // the test page for the view.
    facebook.window()->show();
    QWebEnginePage* page = facebook.webView()->page();
    // The returned path is needed twice, to build the address to load and to unregister the page
    // at the end.
    const QString path = LWWebPageSchemeHandler::registerGeneratedPage(
        (QStringLiteral("<!DOCTYPE html><html>") + linkGesturePageBody(QStringLiteral("elsewhere.example"))
            + QStringLiteral("</html>"))
            .toUtf8());
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    page->load(LWWebPageURL(path));
    ASSERT_TRUE(loaded.wait(15000));
    // The signal's argument says whether the load worked. On a page that failed to load, script
    // would open nothing either, and the next check would pass for the wrong reason.
    ASSERT_TRUE(loaded.first().first().toBool());
    // Script goes first, before a real click has had the chance to add to the shared list.
    expectScriptGesturesOpenNothing(page, opened, QStringLiteral("elsewhere.example"));
    expectUserClicksOpenLinksOutside(facebook.webView(), page, opened, QStringLiteral("elsewhere.example"));
    facebook.close();
    LWWebPageSchemeHandler::unregisterGeneratedPage(path);
}

TEST(LWTwitter, PostAddressIsEscapedAndOpenedInTheBrowser)
{
    QList<QUrl> opened;
    const LWTwitter twitter(socialEndpoints(), [&](const QUrl& url) { opened << url; });
    twitter.tweetText(kAwkward, std::nullopt);
    twitter.tweetText(QStringLiteral("Verbs"), QStringLiteral("https://www.lernwick.example/c/AB12?a=1&b=2"));
    // An assertion, as the indexing below would run past the end of a shorter list.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].host(), QStringLiteral("post.example"));
    EXPECT_EQ(opened[0].path(), QStringLiteral("/intent/tweet"));
    using Items = QList<std::pair<QString, QString>>;
    EXPECT_EQ(queryItems(opened[0]), Items({ { "text", kAwkward } }));
    // The shared address has a query of its own. Unescaped, its b=2 would come out as a third item
    // instead of staying inside url.
    EXPECT_EQ(queryItems(opened[1]),
        Items({ { "text", "Verbs" }, { "url", "https://www.lernwick.example/c/AB12?a=1&b=2" } }));
}

TEST(LWServiceEndpoints, SocialHostsAreSettings)
{
    QTemporaryDir dir;
    // The store lies in the temporary directory, so the user's settings are not touched. It is
    // declared after the directory and so is destroyed before the directory is removed.
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    LWServiceEndpoints::registerDefaults(defaults);
    const LWServiceEndpoints shipped = LWServiceEndpoints::fromUserDefaults(defaults);
    EXPECT_EQ(shipped.facebookAppId, QStringLiteral("860219384652903"));
    EXPECT_FALSE(shipped.facebookHost.isEmpty());
    EXPECT_FALSE(shipped.twitterHost.isEmpty());
    // A stored value wins over the registered default, and fromUserDefaults has to be called again
    // to pick it up.
    defaults.setString(LWServiceEndpoints::kTwitterHostKey, QStringLiteral("mirror.example"));
    EXPECT_EQ(LWServiceEndpoints::fromUserDefaults(defaults).twitterHost, QStringLiteral("mirror.example"));
}

TEST(LWSharingServices, MenuItemsCarryTheirServiceAndItems)
{
    QObject owner;
    // No items and a web address both give an empty menu; the local file below gives three
    // entries.
    EXPECT_TRUE(LWSharingServices::lwMenuItemsForSharingItems(std::nullopt, &owner).isEmpty());
    EXPECT_TRUE(LWSharingServices::lwMenuItemsForSharingItems(
        QList<QUrl> { QUrl(QStringLiteral("https://a.example/")) }, &owner)
                    .isEmpty());

    const QList<QUrl> items { QUrl::fromLocalFile(QStringLiteral("/tmp/Verbs.flashcards")) };
    const QList<QAction*> actions = LWSharingServices::lwMenuItemsForSharingItems(items, &owner);
    ASSERT_EQ(actions.size(), 3);
    for (const QAction* action : actions) {
        // The action's data holds service and items together, so lwCallSharingService needs
        // nothing but the action.
        const auto object = action->data().value<LWSharingMenuItemObject>();
        EXPECT_EQ(object.service.title, action->text());
        EXPECT_EQ(object.items, items);
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    QList<QUrl> revealed;
    // Records the files and reports success, so no file manager opens. It refers to a local list,
    // so leaving it installed after the test would leave a dangling reference in static state.
    const auto previous = LWSharingServices::setFileRevealer([&revealed](const QList<QUrl>& files) {
        revealed = files;
        return true;
    });
    // This entry ends in the file revealer. The recorded list shows that the items travelled
    // inside the action.
    EXPECT_TRUE(LWSharingServices::lwCallSharingService(actions.at(1)));
    EXPECT_EQ(revealed, items);
    QAction plain(QStringLiteral("Other"));
    // QVariant::value gives a default-constructed object when the type does not fit, so an action
    // without the sharing data has to be told apart and answered with false.
    EXPECT_FALSE(LWSharingServices::lwCallSharingService(&plain));
    LWSharingServices::setFileRevealer(previous);
}
