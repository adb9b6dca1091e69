#pragma once
// LWWebPage: the QWebEnginePage of every web view of the application (card editor, study screen,
// print view, previews, welcome pages). Our pages show card HTML, which is untrusted (imports,
// shared decks, the clipboard), so each page keeps its content at home:
//
// - Navigation: a page stays on its own page URL. The main frame follows loads that native code
//   starts (load, setUrl, setHtml: the type "typed", which page content cannot produce), reloads of
//   the page, and navigations that stay on the page's URL (fragments); every other main-frame
//   navigation (to any other URL, our own schemes included, by a link, a refresh, a redirect,
//   script, a form, history) is refused, so no page is ever replaced by content of a card or an
//   attachment. Frames inside a page load nothing. A link to http, https or mailto, in the page or
//   asking for a new window, is handed to the external URL handler (the desktop's browser or mail
//   program through QDesktopServices unless set otherwise), never followed inside the view, and only
//   for a real user gesture: script-made navigations reach acceptNavigationRequest as "link
//   clicked" too, so the page also requires that the user pressed a mouse button, touched or typed
//   a key on the page's view within kUserGestureWindow before (UserGestureWatch, the one watch of
//   the application's pages, sees the input events delivered to the view and the view's children;
//   page script cannot make those, its synthetic DOM events never leave the renderer). New windows
//   are never made.
// - Requests: every resource a page loads must come from our schemes or from data: and blob: URLs;
//   requests for anything else (http, https, file, ...) are blocked, so neither a page nor the card
//   HTML in it fetches remote or local files.
// - Settings: a fixed set per kind of page (settingsForKind): script on, no windows opened by
//   script, no clipboard access from script, no access from local content to files or remote URLs,
//   no plug-ins, PDF viewer, WebGL, full screen, screen capture, DNS prefetch or hyperlink auditing,
//   no local storage, and no navigation by dropping a URL on the page. Print and preview pages print
//   element backgrounds; print pages show no scroll bars.
// - Colours: every page but print pages follows the application's palette (LWWebPageTheme).
// - Console lines of the page go to the log: log lines at debug level, warnings at information
//   level, errors (exceptions, refused resources) as warnings.
//
// Threads: main thread only. Ownership as QWebEnginePage; the request filter is a child of the page.

#include "UserGestureWatch.h"

#include <QUrl>
#include <QWebEnginePage>
#include <chrono>
#include <functional>

class LWWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    enum class Kind { CardEditor, Study, Print, Preview, Welcome };

    // What the page does with a navigation request.
    enum class NavigationDecision { Load, OpenExternally, Refuse };

    using ExternalURLHandler = std::function<void(const QUrl& url)>;

    LWWebPage(Kind kind, QWebEngineProfile* profile, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }

    // Replaces QDesktopServices::openUrl as the receiver of links opened outside (tests).
    void setExternalURLHandler(ExternalURLHandler handler) { m_externalURLHandler = std::move(handler); }

    // How long after the user's last input on the view a link may still open outside.
    static constexpr std::chrono::milliseconds kUserGestureWindow = UserGestureWatch::kWindow;

    // The rules above, as pure functions. `pageURL` is the page's own URL (QWebEnginePage::url());
    // `hasUserGesture` whether the user gave input on the page's view within kUserGestureWindow.
    static NavigationDecision decisionForNavigation(
        const QUrl& url, NavigationType type, bool isMainFrame, const QUrl& pageURL, bool hasUserGesture);
    // Whether `url` is the page's own URL: the same but for the fragment (an empty page URL has none).
    static bool isSamePageURL(const QUrl& url, const QUrl& pageURL);
    static bool isResourceRequestAllowed(const QUrl& url);
    // The settings of a kind of page; the page applies them at construction.
    static void applySettingsForKind(QWebEngineSettings* settings, Kind kind);

    // Whether the user gave input on the page's view within kUserGestureWindow.
    bool hasRecentUserGesture() const;
    // Records user input on the page's view now (the page's watch calls it; tests too).
    void noteUserGesture() { m_gestures->noteGesture(); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber, const QString& sourceID) override;

private:
    void openExternally(const QUrl& url);

    Kind m_kind;
    ExternalURLHandler m_externalURLHandler;
    UserGestureWatch* m_gestures;
};
