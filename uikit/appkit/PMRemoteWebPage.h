#pragma once
// PMRemoteWebPage: the page for a remote site shown inside the application (the first-launch web
// slide, the welcome window's sidebar). It follows only https loads in its main frame (those started
// by native code, the server's redirects, the site's own forms and history). Clicked links and
// requests for new windows are never followed inside the view: they go to the desktop's browser or
// mail program, only for http, https and mailto addresses, and only for a real user gesture on the
// view within UserGestureWatch::kWindow (script-made navigations arrive as "link clicked" too; a
// server's page is strangers' data and opens nothing outside by itself). So a remote page can neither
// navigate the view elsewhere nor reach other handlers (file:, the application's scheme). No window
// is ever made. It carries no bridge to native code: values reach it only as JSON literals in fixed
// script.
//
// Main thread only; ownership as QWebEnginePage.

#include <QUrl>
#include <QWebEnginePage>
#include <functional>

class UserGestureWatch;

class PMRemoteWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    enum class NavigationDecision { Load, OpenExternally, Refuse };
    using ExternalURLHandler = std::function<void(const QUrl& url)>;

    explicit PMRemoteWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Replaces QDesktopServices::openUrl as the receiver of links opened outside (tests).
    void setExternalURLHandler(ExternalURLHandler handler) { m_externalURLHandler = std::move(handler); }

    // The rules above, as a pure function; `hasUserGesture` whether the user gave input on the view
    // within the gesture window. New windows are asked as main-frame "link clicked" navigations.
    static NavigationDecision decisionForNavigation(
        const QUrl& url, NavigationType type, bool isMainFrame, bool hasUserGesture);
    // Whether an address from a remote page may be handed to the desktop at all.
    static bool isOpenableExternally(const QUrl& url);
    // `text` as a script string literal (JSON), for placing values into fixed script.
    static QString scriptLiteral(const QString& text);

    // Whether the user gave input on the page's view within the gesture window.
    bool hasRecentUserGesture() const;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void openExternally(const QUrl& url);

    UserGestureWatch* m_gestures;
    ExternalURLHandler m_externalURLHandler;
};
