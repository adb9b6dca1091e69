/*
 * Turns a deck file into HTML pages in one PDF context: a cover, the planned cards and, when study
 * cards were left out, a closing card. Every page goes through _addCardHtml, which puts the card's
 * markup into a copy of the template. The document is registered before the first page is drawn
 * and is unregistered and closed only after the flush, because the pages' attachment links are
 * resolved through its identifier.
 */
#include "LWFlashcardsDocumentPreviewGenerator.h"

#include "LWCardHTML.h"
#include "LWCardImageSupport.h"
#include "LWFlashcardsDocument.h"
#include "LWLocalizedStrings.h"
#include "LWPluginDocumentRegistry.h"
#include "LWPreviewPagePlan.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "PMColorAdditions.h"

#include <QFile>
#include <QtGlobal>

namespace {

constexpr double kPageWidth = 455.0; // kLWMaximumDeckCoverImageWidth
constexpr double kPageHeight = 320.0; // kLWMaximumDeckCoverImageHeight
const QString kCardsBoxPlaceholder = QStringLiteral("@@CARDS_BOX@@");

// The document's attachments as the host's scheme reads them.
LWDeckAttachmentSource attachmentSourceFor(const LWFlashcardsDocument& document)
{
    LWDeckAttachmentSource source;
    // Holds a reference to the document, not a copy, so the source may be used only while the
    // document lives; it is unregistered before the document closes.
    source.dataForAttachmentWithName
        = [&document](const QString& name) { return document.dataForAttachmentWithName(name); };
    return source;
}

} // namespace

LWFlashcardsDocumentPreviewGenerator::LWFlashcardsDocumentPreviewGenerator()
{
    QFile file(kLWPreviewResourceFolder + QStringLiteral("card-preview.html"));
    if (file.open(QIODevice::ReadOnly))
        m_htmlTemplate = QString::fromUtf8(file.readAll());
    m_baseURL = QUrl(QStringLiteral("%1://%2/").arg(kLWPreviewPageScheme, kLWPreviewPageHost));
}

QString LWFlashcardsDocumentPreviewGenerator::moreCardsText(qint64 count)
{
    const QString format = LWLocalizationTools::localizedString(
        QStringLiteral("QuickLookGenerator"), QStringLiteral("XMoreCardsFormat"));
    // The format is ours (a string table compiled in) and takes one signed 64-bit number.
    QString text = format;
    // A plain replacement, not printf formatting: other percent signs in a translation stay
    // literal, and 1234 appears as "1234" without digit grouping.
    text.replace(QStringLiteral("%ld"), QString::number(count));
    return text;
}

bool LWFlashcardsDocumentPreviewGenerator::generatePreviewForDocumentAtURL(
    const QUrl& url, const QString& contentType, QLPreviewRequestRef request)
{
    if (!url.isLocalFile())
        return false;
    LWFlashcardsDocument document;
    if (!document.initWithContentsOfURL(url.toLocalFile(), contentType)) {
        document.close();
        return false;
    }
    const QString identifier = document.transientIdentifier();
    LWPluginDocumentRegistry::sharedRegistry().addDocument(identifier, attachmentSourceFor(document));
    // Must be set before the first page, since _addCardHtml reads it for the links. It stays set
    // after the preview ends.
    m_documentIdentifier = identifier;

    const QRectF pageBox(0, 0, kPageWidth, kPageHeight);
    const LWRect mediaBox { 0, 0, kPageWidth, kPageHeight };
    LWMutableAttributesRef properties = LWAttributesCreate();
    LWAttributesSetDouble(properties, kQLPreviewPropertyWidthKey, kPageWidth);
    LWAttributesSetDouble(properties, kQLPreviewPropertyHeightKey, kPageHeight);
    LWContextRef context = QLPreviewRequestCreatePDFContext(request, &mediaBox, properties, properties);
    LWAttributesRelease(properties);
    if (context) {
        const std::shared_ptr<LWDeck>& deck = document.deck();
        const std::shared_ptr<LWCoverStyle> coverStyle = deck ? deck->coverStyle() : nullptr;
        // A deck without a cover style gets the default one but keeps its own progress; without a
        // deck the progress is 0.
        _addCoverCard(coverStyle ? *coverStyle : *LWCoverStyle::defaultStyle(), deck ? deck->studyProgress() : 0,
            context, pageBox);
        const LWPreviewPagePlan plan = LWPreviewPagePlan::planForDeck(deck.get());
        for (const std::shared_ptr<LWCard>& card : plan.cardPages)
            _addCard(*card, context, pageBox);
        if (plan.studyCardsLeftOut > 0) {
            // Made as a topic card so that it passes through _addCard like the others, without a
            // badge. With 130 study cards and 100 shown, its text is given 30.
            const auto closing = LWTopicCard::topicCardWithTitle(moreCardsText(plan.studyCardsLeftOut), 0);
            _addCard(*closing, context, pageBox);
        }
        QLPreviewRequestFlushContext(request, context);
        LWContextRelease(context);
    }
    LWPluginDocumentRegistry::sharedRegistry().removeDocument(identifier);
    document.close();
    return true;
}

void LWFlashcardsDocumentPreviewGenerator::_addCoverCard(
    const LWCoverStyle& coverStyle, double deckProgress, LWContextRef context, const QRectF& rect)
{
    QString html;
    LWCardHTML::appendCoverCardAsHtmlTo(html, coverStyle, deckProgress, 1.0);
    _addCardHtml(html, context, rect);
}

void LWFlashcardsDocumentPreviewGenerator::_addCard(const LWCard& card, LWContextRef context, const QRectF& rect)
{
    // Stays empty for topic cards and for confidence levels the transformer has no colour for.
    std::optional<QString> badgeColor;
    if (!card.isTopicCard()) {
        if (const auto* studyCard = dynamic_cast<const LWStudyCard*>(&card)) {
            if (const std::optional<QColor> color
                = m_colorTransformer.transformedValue(studyCard->averageConfidenceLevel()))
                badgeColor = pmToRGBColorSpaceHexString(*color);
        }
    }
    QString html;
    LWCardHTML::appendCardAsHtmlTo(card, html, false, nullptr, false, 1.0, badgeColor);
    _addCardHtml(html, context, rect);
}

void LWFlashcardsDocumentPreviewGenerator::_addCardHtml(
    const QString& cardHtml, LWContextRef context, const QRectF& rect)
{
    CGPDFContextBeginPage(context, nullptr);
    // Works on a copy so that the member keeps its placeholder for the next card. Inserted text is
    // not searched again, so a card containing the placeholder's text is left as it is.
    QString markup = m_htmlTemplate;
    markup.replace(
        kCardsBoxPlaceholder, LWCardImageSupport::rewriteAttachmentLinksInHtml(cardHtml, m_documentIdentifier));
    // The callback keeps its own copy of the identifier, because the pages are rendered at the
    // flush, after this call has returned.
    LWContextDrawHTMLPage(
        context, LWHTMLPage { markup, m_baseURL, rect.size(), [identifier = m_documentIdentifier](const QString& url) {
                                 return LWCardImageSupport::modifyResourceRequestIfLoadingCardImage(url, identifier);
                             } });
    CGPDFContextEndPage(context);
}

std::optional<QString> LWFlashcardsDocumentPreviewGenerator::resourceRequestURL(const QString& url) const
{
    return LWCardImageSupport::modifyResourceRequestIfLoadingCardImage(url, m_documentIdentifier);
}
