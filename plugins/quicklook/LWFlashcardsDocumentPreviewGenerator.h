#pragma once
// LWFlashcardsDocumentPreviewGenerator: the multi-page preview of one deck file: a cover page, a
// page per card as LWPreviewPagePlan lays them out, and a closing page telling how many study cards
// were left out. One generator serves one preview request.
//
// Each page is the template "card-preview.html" with its placeholder "@@CARDS_BOX@@" replaced by
// the card's markup, drawn into the request's page-description context as an HTML page of 455 by
// 320 points; the host renders those pages when the context is flushed. Card markup comes from
// untrusted files, so the page never gets more than it needs: the template and its styles come
// from the plug-in's own "lwpreview" scheme (not from files), its Content-Security-Policy allows no
// script at all, and attachment links are rewritten into "lwdocument://<transient id>/<name>" of
// the open document, which the host serves from the plug-in document registry while the document
// is registered (from the read until the pages are flushed). Every other request of a page is the
// host's to refuse (the preview command blocks the network and file access).
//
// Threads: the generator and its document belong to the calling thread.

#include "LWConfidenceLevelToColorTransformer.h"
#include "LWPluginRequests.h"

#include <QRectF>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class LWCard;
class LWCoverStyle;

// The scheme and host the preview pages' template and styles are served from.
inline const QString kLWPreviewPageScheme = QStringLiteral("lwpreview");
inline const QString kLWPreviewPageHost = QStringLiteral("quicklook");
// The Qt resource folder the "lwpreview" scheme serves.
inline const QString kLWPreviewResourceFolder = QStringLiteral(":/lwpreview/");

class LWFlashcardsDocumentPreviewGenerator {
public:
    // Reads the template and makes the colour transformer.
    LWFlashcardsDocumentPreviewGenerator();

    // False when the document could not be read at all (nothing drawn); true once the preview was
    // attempted. An unreadable deck file gives a single cover page.
    bool generatePreviewForDocumentAtURL(const QUrl& url, const QString& contentType, QLPreviewRequestRef request);

    void _addCoverCard(const LWCoverStyle& coverStyle, double deckProgress, LWContextRef context, const QRectF& rect);
    void _addCard(const LWCard& card, LWContextRef context, const QRectF& rect);
    void _addCardHtml(const QString& cardHtml, LWContextRef context, const QRectF& rect);

    // The URL a page loads instead of a resource request: "card-attachment" links of the open
    // document become "lwdocument" links; anything else is unchanged.
    std::optional<QString> resourceRequestURL(const QString& url) const;

    const std::optional<QString>& documentIdentifier() const { return m_documentIdentifier; }
    void setDocumentIdentifier(std::optional<QString> identifier) { m_documentIdentifier = std::move(identifier); }
    const QString& htmlTemplate() const { return m_htmlTemplate; }
    const QUrl& baseURL() const { return m_baseURL; }

    // The text of the closing page for that many study cards left out.
    static QString moreCardsText(qint64 count);

private:
    std::optional<QString> m_documentIdentifier;
    QString m_htmlTemplate;
    QUrl m_baseURL;
    LWConfidenceLevelToColorTransformer m_colorTransformer;
};
