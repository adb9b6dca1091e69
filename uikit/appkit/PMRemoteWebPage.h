#pragma once
// PMRemoteWebPage: the page for a remote site shown inside the application (the first-launch web
// slide, the welcome window's sidebar). It follows only https loads in its main frame (those started
// by native code and the server's redirects); clicked links and requests for new windows go to the
// desktop's browser or mail program, and only for http, https and mailto addresses, so a remote page
// can neither navigate the view elsewhere nor reach other handlers (file:, the application's scheme).
// It carries no bridge to native code: values reach it only as JSON literals in fixed script.
//
// Main thread only; ownership as QWebEnginePage.

#include <QUrl>
#include <QWebEnginePage>

class PMRemoteWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    // Whether an address from a remote page may be handed to the desktop.
    static bool isOpenableExternally(const QUrl& url);
    // `text` as a script string literal (JSON), for placing values into fixed script.
    static QString scriptLiteral(const QString& text);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};
