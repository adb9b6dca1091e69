#pragma once
// Two small facilities for social networks; nothing in the application offers them yet.
//
// LWFacebook: a window with a web view that shows the network's share dialog page ("feed" to post a
// link, "send" to send it in a message). The dialog address carries the application identifier, the
// address the dialog returns to when done (a plain-HTTP address of the redirect host) and
// "display=popup", then only the texts given, each escaped, in a fixed order. The view loads only
// HTTPS pages (and the application's own error page): a navigation to the redirect host means the
// dialog is done and closes the window; a link to another site opens in the browser and is not
// followed. A link opens outside only for a real user gesture on the view (a click or key within
// UserGestureWatch::kWindow; script-made navigations arrive as clicked links too), only for http,
// https and mailto, and a request for a new window the same (no window is made); a main-frame load
// that fails shows the error page "exchange/share-error.html".
// isLoading mirrors the view: true from the start of a load until it finishes or fails.
//
// LWTwitter: opens the network's post page for a text and an optional link in the browser.
//
// Hosts and the application identifier come from LWServiceEndpoints (settings). Main thread only.

#include "LWServiceEndpoints.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>
#include <optional>

class QWebEngineProfile;
class UserGestureWatch;
class QWebEngineView;
class QWidget;

class LWFacebook : public QObject {
    Q_OBJECT
public:
    using URLOpener = std::function<void(const QUrl& url)>;
    enum class NavigationDecision { Load, OpenExternally, Refuse, Close };

    explicit LWFacebook(LWServiceEndpoints endpoints, QObject* parent = nullptr);
    ~LWFacebook() override;

    // Show the window and open the dialog "feed" / "send" for the texts given (each may be absent).
    void shareLink(const std::optional<QString>& link, const std::optional<QString>& title,
        const std::optional<QString>& caption, const std::optional<QString>& description,
        const std::optional<QString>& imageURL);
    void sendLink(const std::optional<QString>& link, const std::optional<QString>& title,
        const std::optional<QString>& caption, const std::optional<QString>& description,
        const std::optional<QString>& imageURL);
    // Closes the window and blanks the view; the object can open another dialog afterwards.
    void close();

    bool isLoading() const { return m_isLoading; }
    QWidget* window() const { return m_window; }
    QWebEngineView* webView() const { return m_view; }
    // Receives the links opened outside (the desktop's browser by default).
    void setURLOpener(URLOpener opener) { m_urlOpener = std::move(opener); }

    // The dialog's address: https://<host>/dialog/<dialog>?app_id=&redirect_uri=&display=popup, then
    // "description", "caption", "link", "name" (the title) and "picture" (the image URL), each only when
    // given.
    static QUrl dialogAddress(const LWServiceEndpoints& endpoints, const QString& dialog,
        const std::optional<QString>& link, const std::optional<QString>& title, const std::optional<QString>& caption,
        const std::optional<QString>& description, const std::optional<QString>& imageURL);
    // What the view does with a navigation (the rules above), as a pure function.
    // `hasUserGesture`: whether the user gave input on the view within UserGestureWatch::kWindow.
    static NavigationDecision decisionForNavigation(const LWServiceEndpoints& endpoints, const QUrl& url,
        QWebEnginePage::NavigationType type, bool isMainFrame, bool hasUserGesture);
    static QUrl errorPageURL();

signals:
    void loadingChanged(bool loading);

private:
    friend class LWShareDialogPage;

    void openDialog(const QString& dialog, const std::optional<QString>& link, const std::optional<QString>& title,
        const std::optional<QString>& caption, const std::optional<QString>& description,
        const std::optional<QString>& imageURL);
    bool acceptNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    void setLoading(bool loading);
    void mainFrameLoadFailed(const QUrl& url);

    LWServiceEndpoints m_endpoints;
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QPointer<QWidget> m_window;
    QWebEngineView* m_view = nullptr;
    URLOpener m_urlOpener;
    UserGestureWatch* m_gestures = nullptr;
    bool m_isLoading = false;
    // The last main-frame navigation the view refused: its failed load is no failure of the dialog.
    QUrl m_refusedURL;
};

class LWTwitter {
public:
    using URLOpener = std::function<void(const QUrl& url)>;

    explicit LWTwitter(LWServiceEndpoints endpoints, URLOpener opener = {});

    // Opens the post page for the text and, when given, the link in the browser.
    void tweetText(const QString& text, const std::optional<QString>& url) const;

    // https://<host>/intent/tweet?text=<text>[&url=<url>], both escaped.
    static QUrl postAddress(
        const LWServiceEndpoints& endpoints, const QString& text, const std::optional<QString>& url);

private:
    LWServiceEndpoints m_endpoints;
    URLOpener m_opener;
};
