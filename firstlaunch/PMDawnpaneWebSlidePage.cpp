/*
 * Sorts the page's navigations into those the view follows itself and those handed to the desktop.
 * Clicked links and new-window requests both end in openExternallyOnGesture, so the gesture and
 * the address are checked in one place.
 */
#include "PMDawnpaneWebSlidePage.h"

#include "UserGestureWatch.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

PMDawnpaneWebSlidePage::PMDawnpaneWebSlidePage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_gestures(new UserGestureWatch([this] { return QWebEngineView::forPage(this); }, this))
{
    // The request is left unanswered and createWindow makes none, so no window is made.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // The engine's own flag comes first; the gesture watch must agree as well before anything
        // opens.
        if (request.isUserInitiated())
            openExternallyOnGesture(request.requestedUrl());
    });
}

bool PMDawnpaneWebSlidePage::hasRecentUserGesture() const
{
    return m_gestures->hasRecentGesture();
}

bool PMDawnpaneWebSlidePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type == NavigationTypeLinkClicked) {
        openExternallyOnGesture(url);
        return false;
    }
    // Frames inside the page may load other schemes; a main-frame redirect to http is refused.
    return !isMainFrame || url.scheme() == QLatin1String("https");
}

void PMDawnpaneWebSlidePage::openExternallyOnGesture(const QUrl& url)
{
    if (!hasRecentUserGesture() || !UserGestureWatch::isOpenableOutside(url))
        return;
    if (m_externalURLHandler)
        m_externalURLHandler(url);
    else
        QDesktopServices::openUrl(url);
}
