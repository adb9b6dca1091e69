/*
 * Decides what a page may load, where its links go and which settings it runs with. The
 * constructor sets up three gates: a filter for resource requests, the acceptNavigationRequest
 * override and a handler for new-window requests. The last two both ask decisionForNavigation,
 * which keeps no state and gets the page's URL and the recency of user input as arguments. A link
 * that may leave the application ends in openExternally, and the page itself stays where it is.
 */
#include "LWWebPage.h"

#include "LWWebPageTheme.h"
#include "LWWebSchemes.h"
#include "PMLogger.h"

#include <QDesktopServices>
#include <QWebEngineView>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// Applies the static URL rule of LWWebPage to each request it is given; a request it does not
// block goes on unchanged.
class LocalContentRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!LWWebPage::isResourceRequestAllowed(info.requestUrl())) {
            PMLOG_DEBUG(QStringLiteral("Blocked request from a page: %1").arg(info.requestUrl().toString()));
            info.block(true);
        }
    }
};

} // namespace

// The gesture watch gets a function instead of a view, because no view shows the page yet during
// construction; the view is looked up when the watch asks.
LWWebPage::LWWebPage(Kind kind, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_kind(kind)
    , m_gestures(new UserGestureWatch([this] { return QWebEngineView::forPage(this); }, this))
{
    applySettingsForKind(settings(), kind);
    // Pages on screen follow the application's palette; printed pages stay on white paper.
    if (kind != Kind::Print)
        LWWebPageTheme::follow(this);
    setUrlRequestInterceptor(new LocalContentRequestFilter(this));
    // Judged as a main-frame link click with an empty page URL. The empty URL rules out the
    // same-page answer, so a new window for the page's own address is not taken for a harmless
    // fragment jump.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // The request is left unanswered, so no window is made.
        if (request.isUserInitiated()
            && decisionForNavigation(
                   request.requestedUrl(), NavigationTypeLinkClicked, true, QUrl(), hasRecentUserGesture())
                == NavigationDecision::OpenExternally)
            openExternally(request.requestedUrl());
        else
            PMLOG_DEBUG(QStringLiteral("Refused new window of a page for: %1").arg(request.requestedUrl().toString()));
    });
}

// Only the fragment is ignored: page.html#a and page.html#b match, while page.html?x=1 differs
// from page.html. Without the emptiness test, an empty URL would match a page that has no URL yet.
bool LWWebPage::isSamePageURL(const QUrl& url, const QUrl& pageURL)
{
    return !pageURL.isEmpty() && url.adjusted(QUrl::RemoveFragment) == pageURL.adjusted(QUrl::RemoveFragment);
}

// The first matching test wins, so the order matters: frames are turned away before the navigation
// type is looked at, and typed loads pass before any URL is compared, since native code may move
// the page to a new URL.
LWWebPage::NavigationDecision LWWebPage::decisionForNavigation(
    const QUrl& url, NavigationType type, bool isMainFrame, const QUrl& pageURL, bool hasUserGesture)
{
    if (!isMainFrame)
        return NavigationDecision::Refuse;
    // Native code's own loads; page content cannot make a typed navigation.
    if (type == NavigationTypeTyped)
        return NavigationDecision::Load;
    // A form sent to the page's own URL would replace the document, so it is kept out of this rule
    // and ends at Refuse. A reload passes here.
    if (type != NavigationTypeFormSubmitted && isSamePageURL(url, pageURL))
        return NavigationDecision::Load;
    if (type == NavigationTypeLinkClicked && hasUserGesture && UserGestureWatch::isOpenableOutside(url))
        return NavigationDecision::OpenExternally;
    return NavigationDecision::Refuse;
}

bool LWWebPage::hasRecentUserGesture() const
{
    return m_gestures->hasRecentGesture();
}

bool LWWebPage::isResourceRequestAllowed(const QUrl& url)
{
    // QUrl keeps schemes in lower case, so an exact comparison is enough.
    const QString scheme = url.scheme();
    return LWIsApplicationSchemeURL(url) || scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

void LWWebPage::applySettingsForKind(QWebEngineSettings* settings, Kind kind)
{
    using S = QWebEngineSettings;
    settings->setAttribute(S::JavascriptEnabled, true);
    settings->setAttribute(S::AutoLoadImages, true);
    // Each attribute is switched off explicitly, because one left unset takes its value from the
    // profile's settings.
    for (const S::WebAttribute off :
        { S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard, S::JavascriptCanPaste,
            S::LocalContentCanAccessRemoteUrls, S::LocalContentCanAccessFileUrls, S::LocalStorageEnabled,
            S::PluginsEnabled, S::PdfViewerEnabled, S::WebGLEnabled, S::FullScreenSupportEnabled,
            S::ScreenCaptureEnabled, S::DnsPrefetchEnabled, S::HyperlinkAuditingEnabled, S::NavigateOnDropEnabled,
            S::AllowRunningInsecureContent, S::AllowGeolocationOnInsecureOrigins, S::ErrorPageEnabled })
        settings->setAttribute(off, false);
    settings->setAttribute(S::PrintElementBackgrounds, kind == Kind::Print || kind == Kind::Preview);
    settings->setAttribute(S::ShowScrollBars, kind != Kind::Print);
}

bool LWWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // url() is still the address of the current document here, while the parameter is the target;
    // the same-page rule depends on that difference.
    switch (decisionForNavigation(url, type, isMainFrame, this->url(), hasRecentUserGesture())) {
    case NavigationDecision::Load:
        return true;
    case NavigationDecision::OpenExternally:
        openExternally(url);
        return false;
    case NavigationDecision::Refuse:
        PMLOG_DEBUG(QStringLiteral("Refused navigation of a page to: %1 (type %2, %3)")
                        .arg(url.toString())
                        .arg(int(type))
                        .arg(isMainFrame ? QStringLiteral("main frame") : QStringLiteral("frame")));
        return false;
    }
    // The three decisions return above; any other value would be refused.
    return false;
}

void LWWebPage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber, const QString& sourceID)
{
    const QString line = QStringLiteral("JS console: %1 (%2:%3)").arg(message, sourceID).arg(lineNumber);
    switch (level) {
    case InfoMessageLevel:
        PMLOG_DEBUG(line);
        break;
    case WarningMessageLevel:
        PMLOG_INFO(line);
        break;
    case ErrorMessageLevel:
        PMLOG_WARN(line);
        break;
    }
}

// Does not check the URL itself: both callers come here only after decisionForNavigation answered
// OpenExternally.
void LWWebPage::openExternally(const QUrl& url)
{
    if (m_externalURLHandler)
        m_externalURLHandler(url);
    else
        QDesktopServices::openUrl(url);
}
