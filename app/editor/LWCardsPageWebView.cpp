#include "LWCardsPageWebView.h"

#include "LWCardImageSupport.h"
#include "LWCardsPageHTML.h"
#include "LWDeckTreeController.h"
#include "LWDeckTreeControllerBridge.h"
#include "LWFlashcardsDocument.h"
#include "LWJSCardsPage.h"
#include "LWPageCallQueue.h"
#include "LWWebPage.h"
#include "LWWebPageBridge.h"
#include "LWWebPageSchemeHandler.h"
#include "LWWebSchemes.h"
#include "LWWebView.h"
#include "PMLogger.h"

#include <QFile>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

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

QVariant textOrNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

LWCardsPageWebView::LWCardsPageWebView(
    LWDeckTreeController& controller, LWFlashcardsDocument* document, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_document(document)
    , m_profile(new QWebEngineProfile(this))
    , m_stack(new QStackedWidget(this))
    , m_placeholder(new QWidget(m_stack))
    , m_webView(new LWWebView(m_stack))
{
    LWInstallWebSchemeHandlers(m_profile);
    m_page = new LWWebPage(LWWebPage::Kind::CardEditor, m_profile, this);
    m_webView->setPage(m_page);
    m_calls = std::make_unique<LWPageCallQueue>(m_page);

    // Every child stays visible; the current one is raised over the others.
    static_cast<QStackedLayout*>(m_stack->layout())->setStackingMode(QStackedLayout::StackAll);
    m_placeholder->setAutoFillBackground(true);
    m_placeholder->setBackgroundRole(QPalette::Base);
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
        // Chromium's search finds nothing until the page has finished loading.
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
    // The view lets go of the page, and the page goes before its profile.
    delete m_webView;
    delete m_page;
    delete m_profile;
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

std::optional<QString> LWCardsPageWebView::pageLink(const std::optional<QString>& link) const
{
    return link ? std::optional<QString>(pageHtml(*link)) : std::nullopt;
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
    Error error;
    if (!LWInstallWebPageBridge(
            m_page, { { QStringLiteral("LWApp"), m_bridge } }, { kCardsPageScriptResource }, &error))
        PMLOG_WARN(QStringLiteral("Card page script not installed: %1").arg(error.toString()));
    if (previous) {
        previous->disconnectFromController();
        previous->deleteLater();
    }

    // Without its template the page stays empty and never reports itself loaded.
    const QString pageText
        = LWCardsPageHTML::pageTextWithCardsBox(readPageTemplate().value_or(QString()), pageHtml(cardsHtml));
    const QString previousPath
        = std::exchange(m_generatedPagePath, LWWebPageSchemeHandler::registerGeneratedPage(pageText.toUtf8()));
    if (!previousPath.isEmpty())
        LWWebPageSchemeHandler::unregisterGeneratedPage(previousPath);
    m_page->load(LWWebPageURL(m_generatedPagePath));
}

void LWCardsPageWebView::releaseGeneratedPage()
{
    if (!m_generatedPagePath.isEmpty())
        LWWebPageSchemeHandler::unregisterGeneratedPage(std::exchange(m_generatedPagePath, QString()));
}

void LWCardsPageWebView::setPageVisible(bool visible)
{
    m_stack->setCurrentWidget(visible ? static_cast<QWidget*>(m_webView) : m_placeholder);
}

void LWCardsPageWebView::findText(const QString& text, bool forward, std::function<void(bool found)> completion)
{
    const QWebEnginePage::FindFlags flags = forward ? QWebEnginePage::FindFlags() : QWebEnginePage::FindBackward;
    if (text.isEmpty()) {
        // Ends the search and clears its highlight.
        m_page->findText(QString());
        if (completion)
            completion(false);
        return;
    }
    if (m_pageLoading) {
        m_findsWaitingForLoad.append([this, text, forward, completion = std::move(completion)]() mutable {
            findText(text, forward, std::move(completion));
        });
        return;
    }
    m_page->findText(text, flags, [completion = std::move(completion)](const QWebEngineFindTextResult& result) {
        if (completion)
            completion(result.numberOfMatches() > 0);
    });
}

// --- Page functions ----------------------------------------------------------------------------------

void LWCardsPageWebView::insertCard(
    const std::shared_ptr<LWCard>& card, qint64 position, bool updateSequenceNumbers, double zoomLevel)
{
    if (card)
        LWJSCardsPage_insertCard(*m_calls, *card, position, updateSequenceNumbers, zoomLevel, transientIdentifier());
}

void LWCardsPageWebView::updateCardSequenceNumbers()
{
    LWJSCardsPage_updateCardSequenceNumbers(*m_calls);
}

void LWCardsPageWebView::selectCardWithId(const std::optional<QString>& cardId, bool animate)
{
    LWJSCardsPage_selectCardWithId(*m_calls, cardId, animate);
}

void LWCardsPageWebView::beginEditingCardWithId(
    const std::optional<QString>& cardId, bool topSide, bool animateScrolling)
{
    // The caret the page places must also get the keyboard.
    m_webView->setFocus();
    LWJSCardsPage_beginEditingCardWithId(*m_calls, cardId, topSide, animateScrolling);
}

void LWCardsPageWebView::beginEditingCoverCard()
{
    m_webView->setFocus();
    LWJSCardsPage_beginEditingCoverCard(*m_calls);
}

// The controller hands over the identifiers complete (the cards and all below them), so these three
// travel as lists of identifiers, which the wrappers over tree nodes would have made the same way.
void LWCardsPageWebView::moveCardsBeforeCardWithId(
    const QStringList& cardIds, const std::optional<QString>& targetCardId)
{
    m_calls->callJavaScriptFunction(QStringLiteral("cardsPage"),
        { QStringLiteral("moveCardsBeforeCardWithId"), cardIds, textOrNull(targetCardId) });
}

void LWCardsPageWebView::moveCardsAfterCardWithId(
    const QStringList& cardIds, const std::optional<QString>& targetCardId)
{
    m_calls->callJavaScriptFunction(
        QStringLiteral("cardsPage"), { QStringLiteral("moveCardsAfterCardWithId"), cardIds, textOrNull(targetCardId) });
}

void LWCardsPageWebView::deleteCardsWithIds(const QStringList& cardIds, bool updateSequenceNumbers)
{
    m_calls->callJavaScriptFunction(
        QStringLiteral("cardsPage"), { QStringLiteral("deleteCardsWithIds"), cardIds, updateSequenceNumbers });
}

void LWCardsPageWebView::updatePendingImage(
    const QString& pendingImageId, const QString& imageSource, qint64 width, qint64 height, qint64 maxWidth)
{
    LWJSCardsPage_updatePendingImage(
        *m_calls, pendingImageId, pageHtml(imageSource), double(width), double(height), double(maxWidth));
}

void LWCardsPageWebView::clearFocus()
{
    LWJSCardsPage_clearFocus(*m_calls);
}

void LWCardsPageWebView::setZoomLevel(double zoomLevel)
{
    LWJSCardsPage_setZoomLevel(*m_calls, zoomLevel);
}

void LWCardsPageWebView::setEditorContentsForCard(
    const QString& cardId, const QString& editorKey, const std::optional<QString>& html)
{
    LWJSCardsPage_setEditorContentsForCard(*m_calls, cardId, editorKey, pageLink(html));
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
