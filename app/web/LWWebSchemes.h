#pragma once
// The URL schemes that the application's web views load from, and their handlers.
//
// - "lwpage": the application's own pages, scripts and styles, compiled in under the resource
//   prefix /web/ and served as "lwpage://app/<path below /web/>" (LWWebPageSchemeHandler). Every
//   page of the application is loaded from here, so that a page has a real origin (its
//   Content-Security-Policy can say 'self'), large pages load (QWebEnginePage::setHtml stops at
//   2 MB), and card images of the "lwdocument" scheme load into it.
// - "lwdocument": attachments (card images) of open deck documents,
//   "lwdocument://<transient id>/<file name>" (LWDeckAttachmentsSchemeHandler).
//
// Both are secure, local schemes with access to local content: pages of remote origins can load
// nothing from them, and our pages can load each other's resources.
//
// Registration happens once per process, in main() (and in the web test main), before the
// QApplication exists, as QtWebEngine requires. Handlers are installed per profile.

#include <QString>
#include <QUrl>

class DocumentController;
class QWebEngineProfile;

inline const QString kLWWebPageScheme = QStringLiteral("lwpage");
// The one host of page URLs: every page shares the origin "lwpage://app".
inline const QString kLWWebPageHost = QStringLiteral("app");

// Registers every scheme of the application with QtWebEngine. Call once, before QApplication.
void LWRegisterWebSchemes();

// Installs the handlers of both schemes on `profile` (main thread). The handlers are children of the
// profile. Attachments are looked up among the open documents of `controller`, or of
// DocumentController::sharedInstance() when none is given; the controller must outlive the profile.
void LWInstallWebSchemeHandlers(QWebEngineProfile* profile, DocumentController* controller = nullptr);

// The off-the-record profile that the pages of the deck windows (card page, study screen) share,
// with the handlers of both schemes (attachments of DocumentController::sharedInstance()). One
// profile lets Chromium keep those pages in one renderer process (LWConfigureWebProcessModel):
// every renderer costs tens of megabytes. Made on first use and deleted as the application ends, after
// its windows and their pages and before the engine's own clean-up. Main thread.
QWebEngineProfile* LWSharedWebProfile();

// Asks QtWebEngine for one renderer process per site (instead of one per page): our own pages, all of
// origin "lwpage://app" in the shared profile, share a renderer, while pages of other profiles keep
// renderers of their own. Appends to QTWEBENGINE_CHROMIUM_FLAGS, so it must run before the
// QApplication exists; flags the user gave stay, and a process model the user chose is kept.
void LWConfigureWebProcessModel();

// "lwpage://app/" + `resourcePath` (a path below the resource prefix /web/, such as "cards.html").
QUrl LWWebPageURL(const QString& resourcePath);

// Whether a URL is one of our pages: the page scheme (any case) with the host "app". Only these
// documents get the page scripts and the bridge objects.
bool LWIsOwnPageURL(const QUrl& url);

// Whether a URL is served by one of our schemes (compared without regard to case).
bool LWIsApplicationSchemeURL(const QUrl& url);
