#pragma once
// LWCardsPageWebView: the card editor's page on screen, the LWCardsPage that the deck tree
// controller drives. A web view shows the card page ("cards/cards.html" with its script and style,
// resources/web/cards/) filled with the deck's cards; a plain placeholder covers it while it loads.
//
// Inside: a stacked widget that keeps every child visible (the placeholder is raised over the view,
// never the view hidden, because Chromium throttles hidden views; it says "Loading cards…" when the
// page stays covered longer than a moment); an LWWebView with an LWWebPage of
// kind CardEditor on the off-the-record profile the deck windows' pages share (LWSharedWebProfile,
// with the application's scheme handlers)
// (attachments are looked up among the documents of DocumentController::sharedInstance()); the bridge
// object LWDeckTreeControllerBridge, published as "LWApp", with the page's script injected into the
// application world (card HTML runs in the main world and cannot reach either).
//
// Loading: loadCards fills the template (the cover card and the first window's cards, which thus
// show before the page's script is up) and serves it as a generated page of
// the page scheme (LWWebPageSchemeHandler), never through setHtml, which stops at 2 MB. The deck's
// cards reach the page as a window around its viewport (LWCardsPageFeed): the page holds at most
// LWCardsPageWindow::kMaxCards cards at once, spacers stand for the rest, and the calls that name a
// card (select, edit) bring it into the window first; insertions, deletions and moves become a new
// window read from the model's order. The generated page is
// unregistered when the next load replaces it and when the view goes. Attachment links in the HTML
// given to the page are rewritten to the document's "lwdocument" links, and HTML the page reports
// is rewritten back before the controller sees it.
//
// Images dragged onto the page from other programs are attached to the document and inserted where
// they land (LWCardsPageImageDrops).
//
// Native to page: every page function goes through an LWPageCallQueue with the LWJSCardsPage_
// wrappers, one ordered route; the queue holds calls from the start of a load until the page's
// didLoadCards (the controller holds its own calls until then too) and drops what was held for a
// page that a new load replaces.
//
// Asynchronous values: the page's state that native code reads is kept on the native side, never
// read from the page synchronously. Native mirrors: the editing flags (isEditingCard, ...) and the
// formatting mask live in the tree controller and its delegate, kept current by the page's focus and
// formatting callbacks; the card texts live in the model, kept current by a modification callback on
// every input event. Completion callback: findText answers whether a match was found, which match of
// the deck it is and how many the deck has. Find next and previous step through every match of the
// deck in order (LWCardsPageFeed::findText): the matches are counted and stepped through in the
// model's plain texts of the cards, the card of the match comes into the page wherever it lies, and
// the page selects that occurrence in the card's side, working the side's plain text out the same
// way. The engine's own page search is not used: it counts text of the page's own and reads
// formatting, no-break spaces and line breaks otherwise than the model.
//
// Ownership: the view owns its widgets, page and bridge; the controller and the document are
// not owned: the controller must outlive the view, the document is watched and may close first (no
// link rewriting then). Main thread only.

#include "LWCardsPage.h"
#include "LWFindResult.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class LWCardsPageFeed;
class LWCardsPageImageDrops;
class LWDeckTreeController;
class LWDeckTreeControllerBridge;
class LWFlashcardsDocument;
class LWPageCallQueue;
class LWWebPage;
class LWWebView;
class QLabel;
class QStackedWidget;

class LWCardsPageWebView : public QWidget, public LWCardsPage {
    Q_OBJECT
public:
    LWCardsPageWebView(LWDeckTreeController& controller, LWFlashcardsDocument* document, QWidget* parent = nullptr);
    ~LWCardsPageWebView() override;

    LWWebView* webView() const { return m_webView; }
    LWWebPage* webPage() const { return m_page; }
    LWCardsPageImageDrops* imageDrops() const { return m_imageDrops; }
    const LWCardsPageFeed& feed() const { return *m_feed; }
    // Whether the page is shown (not covered by the placeholder).
    bool isPageVisible() const;
    // Whether the placeholder says that the cards are loading: once the page has stayed covered for
    // kLoadingNoticeDelay.
    bool isLoadingNoticeShown() const;
    static constexpr std::chrono::milliseconds kLoadingNoticeDelay { 300 };

    // --- LWCardsPage
    void insertCard(
        const std::shared_ptr<LWCard>& card, qint64 position, bool updateSequenceNumbers, double zoomLevel) override;
    void insertCards(
        const LWCardList& cards, qint64 position, bool updateSequenceNumbers, double zoomLevel) override;
    void updateCardSequenceNumbers() override;
    void selectCardWithId(const std::optional<QString>& cardId, bool animate) override;
    void beginEditingCardWithId(const std::optional<QString>& cardId, bool topSide, bool animateScrolling) override;
    void beginEditingCoverCard() override;
    void moveCardsBeforeCardWithId(const QStringList& cardIds, const std::optional<QString>& targetCardId) override;
    void moveCardsAfterCardWithId(const QStringList& cardIds, const std::optional<QString>& targetCardId) override;
    void deleteCardsWithIds(const QStringList& cardIds, bool updateSequenceNumbers) override;
    void updatePendingImage(const QString& pendingImageId, const QString& imageSource, qint64 width, qint64 height,
        qint64 maxWidth) override;
    void clearFocus() override;
    void setZoomLevel(double zoomLevel) override;
    void setEditorContentsForCard(
        const QString& cardId, const QString& editorKey, const std::optional<QString>& html) override;
    void setCoverStyle(
        const QString& colorClass, const QString& iconClass, const std::optional<QString>& customImageLink) override;
    void setSearchResultSelectionStyle(bool found) override;
    void setDeckProgressInPercent(double progress) override;
    void insertCleanedContent(qint64 requestId, const QString& html) override;
    void execFormattingCommand(const QString& command) override;
    void setAlignmentOfSelectedImage(const QString& alignment) override;
    void toggleRightMultipleChoiceAnswerOfTextUnderCursor(bool selected) override;
    void toggleWrongMultipleChoiceAnswerOfTextUnderCursor(bool selected) override;
    void insertHtmlAtCaret(const QString& html) override;
    void fixInvalidListDivTags() override;

    void loadCards(const QString& cardsHtml) override;
    void setPageVisible(bool visible) override;
    void findText(const QString& text, bool forward, LWFindCompletion completion) override;

    // The resource of the page template, below the page scheme's root.
    static inline const QString kCardsPageTemplatePath = QStringLiteral("cards/cards.html");
    static inline const QString kCardsPageScriptResource = QStringLiteral(":/web/cards/cards.js");

private:
    std::optional<QString> transientIdentifier() const;
    // Markup built from cards (LWCardHTML, whose card contents are filtered already): attachment links
    // of images rewritten for the page.
    QString pageHtml(const QString& html) const;
    // Card contents (edits, insertions): filtered for the page and their image links rewritten.
    QString contentHtml(const QString& html) const;
    // A single attachment link (pending image, cover picture) as the page loads it.
    std::optional<QString> pageLink(const std::optional<QString>& link) const;
    void releaseGeneratedPage();
    // Whether the page shows the generated page of the last load (not any other document).
    bool isShowingGeneratedPage() const;
    // Searches the card just brought into the page: its first match going forward, its last going back.

    LWDeckTreeController& m_controller;
    QPointer<LWFlashcardsDocument> m_document;
    QStackedWidget* m_stack;
    QWidget* m_placeholder;
    QLabel* m_loadingNotice;
    QTimer m_loadingNoticeTimer;
    LWWebView* m_webView;
    LWWebPage* m_page;
    std::unique_ptr<LWPageCallQueue> m_calls;
    LWCardsPageFeed* m_feed;
    LWCardsPageImageDrops* m_imageDrops;
    LWDeckTreeControllerBridge* m_bridge = nullptr;
    QString m_generatedPagePath;
    // Searches asked for while the page loads run once it has finished loading.
    bool m_pageLoading = false;
    QList<std::function<void()>> m_findsWaitingForLoad;
    // The text of the search before, on this page: the same text again steps to its next match.
};
