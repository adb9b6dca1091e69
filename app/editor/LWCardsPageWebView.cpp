#include "LWCardsPageWebView.h"

#include "LWCardImageSupport.h"
#include "LWCardPageHTMLFilter.h"
#include "LWCardsPageEditorWebView.h"
#include "LWCardsPageFeed.h"
#include "LWCardsPageHTML.h"
#include "LWCardsPageImageDrops.h"
#include "LWDeckTreeController.h"
#include "LWDeckTreeControllerBridge.h"
#include "LWFlashcardsDocument.h"
#include "LWJSCardsPage.h"
#include "LWLocalizedStrings.h"
#include "LWPageCallQueue.h"
#include "LWWebPage.h"
#include "LWWebPageBridge.h"
#include "LWWebPageSchemeHandler.h"
#include "LWWebSchemes.h"
#include "LWWebView.h"
#include "PMLogger.h"

#include <QFile>
#include <QLabel>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>

namespace {

std::optional<QString> readPageTemplate()
{
    QFile file(QStringLiteral(":/web/") + LWCardsPageWebView::kCardsPageTemplatePath);
    if (!file.open(QIODevice::ReadOnly)) {
        PMLOG_WARN(QStringLiteral("Card page template not found: %1").arg(file.fileName()));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

LWCardsPageWebView::LWCardsPageWebView(
    LWDeckTreeController& controller, LWFlashcardsDocument* document, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_document(document)
    , m_stack(new QStackedWidget(this))
    , m_placeholder(new QWidget(m_stack))
    , m_webView(new LWCardsPageEditorWebView(controller, m_stack))
{
    // The profile the study screen shares: one renderer for both pages.
    m_page = new LWWebPage(LWWebPage::Kind::CardEditor, LWSharedWebProfile(), this);
    m_webView->setPage(m_page);
    m_calls = std::make_unique<LWPageCallQueue>(m_page);
    m_feed = new LWCardsPageFeed(
        controller, *m_calls, [this](const QString& html) { return pageHtml(html); }, this);
    // Images dropped from other programs are attached here and inserted at the drop point.
    m_imageDrops = new LWCardsPageImageDrops(m_webView, document, [this](const QPoint& point, const QString& html) {
        LWJSCardsPage_insertHtmlAtPoint(*m_calls, point.x(), point.y(), contentHtml(html));
        // The end of a drop, as the page knows it.
        LWJSCardsPage_cleanupImageResizeBoxes(*m_calls);
    });
    m_imageDrops->watchView();

    // Every child stays visible; the current one is raised over the others.
    static_cast<QStackedLayout*>(m_stack->layout())->setStackingMode(QStackedLayout::StackAll);
    m_placeholder->setAutoFillBackground(true);
    m_placeholder->setBackgroundRole(QPalette::Base);
    // A load that takes longer than a moment says so.
    m_loadingNotice = new QLabel(
        LWDeckViewLocalizedString(QStringLiteral("LoadingCards"), QStringLiteral("Loading cards…")), m_placeholder);
    m_loadingNotice->setAlignment(Qt::AlignCenter);
    m_loadingNotice->setForegroundRole(QPalette::PlaceholderText);
    m_loadingNotice->hide();
    auto* placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->addWidget(m_loadingNotice);
    m_loadingNoticeTimer.setSingleShot(true);
    connect(&m_loadingNoticeTimer, &QTimer::timeout, m_loadingNotice, &QWidget::show);
    m_stack->addWidget(m_webView);
    m_stack->addWidget(m_placeholder);
    m_stack->setCurrentWidget(m_placeholder);
    // Keyboard focus given to this widget goes on to the page.
    setFocusProxy(m_webView);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            PMLOG_WARN(
                QStringLiteral("Failed loading page: %1. Error:%2'").arg(info.url().toString(), info.errorString()));
        else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            PMLOG_DEBUG(QStringLiteral("Finished loading cards web view."));
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        m_pageLoading = false;
        // Searches asked while the page loaded run now that it holds its cards.
        for (const std::function<void()>& find : std::exchange(m_findsWaitingForLoad, {}))
            find();
    });
}

LWCardsPageWebView::~LWCardsPageWebView()
{
    if (m_bridge)
        m_bridge->disconnectFromController();
    releaseGeneratedPage();
    m_calls.reset();
    // The view lets go of the page first.
    delete m_webView;
    delete m_page;
}

bool LWCardsPageWebView::isPageVisible() const
{
    return m_stack->currentWidget() == m_webView;
}

std::optional<QString> LWCardsPageWebView::transientIdentifier() const
{
    return m_document ? std::optional<QString>(m_document->transientIdentifier()) : std::nullopt;
}

QString LWCardsPageWebView::pageHtml(const QString& html) const
{
    return LWCardImageSupport::rewriteAttachmentLinksInHtml(html, transientIdentifier());
}

QString LWCardsPageWebView::contentHtml(const QString& html) const
{
    return LWCardPageHTMLFilter::filteredCardHTML(html, transientIdentifier());
}

std::optional<QString> LWCardsPageWebView::pageLink(const std::optional<QString>& link) const
{
    if (!link)
        return std::nullopt;
    return LWCardImageSupport::modifyResourceRequestIfLoadingCardImage(*link, transientIdentifier());
}

// --- Loading -----------------------------------------------------------------------------------------

void LWCardsPageWebView::loadCards(const QString& cardsHtml)
{
    // Calls held for the page being replaced describe changes the new page's cards already show.
    m_calls->setReady(false);
    m_calls->discardHeldCalls();
    m_pageLoading = true;

    // A fresh bridge per load: calls still on their way from the replaced page reach the old one,
    // which forwards nothing.
    LWDeckTreeControllerBridge* previous
        = std::exchange(m_bridge, new LWDeckTreeControllerBridge(m_controller, m_document, this));
    m_bridge->setWillReportLoadedCards([this] { m_calls->setReady(true); });
    m_bridge->setPageCheck([this] { return isShowingGeneratedPage(); });
    m_bridge->setWindowReports([this](const QJsonValue& json) { m_feed->pageDidScroll(json); },
        [this](const QJsonValue& json) { m_feed->pageDidMeasureCards(json); });
    // The first window goes out first of all the calls held for the new page.
    m_feed->setViewportHeight(m_webView->height());
    const QString firstCards = m_feed->pageWillLoad();
    Error error;
    if (!LWInstallWebPageBridge(
            m_page, { { QStringLiteral("LWApp"), m_bridge } }, { kCardsPageScriptResource }, &error))
        PMLOG_WARN(QStringLiteral("Card page script not installed: %1").arg(error.toString()));
    if (previous) {
        previous->disconnectFromController();
        previous->deleteLater();
    }

    // Without its template the page stays empty and never reports itself loaded.
    const QString pageText = LWCardsPageHTML::pageTextWithCardsBox(
        readPageTemplate().value_or(QString()), pageHtml(cardsHtml) + firstCards);
    const QString previousPath
        = std::exchange(m_generatedPagePath, LWWebPageSchemeHandler::registerGeneratedPage(pageText.toUtf8()));
    if (!previousPath.isEmpty())
        LWWebPageSchemeHandler::unregisterGeneratedPage(previousPath);
    m_page->load(LWWebPageURL(m_generatedPagePath));
}

bool LWCardsPageWebView::isShowingGeneratedPage() const
{
    return !m_generatedPagePath.isEmpty()
        && LWWebPage::isSamePageURL(m_page->url(), LWWebPageURL(m_generatedPagePath));
}

void LWCardsPageWebView::releaseGeneratedPage()
{
    if (!m_generatedPagePath.isEmpty())
        LWWebPageSchemeHandler::unregisterGeneratedPage(std::exchange(m_generatedPagePath, QString()));
}

void LWCardsPageWebView::setPageVisible(bool visible)
{
    m_stack->setCurrentWidget(visible ? static_cast<QWidget*>(m_webView) : m_placeholder);
    m_loadingNotice->hide();
    if (visible)
        m_loadingNoticeTimer.stop();
    else
        m_loadingNoticeTimer.start(kLoadingNoticeDelay);
}

bool LWCardsPageWebView::isLoadingNoticeShown() const
{
    return !isPageVisible() && m_loadingNotice->isVisibleTo(m_placeholder);
}

void LWCardsPageWebView::findText(const QString& text, bool forward, LWFindCompletion completion)
{
    if (text.isEmpty()) {
        m_feed->findText(QString(), forward, std::move(completion));
        return;
    }
    // A search goes through the whole deck: the cards of an open still decoding are taken in first.
    if (m_document && m_document->isLoadingCards())
        m_document->deck();
    if (m_pageLoading) {
        m_findsWaitingForLoad.append([this, text, forward, completion = std::move(completion)]() mutable {
            findText(text, forward, std::move(completion));
        });
        return;
    }
    m_feed->findText(text, forward, std::move(completion));
}

// --- Page functions ----------------------------------------------------------------------------------

void LWCardsPageWebView::insertCard(const std::shared_ptr<LWCard>&, qint64, bool, double)
{
    // The page holds a window of the deck's order, which the feed reads from the model.
    m_feed->cardsDidChange();
}

void LWCardsPageWebView::insertCards(const LWCardList&, qint64, bool, double)
{
    m_feed->cardsDidChange();
}

void LWCardsPageWebView::updateCardSequenceNumbers()
{
    m_feed->cardsDidChange();
}

void LWCardsPageWebView::selectCardWithId(const std::optional<QString>& cardId, bool animate)
{
    m_feed->setSelectedCardId(cardId);
    if (cardId)
        m_feed->reveal(*cardId);
    LWJSCardsPage_selectCardWithId(*m_calls, cardId, animate);
}

void LWCardsPageWebView::beginEditingCardWithId(
    const std::optional<QString>& cardId, bool topSide, bool animateScrolling)
{
    // The caret the page places must also get the keyboard.
    m_webView->setFocus();
    if (cardId)
        m_feed->reveal(*cardId);
    LWJSCardsPage_beginEditingCardWithId(*m_calls, cardId, topSide, animateScrolling);
}

void LWCardsPageWebView::beginEditingCoverCard()
{
    m_webView->setFocus();
    LWJSCardsPage_beginEditingCoverCard(*m_calls);
}

// The controller hands over the identifiers complete (the cards and all below them); the model
// already has the new order, which the page gets as a new window.
void LWCardsPageWebView::moveCardsBeforeCardWithId(const QStringList&, const std::optional<QString>&)
{
    m_feed->cardsDidChange();
}

void LWCardsPageWebView::moveCardsAfterCardWithId(const QStringList&, const std::optional<QString>&)
{
    m_feed->cardsDidChange();
}

void LWCardsPageWebView::deleteCardsWithIds(const QStringList&, bool)
{
    m_feed->cardsDidChange();
}

void LWCardsPageWebView::updatePendingImage(
    const QString& pendingImageId, const QString& imageSource, qint64 width, qint64 height, qint64 maxWidth)
{
    // The card may have left the window while its image downloaded.
    m_feed->revealCardWithPendingImage(pendingImageId);
    LWJSCardsPage_updatePendingImage(
        *m_calls, pendingImageId, pageLink(imageSource).value_or(QString()), double(width), double(height), double(maxWidth));
}

void LWCardsPageWebView::clearFocus()
{
    LWJSCardsPage_clearFocus(*m_calls);
}

void LWCardsPageWebView::setZoomLevel(double zoomLevel)
{
    LWJSCardsPage_setZoomLevel(*m_calls, zoomLevel);
    m_feed->setZoomLevel(zoomLevel);
}

void LWCardsPageWebView::setEditorContentsForCard(
    const QString& cardId, const QString& editorKey, const std::optional<QString>& html)
{
    // A card outside the window shows the model's contents when it comes in.
    if (!m_feed->isShown(cardId))
        return;
    LWJSCardsPage_setEditorContentsForCard(
        *m_calls, cardId, editorKey, html ? std::optional<QString>(contentHtml(*html)) : std::nullopt);
}

void LWCardsPageWebView::insertCleanedContent(qint64 requestId, const QString& html)
{
    LWJSCardsPage_insertCleanedContent(*m_calls, requestId, contentHtml(html));
}

void LWCardsPageWebView::setCoverStyle(
    const QString& colorClass, const QString& iconClass, const std::optional<QString>& customImageLink)
{
    LWJSCardsPage_setCoverStyle(*m_calls, colorClass, iconClass, pageLink(customImageLink));
}

void LWCardsPageWebView::setSearchResultSelectionStyle(bool found)
{
    LWJSCardsPage_setSearchResultSelectionStyle(*m_calls, found);
}

void LWCardsPageWebView::setDeckProgressInPercent(double progress)
{
    LWJSCardsPage_setDeckProgressInPercent(*m_calls, progress);
}

void LWCardsPageWebView::execFormattingCommand(const QString& command)
{
    LWJSCardsPage_execFormattingCommand(*m_calls, command);
}

void LWCardsPageWebView::setAlignmentOfSelectedImage(const QString& alignment)
{
    LWJSCardsPage_setAlignmentOfSelectedImage(*m_calls, alignment);
}

void LWCardsPageWebView::toggleRightMultipleChoiceAnswerOfTextUnderCursor(bool selected)
{
    LWJSCardsPage_toggleRightMultipleChoiceAnswerOfTextUnderCursor(*m_calls, selected);
}

void LWCardsPageWebView::toggleWrongMultipleChoiceAnswerOfTextUnderCursor(bool selected)
{
    LWJSCardsPage_toggleWrongMultipleChoiceAnswerOfTextUnderCursor(*m_calls, selected);
}

void LWCardsPageWebView::insertHtmlAtCaret(const QString& html)
{
    LWJSDocument_execCommand(*m_calls, QStringLiteral("insertHtml"), contentHtml(html));
}

void LWCardsPageWebView::fixInvalidListDivTags()
{
    LWJSCardsPage_fixInvalidListDivTags(*m_calls);
}
