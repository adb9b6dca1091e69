/*
 * Opens the share dialogs of two social networks. For the first, it builds the dialog's address,
 * loads it in a small window with its own web page, and passes each navigation the page asks about
 * through one decision: load, refuse, open outside or close. Reaching the redirect host ends the
 * dialog, which hides the window and blanks the page. A failed load is replaced by a local error
 * page unless the failure was brought about here. For the second network an address is built and
 * given to the browser, with no window or state.
 */
#include "LWSocialSharing.h"

#include "LWWebSchemes.h"
#include "PMLogger.h"
#include "PMStringAdditions.h"
#include "UserGestureWatch.h"

#include <QDesktopServices>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

namespace {

// QUrl keeps schemes in lower case, so an exact comparison is enough.
bool isHTTPS(const QUrl& url)
{
    return url.scheme() == QLatin1String("https");
}

// The page loads its parts over HTTPS only (and inline data); nothing from files or plain HTTP.
class ShareDialogRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Application addresses must pass as well, since the local error page is shown in this same
    // page and would otherwise be blocked.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        if (!isHTTPS(url) && !LWIsApplicationSchemeURL(url) && scheme != QLatin1String("data")
            && scheme != QLatin1String("blob"))
            info.block(true);
    }
};

// Values go in escaped as parameter values: '&', '=', '+' and the like stay part of the value.
void addEncodedItem(QUrlQuery& query, const QString& key, const QString& value)
{
    query.addQueryItem(key, pmStringByEncodingAsUrlParameterValue(value));
}

// The opener's result is not used: a link that could not be opened is not reported.
void openWith(const LWFacebook::URLOpener& opener, const QUrl& url)
{
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace

// The page of the dialog window: asks its owner about every navigation.
class LWShareDialogPage : public QWebEnginePage {
public:
    LWShareDialogPage(QWebEngineProfile* profile, LWFacebook* owner)
        : QWebEnginePage(profile, owner)
        , m_owner(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return m_owner->acceptNavigation(url, type, isMainFrame);
    }

private:
    // Not owned. The owner is also the page's parent and deletes the page in its destructor, so
    // the pointer outlives its use.
    LWFacebook* m_owner;
};

LWFacebook::LWFacebook(LWServiceEndpoints endpoints, QObject* parent)
    : QObject(parent)
    , m_endpoints(std::move(endpoints))
    , m_profile(new QWebEngineProfile(this)) // off the record: nothing of the network's pages kept on disk
{
    // The handlers are installed on the profile before a page exists, so the first load can
    // already use application addresses.
    LWInstallWebSchemeHandlers(m_profile);
    m_page = new LWShareDialogPage(m_profile, this);
    // The page does not take ownership of its interceptor; making the page its parent ties their
    // lifetimes together.
    m_page->setUrlRequestInterceptor(new ShareDialogRequestFilter(m_page));
    using S = QWebEngineSettings;
    QWebEngineSettings* settings = m_page->settings();
    // The shared page needs none of these abilities. The built-in error page is off as well,
    // because mainFrameLoadFailed shows the application's own in its place.
    for (const S::WebAttribute off : { S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard,
             S::JavascriptCanPaste, S::LocalContentCanAccessFileUrls, S::PluginsEnabled, S::PdfViewerEnabled,
             S::ScreenCaptureEnabled, S::NavigateOnDropEnabled, S::AllowRunningInsecureContent, S::ErrorPageEnabled })
        settings->setAttribute(off, false);

    m_window = new QWidget(nullptr, Qt::Window);
    // Closing merely hides the window. It is shown again by the next openDialog, so it must not be
    // destroyed with the close.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->resize(640, 420);
    m_view = new QWebEngineView(m_window);
    m_view->setPage(m_page);
    m_gestures = new UserGestureWatch([this] { return m_view; }, this);
    // A link asking for a new window: opened outside like a clicked link, or nowhere; the request is
    // left unanswered, so no window is made.
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // Judged as a link clicked in the main frame, so the same rules apply as in
        // acceptNavigation. A link to the dialog's own host gives Load, which opens nothing here;
        // OpenExternally is the one result that acts.
        if (request.isUserInitiated()
            && decisionForNavigation(m_endpoints, request.requestedUrl(), QWebEnginePage::NavigationTypeLinkClicked,
                   true, m_gestures->hasRecentGesture())
                == NavigationDecision::OpenExternally)
            openWith(m_urlOpener, request.requestedUrl());
    });
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            setLoading(true);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
        // A load that was stopped ends the loading state but is no failure, so no error page
        // follows.
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            setLoading(false);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            setLoading(false);
            mainFrameLoadFailed(info.url());
            break;
        }
    });
}

LWFacebook::~LWFacebook()
{
    // The view and its page go before the profile.
    delete m_window;
    // The page was made after the profile, and QObject deletes children in the order they were
    // added. Left to that, the profile would go first while the page still uses it.
    delete m_page;
}

void LWFacebook::shareLink(const std::optional<QString>& link, const std::optional<QString>& title,
    const std::optional<QString>& caption, const std::optional<QString>& description,
    const std::optional<QString>& imageURL)
{
    openDialog(QStringLiteral("feed"), link, title, caption, description, imageURL);
}

void LWFacebook::sendLink(const std::optional<QString>& link, const std::optional<QString>& title,
    const std::optional<QString>& caption, const std::optional<QString>& description,
    const std::optional<QString>& imageURL)
{
    openDialog(QStringLiteral("send"), link, title, caption, description, imageURL);
}

void LWFacebook::openDialog(const QString& dialog, const std::optional<QString>& link,
    const std::optional<QString>& title, const std::optional<QString>& caption,
    const std::optional<QString>& description, const std::optional<QString>& imageURL)
{
    m_window->show();
    // An address refused in an earlier dialog must not hide a real failure of this one, so it is
    // forgotten before the new load starts.
    m_refusedURL.clear();
    m_page->load(dialogAddress(m_endpoints, dialog, link, title, caption, description, imageURL));
}

void LWFacebook::close()
{
    // The window is hidden before the blank page is loaded, so a load broken off by this is
    // reported while the window is invisible and mainFrameLoadFailed ignores it. Blanking also
    // ends whatever the dialog's page was still running.
    m_window->close();
    m_page->load(QUrl(QStringLiteral("about:blank")));
}

QUrl LWFacebook::dialogAddress(const LWServiceEndpoints& endpoints, const QString& dialog,
    const std::optional<QString>& link, const std::optional<QString>& title, const std::optional<QString>& caption,
    const std::optional<QString>& description, const std::optional<QString>& imageURL)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(endpoints.facebookHost);
    url.setPath(QStringLiteral("/dialog/") + dialog);
    QUrlQuery query;
    addEncodedItem(query, QStringLiteral("app_id"), endpoints.facebookAppId);
    // This http address is not meant to be loaded: decisionForNavigation recognises its host and
    // closes the dialog before the rule for HTTPS is reached.
    addEncodedItem(
        query, QStringLiteral("redirect_uri"), QStringLiteral("http://%1/").arg(endpoints.facebookRedirectHost));
    addEncodedItem(query, QStringLiteral("display"), QStringLiteral("popup"));
    // The entries point at the caller's optionals to avoid copying them, and their order here is
    // their order in the query.
    const std::pair<const char*, const std::optional<QString>*> optionalItems[] = {
        { "description", &description },
        { "caption", &caption },
        { "link", &link },
        { "name", &title },
        { "picture", &imageURL },
    };
    for (const auto& [key, value] : optionalItems) {
        if (*value)
            addEncodedItem(query, QString::fromLatin1(key), **value);
    }
    url.setQuery(query);
    return url;
}

// The order of the tests matters: the redirect host comes first for every navigation type and
// frame, then loads started by the application, then clicked links, then the rest. It reads no
// members, so it can be tested without a window.
LWFacebook::NavigationDecision LWFacebook::decisionForNavigation(
    const LWServiceEndpoints& endpoints, const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame,
    bool hasUserGesture)
{
    // The dialog is done when it goes back to our site.
    const QString redirectHost = endpoints.facebookRedirectHost.toLower();
    // QUrl gives hosts in lower case, hence the lowered redirect host. Without the test for empty,
    // an unset redirect host would be contained in every host and close the dialog at its first
    // step.
    if (!redirectHost.isEmpty() && url.host().contains(redirectHost))
        return NavigationDecision::Close;
    if (type == QWebEnginePage::NavigationTypeTyped || type == QWebEnginePage::NavigationTypeReload) {
        // Loads we start: the dialog, the error page, the blank page after closing.
        return isHTTPS(url) || LWIsApplicationSchemeURL(url) || url == QUrl(QStringLiteral("about:blank"))
            ? NavigationDecision::Load
            : NavigationDecision::Refuse;
    }
    // A click inside a frame does not come here; it falls through to the HTTPS rule at the end.
    if (type == QWebEnginePage::NavigationTypeLinkClicked && isMainFrame) {
        if (isHTTPS(url) && url.host() == endpoints.facebookHost.toLower())
            return NavigationDecision::Load;
        // The gesture is required so that a script in the page cannot open the browser by
        // following a link on its own.
        if (hasUserGesture && UserGestureWatch::isOpenableOutside(url))
            return NavigationDecision::OpenExternally;
        return NavigationDecision::Refuse;
    }
    // The dialog's own steps (forms, redirects, frames): over HTTPS only.
    return isHTTPS(url) ? NavigationDecision::Load : NavigationDecision::Refuse;
}

QUrl LWFacebook::errorPageURL()
{
    return LWWebPageURL(QStringLiteral("exchange/share-error.html"));
}

// Answers the page with true for Load alone. The other decisions are carried out here and the
// navigation itself is turned down.
bool LWFacebook::acceptNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    const NavigationDecision decision
        = decisionForNavigation(m_endpoints, url, type, isMainFrame, m_gestures->hasRecentGesture());
    if (decision == NavigationDecision::Load)
        return true;
    // Turning down a main-frame navigation can be reported as a failed load; the remembered
    // address lets mainFrameLoadFailed tell it from a real failure.
    if (isMainFrame)
        m_refusedURL = url;
    switch (decision) {
    case NavigationDecision::Close:
        // Not while the page is asking: the view is blanked after this call.
        QMetaObject::invokeMethod(this, &LWFacebook::close, Qt::QueuedConnection);
        break;
    case NavigationDecision::OpenExternally:
        openWith(m_urlOpener, url);
        break;
    default:
        // Just the scheme is logged, because the full address can contain the shared text and
        // link.
        PMLOG_DEBUG(QStringLiteral("Refused a navigation of the share dialog to a %1 address").arg(url.scheme()));
        break;
    }
    return false;
}

void LWFacebook::setLoading(bool loading)
{
    // Repeated reports of the same state are dropped, so loadingChanged is emitted on a real
    // change only.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit loadingChanged(loading);
}

// The test for the error page's own address also prevents a loop: if that page fails to load, it
// is not requested again.
void LWFacebook::mainFrameLoadFailed(const QUrl& url)
{
    // A navigation we refused, the error page itself, or a load cut short by closing: nothing to replace.
    if (url == m_refusedURL || url == errorPageURL() || url == QUrl(QStringLiteral("about:blank"))
        || !m_window->isVisible())
        return;
    PMLOG_INFO(QStringLiteral("The share dialog could not be loaded."));
    m_page->load(errorPageURL());
}

LWTwitter::LWTwitter(LWServiceEndpoints endpoints, URLOpener opener)
    : m_endpoints(std::move(endpoints))
    , m_opener(std::move(opener))
{
}

// Leaves everything after the address to the opener or the browser, so there is no result to wait
// for.
void LWTwitter::tweetText(const QString& text, const std::optional<QString>& url) const
{
    openWith(m_opener, postAddress(m_endpoints, text, url));
}

// The text "a&b" is sent as text=a%26b, so the "&" does not begin a new item. Without a link the
// url item is left out.
QUrl LWTwitter::postAddress(const LWServiceEndpoints& endpoints, const QString& text, const std::optional<QString>& url)
{
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(endpoints.twitterHost);
    address.setPath(QStringLiteral("/intent/tweet"));
    QUrlQuery query;
    addEncodedItem(query, QStringLiteral("text"), text);
    if (url)
        addEncodedItem(query, QStringLiteral("url"), *url);
    address.setQuery(query);
    return address;
}
