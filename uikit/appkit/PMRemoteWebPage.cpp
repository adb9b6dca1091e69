/*
 * Sorts navigation into loading in place, opening outside the page, or refusing. Both ordinary
 * navigations and new-window requests go through decisionForNavigation, which takes the
 * recent-gesture state as an argument and so depends on nothing in the page. Approved outside
 * addresses end in openExternally.
 */
#include "PMRemoteWebPage.h"

#include "UserGestureWatch.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

PMRemoteWebPage::PMRemoteWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_gestures(new UserGestureWatch([this] { return QWebEngineView::forPage(this); }, this))
{
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // The request is left unanswered and createWindow makes none, so no window is made.
        if (request.isUserInitiated()
            && decisionForNavigation(request.requestedUrl(), NavigationTypeLinkClicked, true, hasRecentUserGesture())
                == NavigationDecision::OpenExternally)
            openExternally(request.requestedUrl());
    });
}

PMRemoteWebPage::NavigationDecision PMRemoteWebPage::decisionForNavigation(
    const QUrl& url, NavigationType type, bool isMainFrame, bool hasUserGesture)
{
    // Link clicks are judged first and never load in place, in subframes too; without a recent
    // gesture they are refused.
    if (type == NavigationTypeLinkClicked) {
        return hasUserGesture && isOpenableExternally(url) ? NavigationDecision::OpenExternally
                                                           : NavigationDecision::Refuse;
    }
    // For the other navigation types, subframes load whatever the scheme, while the main frame
    // needs https: a redirect of it to http is refused.
    return !isMainFrame || url.scheme() == QLatin1String("https") ? NavigationDecision::Load
                                                                   : NavigationDecision::Refuse;
}

bool PMRemoteWebPage::isOpenableExternally(const QUrl& url)
{
    return UserGestureWatch::isOpenableOutside(url);
}

QString PMRemoteWebPage::scriptLiteral(const QString& text)
{
    // A JSON document needs an array or object at the top, so the text is wrapped in an array and
    // the two brackets are cut off: a"b becomes ["a\"b"] and then "a\"b", quotes included.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

bool PMRemoteWebPage::hasRecentUserGesture() const
{
    return m_gestures->hasRecentGesture();
}

bool PMRemoteWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    switch (decisionForNavigation(url, type, isMainFrame, hasRecentUserGesture())) {
    case NavigationDecision::Load:
        return true;
    case NavigationDecision::OpenExternally:
        openExternally(url);
        // Refusing the navigation here keeps the current page in place while the address opens
        // elsewhere.
        return false;
    case NavigationDecision::Refuse:
        return false;
    }
    return false;
}

QWebEnginePage* PMRemoteWebPage::createWindow(WebWindowType)
{
    return nullptr;
}

void PMRemoteWebPage::openExternally(const QUrl& url)
{
    // A set handler replaces the desktop's own opening; the two never both run.
    if (m_externalURLHandler)
        m_externalURLHandler(url);
    else
        QDesktopServices::openUrl(url);
}
