#pragma once
// PMDawnpaneWebSlidePage: the page of the Dawnpane's web slide, a remote site. It follows the https
// loads started by the controller (and the server's redirects, the site's own forms and history) in
// its main frame. Clicked links and requests for new windows are never followed inside the view:
// they go to the desktop's browser or mail program, only for http, https and mailto addresses, and
// only for a real user gesture on the view within UserGestureWatch::kWindow (script-made navigations
// arrive as "link clicked" too). No window is ever made.
//
// Main thread only; ownership as QWebEnginePage.

#include <QUrl>
#include <QWebEnginePage>
#include <functional>

class UserGestureWatch;

class PMDawnpaneWebSlidePage : public QWebEnginePage {
    Q_OBJECT
public:
    using ExternalURLHandler = std::function<void(const QUrl& url)>;

    explicit PMDawnpaneWebSlidePage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Replaces QDesktopServices::openUrl as the receiver of links opened outside (tests).
    void setExternalURLHandler(ExternalURLHandler handler) { m_externalURLHandler = std::move(handler); }

    // Whether the user gave input on the page's view within the gesture window.
    bool hasRecentUserGesture() const;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    void openExternallyOnGesture(const QUrl& url);

    UserGestureWatch* m_gestures;
    ExternalURLHandler m_externalURLHandler;
};
