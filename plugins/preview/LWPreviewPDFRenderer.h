#pragma once
// LWPreviewPDFRenderer: renders the pages of a preview request into one PDF file with the web
// engine, offscreen. All pages go into one document, each in a frame of the page's size (scaled so
// that one CSS pixel is one point, as the pages are laid out) that ends a printed page, and the
// document is printed once with pages of the request's media box.
//
// Card markup is untrusted, so the page is shut off from everything but the preview's own
// resources: JavaScript is off, frames are sandboxed without scripts, local content may read neither
// files nor remote URLs, and every request whose scheme is not "lwpreview" (the template, its
// styles and the frames' parent), "lwdocument" (attachments of the documents in
// LWPluginDocumentRegistry) or "data" is blocked before it leaves. Loading and printing each have a
// time limit of kPageTimeLimit per page, and at most kLoadTimeLimit and kPrintTimeLimit for all pages
// together: what has loaded by then is printed, and a print that does not finish in time fails the
// rendering. (Markup that never finishes loading, such as an <object> in a card, would otherwise
// hold every preview for the whole per-page allowance; card markup reaches the pages filtered by
// LWCardPageHTMLFilter, and these limits bound whatever else could keep a load open.)
//
// Call LWRegisterPreviewSchemes() once before the QGuiApplication exists. Main thread only; the
// renderer runs a local event loop while it works.

#include "LWPluginRequests.h"

#include <QString>
#include <chrono>

// Registers the "lwpreview" and "lwdocument" schemes with the web engine.
void LWRegisterPreviewSchemes();

class LWPreviewPDFRenderer : public LWPreviewRenderer {
public:
    static constexpr std::chrono::milliseconds kPageTimeLimit { 3000 };
    static constexpr std::chrono::milliseconds kLoadTimeLimit { 10000 };
    static constexpr std::chrono::milliseconds kPrintTimeLimit { 30000 };

    // Writes the PDF to `outputPath` (replacing it only when the rendering succeeds).
    explicit LWPreviewPDFRenderer(QString outputPath);

    bool renderPages(const QList<LWHTMLPage>& pages, const QSizeF& mediaBox, const QVariantMap& properties) override;

    // Why the last rendering failed.
    const QString& errorText() const { return m_errorText; }

    // The frames' parent document for these pages (public for tests).
    static QByteArray pagesDocument(const QList<LWHTMLPage>& pages);

private:
    QString m_outputPath;
    QString m_errorText;
};
