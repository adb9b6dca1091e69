#pragma once
// LWWebPage: the QWebEnginePage of every web view of the application (card editor, study screen,
// print view, previews, welcome pages). Our pages show card HTML, which is untrusted (imports,
// shared decks, the clipboard), so each page keeps its content at home:
//
// - Navigation: the page follows only loads that native code starts (load, setUrl, setHtml),
//   reloads, and navigations to our own schemes (LWWebSchemes). A click on a link to http, https
//   or mailto, in the page or asking for a new window, is handed to the external URL handler (the
//   desktop's browser or mail program through QDesktopServices unless set otherwise) and never
//   followed inside the view; every other navigation (other schemes, form submissions, redirects,
//   script-driven location changes, frames of other schemes) is refused. New windows are never made.
// - Requests: every resource a page loads must come from our schemes or from data: and blob: URLs;
//   requests for anything else (http, https, file, ...) are blocked, so neither a page nor the card
//   HTML in it fetches remote or local files.
// - Settings: a fixed set per kind of page (settingsForKind): script on, no windows opened by
//   script, no clipboard access from script, no access from local content to files or remote URLs,
//   no plug-ins, PDF viewer, WebGL, full screen, screen capture, DNS prefetch or hyperlink auditing,
//   no local storage, and no navigation by dropping a URL on the page. Print and preview pages print
//   element backgrounds; print pages show no scroll bars.
// - Console lines of the page go to the log: log lines at debug level, warnings at information
//   level, errors (exceptions, refused resources) as warnings.
//
// Threads: main thread only. Ownership as QWebEnginePage; the request filter is a child of the page.

#include <QUrl>
#include <QWebEnginePage>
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

    // The rules above, as pure functions.
    static NavigationDecision decisionForNavigation(const QUrl& url, NavigationType type, bool isMainFrame);
    static bool isResourceRequestAllowed(const QUrl& url);
    // The settings of a kind of page; the page applies them at construction.
    static void applySettingsForKind(QWebEngineSettings* settings, Kind kind);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber, const QString& sourceID) override;

private:
    void openExternally(const QUrl& url);

    Kind m_kind;
    ExternalURLHandler m_externalURLHandler;
};
