#pragma once
// LWWebPageSchemeHandler: serves the application's pages, scripts, styles and images, compiled in
// under the resource prefix /web/, as "lwpage://app/<path>".
//
// Only files below /web/ are served: the path is decoded once and must be a chain of plain names
// (no empty, "." or ".." component, no backslash, no NUL), so no URL reaches other compiled-in
// resources. Anything else, a folder, or a missing file fails with UrlNotFound; a request other
// than GET is refused with RequestDenied. The query and fragment are ignored.
//
// Threads: QtWebEngine calls requestStarted() on the main thread; the static helpers are pure.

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
};
