/*
 * Answers page requests from two sources: a table of pages registered at run time, searched first,
 * and the compiled-in resources. requestStarted() has resourcePathForURL() turn the URL into a
 * resource path, and both lookups start from that path, so a URL turned down there reaches neither
 * source. registerGeneratedPage() makes the key that the table is searched by, so a page has to be
 * registered before its URL is loaded.
 */
#include "LWWebPageSchemeHandler.h"

#include "LWWebSchemes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QWebEngineUrlRequestJob>

namespace {

const QString kGeneratedPagesFolder = QStringLiteral("generated/");

// Resource path -> bytes of the generated pages (main thread only).
QHash<QString, QByteArray>& generatedPages()
{
    static QHash<QString, QByteArray> pages;
    return pages;
}

} // namespace

LWWebPageSchemeHandler::LWWebPageSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

std::optional<QString> LWWebPageSchemeHandler::resourcePathForURL(const QUrl& url)
{
    if (!url.isValid() || url.scheme().compare(kLWWebPageScheme, Qt::CaseInsensitive) != 0
        || url.host() != kLWWebPageHost)
        return std::nullopt;
    // One round of decoding only: "%2E%2E" becomes ".." and is refused below, while "%252E"
    // becomes the plain text "%2E" and is not decoded again.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2)
        return std::nullopt;
    // After decoding, "%2F" separates like "/" and "%2E%2E" is "..": both are judged as decoded.
    const QStringList components = path.mid(1).split(QLatin1Char('/'));
    for (const QString& component : components) {
        // An empty component comes from a doubled or trailing slash: "/img/" splits into "img" and
        // "".
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..")
            || component.contains(QLatin1Char('\\')) || component.contains(QChar(0)))
            return std::nullopt;
    }
    // The path still has its leading slash, so "/css/a.css" gives ":/web/css/a.css".
    return QStringLiteral(":/web") + path;
}

QString LWWebPageSchemeHandler::mimeTypeForResourcePath(const QString& path)
{
    static const QHash<QString, QString> types {
        { QStringLiteral("html"), QStringLiteral("text/html") },
        { QStringLiteral("htm"), QStringLiteral("text/html") },
        { QStringLiteral("js"), QStringLiteral("text/javascript") },
        { QStringLiteral("css"), QStringLiteral("text/css") },
        { QStringLiteral("svg"), QStringLiteral("image/svg+xml") },
        { QStringLiteral("png"), QStringLiteral("image/png") },
        { QStringLiteral("jpg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("jpeg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("gif"), QStringLiteral("image/gif") },
        { QStringLiteral("json"), QStringLiteral("application/json") },
        { QStringLiteral("woff2"), QStringLiteral("font/woff2") },
    };
    // suffix() is the part after the last dot, so "lib.min.JS" is looked up as "js".
    const QString extension = QFileInfo(path).suffix().toLower();
    if (const auto known = types.constFind(extension); known != types.constEnd())
        return *known;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QStringLiteral("application/octet-stream") : type.name();
}

void LWWebPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const std::optional<QString> path = resourcePathForURL(job->requestUrl());
    if (path) {
        // The table's keys lack the prefix: ":/web/generated/ab.html" is looked up as
        // "generated/ab.html". This comes before the file check because a generated page has no
        // resource file and would fail there.
        const auto generated = generatedPages().constFind(path->mid(QStringLiteral(":/web/").size()));
        if (generated != generatedPages().constEnd()) {
            // The job reads the buffer after this function has returned, so the buffer lives on
            // the heap and is deleted with the job. It shares the page's bytes by reference count,
            // so unregistering the page during a reply does not cut it short.
            auto* buffer = new QBuffer(job);
            buffer->setData(*generated);
            buffer->open(QIODevice::ReadOnly);
            job->reply(QByteArrayLiteral("text/html"), buffer);
            return;
        }
    }
    if (!path || !QFileInfo(*path).isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    job->reply(mimeTypeForResourcePath(*path).toUtf8(), buffer);
}

QString LWWebPageSchemeHandler::registerGeneratedPage(const QByteArray& html)
{
    QString path;
    do {
        // Each word is padded to eight digits, 0x1f giving "0000001f", so the name has 32 digits
        // whatever the values. The loop draws again if the path is taken, so a new page cannot
        // replace one still registered.
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        QString name;
        for (quint32 word : words)
            name += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
        path = kGeneratedPagesFolder + name + QStringLiteral(".html");
    } while (generatedPages().contains(path));
    generatedPages().insert(path, html);
    return path;
}

void LWWebPageSchemeHandler::unregisterGeneratedPage(const QString& resourcePath)
{
    generatedPages().remove(resourcePath);
}

bool LWWebPageSchemeHandler::isGeneratedPageRegistered(const QString& resourcePath)
{
    return generatedPages().contains(resourcePath);
}
