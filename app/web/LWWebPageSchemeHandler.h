#pragma once
// LWWebPageSchemeHandler: serves the application's pages, scripts, styles and images, compiled in
// under the resource prefix /web/, as "lwpage://app/<path>".
//
// Only files below /web/ are served: the path is decoded once and must be a chain of plain names
// (no empty, "." or ".." component, no backslash, no NUL), so no URL reaches other compiled-in
// resources. Anything else, a folder, or a missing file fails with UrlNotFound; a request other
// than GET is refused with RequestDenied. The query and fragment are ignored.
//
// Generated pages: a page made at run time (a template filled with a deck's cards) is registered
// here and served as "lwpage://app/generated/<32 random hexadecimal digits>.html", so it shares the
// origin of the compiled-in scripts and styles (its policy's 'self' covers them) and loads however
// large it is. The path cannot be guessed, so no other page or card finds one deck's page by trying
// names. The registry is process-wide and holds the bytes until the page is unregistered.
//
// Response headers: QWebEngineUrlRequestJob of Qt 6.4 can set none but the content type, so every
// page served here carries its Content-Security-Policy in its own <meta http-equiv> element (the
// templates and generated pages all do), and its type comes from our own table, never from content.
//
// Threads: QtWebEngine calls requestStarted() on the main thread; the registry is for the main
// thread only; the other static helpers are pure.

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <optional>

class LWWebPageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit LWWebPageSchemeHandler(QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The resource file a URL names (":/web/..."), or nothing when the URL is not a page URL of ours
    // or its path is not a safe chain of names. Whether the file exists is not checked here.
    static std::optional<QString> resourcePathForURL(const QUrl& url);

    // The MIME type served for a file, by its extension (compared in lower case); the shared MIME
    // database answers for extensions our pages do not use, "application/octet-stream" at the end.
    static QString mimeTypeForResourcePath(const QString& path);

    // Registers `html` (UTF-8) as a generated page and answers its resource path, such as
    // "generated/0f3a....html", for LWWebPageURL().
    static QString registerGeneratedPage(const QByteArray& html);
    // Forgets a generated page; later requests for it fail with UrlNotFound. Unknown paths are ignored.
    static void unregisterGeneratedPage(const QString& resourcePath);
    static bool isGeneratedPageRegistered(const QString& resourcePath);
};
