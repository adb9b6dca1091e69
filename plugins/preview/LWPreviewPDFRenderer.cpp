/*
 * Prints a preview's HTML pages into one PDF file. renderPages wraps each page's markup in an
 * iframe of a single parent document, loads that document in an off-screen web engine page and
 * prints it, then writes the bytes to the output path. While it loads, one scheme handler serves
 * the parent document, its style and the bundled resources, another serves document attachments,
 * and the interceptor decides which requests get that far. The call blocks its caller but runs a
 * nested event loop, with time limits on loading and printing. LWRegisterPreviewSchemes has to run
 * before the web engine starts.
 */
#include "LWPreviewPDFRenderer.h"

#include "LWDeckAttachmentsURLProtocol.h"
#include "LWPluginDocumentRegistry.h"
#include "PMStringAdditions.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QSaveFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <memory>

namespace {

const QByteArray kPreviewScheme = QByteArrayLiteral("lwpreview");
const QByteArray kDocumentScheme = QByteArrayLiteral("lwdocument");
const QString kPagesDocumentName = QStringLiteral("preview-pages.html");
const QString kPagesStyleName = QStringLiteral("preview-pages.css");
const QString kResourceFolder = QStringLiteral(":/lwpreview");

// Chromium prints 96 CSS pixels to the inch; the pages are laid out at one CSS pixel per point.
constexpr double kPointsPerCSSPixel = 96.0 / 72.0;

// Answers a request of the web engine with bytes of a type.
void replyWithData(QWebEngineUrlRequestJob* job, const QByteArray& data, const QByteArray& type)
{
    // The engine reads the device after this function has returned, so the buffer belongs to the
    // job and goes away with it.
    auto* buffer = new QBuffer(job);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
}

QString cssNumber(double value)
{
    // QString::number ignores the locale and 'f' avoids exponents, so CSS gets a decimal point and
    // plain digits: 595.2756 becomes 595.276.
    return QString::number(value, 'f', 3);
}

// Serves the preview's own files: the frames' parent document and its style, and the plug-in's
// template resources (single names below ":/lwpreview", or "cover/<name>").
class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    // Both texts must be set before the page starts loading; renderPages fills them before it
    // installs the handler.
    QByteArray pagesDocument;
    QByteArray pagesStyle;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QString path = job->requestUrl().path();
        QByteArray data;
        QByteArray type;
        if (path == QLatin1Char('/') + kPagesDocumentName) {
            data = pagesDocument;
            type = "text/html";
        } else if (path == QLatin1Char('/') + kPagesStyleName) {
            data = pagesStyle;
            // The two generated names are matched first, so a resource of the same name would
            // never be served. QUrl::path() decodes percent escapes, so "%2E%2E" is tested here as
            // "..". The path keeps its leading slash, which joins it to the resource folder.
            type = "text/css";
        } else if (!path.contains(QLatin1String("..")) && !path.contains(QLatin1String("//"))) {
            QFile file(kResourceFolder + path);
            if (!file.open(QIODevice::ReadOnly)) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            data = file.readAll();
            type = path.endsWith(QLatin1String(".css")) ? "text/css"
                : path.endsWith(QLatin1String(".png"))  ? "image/png"
                : path.endsWith(QLatin1String(".html")) ? "text/html"
                                                        : "application/octet-stream";
        } else {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyWithData(job, data, type);
    }
};

// Serves attachments of the documents plug-ins registered for their previews.
class DocumentSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        if (job->requestMethod() != QByteArrayLiteral("GET")) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const auto lookup = [](const QString& identifier) {
            return LWPluginDocumentRegistry::sharedRegistry().documentForIdentifier(identifier);
        };
        // The URL names the document by the identifier it was registered under, so the document
        // must stay registered until the load is over. No answer is reported as a missing
        // resource.
        const std::optional<LWDeckAttachmentResponse> response
            = LWDeckAttachmentsURLProtocol::answerRequest(job->requestUrl(), lookup);
        if (!response) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyWithData(job, response->data, response->mimeType.toUtf8());
    }
};

// Lets through only the preview's own schemes; attachment links that escaped the markup rewrite are
// rewritten here, as the page's request rewrite says.
class PreviewRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    std::function<std::optional<QString>(const QString&)> rewrite;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        // An attachment link is redirected only when its rewrite gives an lwdocument URL; no
        // target, or one of another scheme, blocks it. Without a rewrite function the link falls
        // through to the scheme test below and is blocked there.
        if (rewrite && scheme == QLatin1String("card-attachment")) {
            const std::optional<QString> target = rewrite(url.toString());
            if (target && QUrl(*target).scheme() == QLatin1String(kDocumentScheme))
                info.redirect(QUrl(*target));
            else
                info.block(true);
            return;
        }
        if (scheme != QLatin1String(kPreviewScheme) && scheme != QLatin1String(kDocumentScheme)
            && scheme != QLatin1String("data"))
            info.block(true);
    }
};

} // namespace

void LWRegisterPreviewSchemes()
{
    // Qt accepts custom schemes only before the web engine is initialised, so the program calls
    // this at startup. Host syntax gives the URLs a host and thereby an origin, on which 'self' in
    // the page policy depends. Content of a LocalScheme can be loaded only from schemes with
    // LocalAccessAllowed, so both schemes carry both flags and an lwpreview page can show
    // lwdocument images.
    for (const QByteArray& name : { kPreviewScheme, kDocumentScheme }) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
            | QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

LWPreviewPDFRenderer::LWPreviewPDFRenderer(QString outputPath)
    : m_outputPath(std::move(outputPath))
{
}

// Builds the parent document with one iframe per page, which keeps the styles of the pages apart.
// A srcdoc frame inherits the parent's content policy, so the sources listed here also bind the
// plug-in's markup: a new kind of resource needs an entry here as well as in the interceptor. The
// inline style exception covers style attributes, which the iframes use for their size. The
// sandbox leaves scripts off and lets the frame keep its parent's origin.
QByteArray LWPreviewPDFRenderer::pagesDocument(const QList<LWHTMLPage>& pages)
{
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'none'; "
        "style-src 'self'; style-src-attr 'unsafe-inline'; img-src 'self' lwdocument: data:; font-src 'self'; "
        "frame-src 'self'; form-action 'none'; base-uri 'none'\">\n"
        "<link rel=\"stylesheet\" href=\"%1\"></head><body>\n")
                       .arg(kPagesStyleName);
    for (const LWHTMLPage& page : pages) {
        html += QStringLiteral("<div class=\"page\"><iframe sandbox=\"allow-same-origin\" scrolling=\"no\" "
                               "style=\"width:%1px;height:%2px\" srcdoc=\"")
                    .arg(cssNumber(page.size.width()), cssNumber(page.size.height()));
        // The markup sits inside a quoted attribute, so it has to be escaped once; the HTML parser
        // undoes that before the frame reads it. It is appended rather than passed to arg(), so a
        // "%1" in a page's text stays as it is.
        html += pmStringByEscapingHTML(page.markup);
        html += QStringLiteral("\"></iframe></div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}

bool LWPreviewPDFRenderer::renderPages(const QList<LWHTMLPage>& pages, const QSizeF& mediaBox, const QVariantMap&)
{
    m_errorText.clear();
    if (pages.isEmpty()) {
        m_errorText = QStringLiteral("No pages to render");
        return false;
    }
    QWebEngineProfile profile; // off the record: nothing is stored
    PreviewSchemeHandler previewHandler;
    DocumentSchemeHandler documentHandler;
    PreviewRequestInterceptor interceptor;
    // All pages load as one document through one interceptor, so the first page's rewrite function
    // answers for the whole list.
    interceptor.rewrite = pages.first().rewriteResourceRequest;
    previewHandler.pagesDocument = pagesDocument(pages);
    // The frame is laid out at one CSS pixel per point and then enlarged to true size. For a 600
    // by 800 point media box, a 600px wide frame scaled by 1.333333 covers 800px, which is 600pt,
    // in a page box 799pt high. Whatever exceeds the box is cut off. The last page has no break
    // after it, which would add a blank sheet.
    previewHandler.pagesStyle = QStringLiteral(
        "@page { size: %1pt %2pt; margin: 0; }\n"
        "html, body { margin: 0; padding: 0; background: white; }\n"
        // A page box a little lower than the paper: the printer's rounding never spills a sliver
        // of it onto a page of its own.
        ".page { width: %1pt; height: calc(%2pt - 1pt); overflow: hidden; break-after: page; break-inside: avoid; }\n"
        ".page:last-child { break-after: auto; }\n"
        "iframe { display: block; border: 0; margin: 0; padding: 0; overflow: hidden; transform: scale(%3); "
        "transform-origin: 0 0; }\n")
                                    .arg(cssNumber(mediaBox.width()), cssNumber(mediaBox.height()),
                                        QString::number(kPointsPerCSSPixel, 'f', 6))
                                    .toUtf8();
    profile.installUrlSchemeHandler(kPreviewScheme, &previewHandler);
    profile.installUrlSchemeHandler(kDocumentScheme, &documentHandler);
    profile.setUrlRequestInterceptor(&interceptor);

    QByteArray pdf;
    bool printed = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    {
        // The page has to be destroyed before its profile, and this scope ends it before the
        // result is examined.
        QWebEnginePage page(&profile);
        QWebEngineSettings* settings = page.settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
        // The allowance grows with the number of pages up to a fixed cap. The product is taken in
        // 64 bits, so a long list cannot overflow before the cap brings it down to an int.
        const qint64 pagesTimeMs = qint64(kPageTimeLimit.count()) * pages.size();
        const int loadTimeLimitMs = int(std::min<qint64>(pagesTimeMs, kLoadTimeLimit.count()));
        const int printTimeLimitMs = int(std::min<qint64>(pagesTimeMs, kPrintTimeLimit.count()));

        QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
        // The base URL must be an lwpreview URL whose folder is the root, because
        // PreviewSchemeHandler recognises the document by the path "/preview-pages.html". The
        // relative style link then resolves beside it.
        page.load(pages.first().baseURL.resolved(QUrl(kPagesDocumentName)));
        timer.start(loadTimeLimitMs);
        loop.exec();
        // Either loadFinished or the timer ends the loop, and a single-shot timer is inactive only
        // after firing, so this branch means the load ran out of time.
        if (!timer.isActive()) {
            // Print what has loaded, as a page whose load failed is printed.
            page.triggerAction(QWebEnginePage::Stop);
        }
        timer.stop();

        const QPageLayout layout(QPageSize(mediaBox, QPageSize::Point), QPageLayout::Portrait, QMarginsF());
        bool finished = false;
        page.printToPdf(
            [&](const QByteArray& result) {
                pdf = result;
                finished = true;
                loop.quit();
            },
            layout);
        timer.start(printTimeLimitMs);
        // loadFinished is still connected to the loop, and a late one, for instance after the stop
        // above, ends exec() early. The loop therefore resumes until the PDF arrives or the timer
        // has fired.
        while (!finished && timer.isActive())
            loop.exec();
        printed = finished;
    }
    if (!printed) {
        m_errorText = QStringLiteral("Printing the preview took too long");
        return false;
    }
    // The callback did come, but with no data, which is how the engine reports a failed print; a
    // timeout was handled above.
    if (pdf.isEmpty()) {
        m_errorText = QStringLiteral("The web engine printed nothing");
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // or short write leaves an existing output file untouched.
    QSaveFile out(m_outputPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
        m_errorText = QStringLiteral("Cannot write %1").arg(m_outputPath);
        return false;
    }
    return true;
}
