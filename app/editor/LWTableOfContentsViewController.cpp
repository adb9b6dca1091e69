// LWTableOfContentsViewController: layout, the card page, the document, the base operations and the
// tree controller's delegate.

#include "LWTableOfContentsViewController.h"

#include "ActionRouter.h"
#include "LWBoxes.h"
#include "LWCardsPage.h"
#include "LWCardsPagePlainView.h"
#include "LWDeckTreeController.h"
#include "LWSpeechSupport.h"
#include "LWFormattingBar.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsCardOperations.h"
#include "LWTableOfContentsCellDelegate.h"
#include "LWTocSplitView.h"
#include "LWViewControllerBehavior.h"
#include "PMLogger.h"

#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The function-local static is built on first use, so the factory can be set from any start-up
// code without depending on initialization order. It starts empty, which installCardsPage treats
// as no factory.
LWTableOfContentsViewController::CardsPageFactory& cardsPageFactory()
{
    static LWTableOfContentsViewController::CardsPageFactory factory;
    return factory;
}

} // namespace

// Replaces the factory for every view at once, but affects only pages installed afterwards; a page
// already in a pane stays until removeCardsPage.
void LWTableOfContentsViewController::setDefaultCardsPageFactory(CardsPageFactory factory)
{
    cardsPageFactory() = std::move(factory);
}

const LWTableOfContentsViewController::CardsPageFactory& LWTableOfContentsViewController::defaultCardsPageFactory()
{
    return cardsPageFactory();
}

// Members are initialized in the header's declaration order, not in the order of this list. The
// tree controller must stay declared before the card operations and the formatting bar, and the
// outline, pane and tab view before the split view, because the later ones take the earlier ones
// as arguments.
LWTableOfContentsViewController::LWTableOfContentsViewController(QWidget* parent)
    : LWDeckRepresentationViewController(parent)
    , m_deckTreeController(std::make_unique<LWDeckTreeController>())
    , m_cardOperations(std::make_unique<LWTableOfContentsCardOperations>(m_deckTreeController.get()))
    , m_outline(new LWTOCOutlineView)
    , m_pagePane(new LWEditorContentBackgroundView)
    , m_formattingTabView(new QStackedWidget)
    , m_formattingBar(new LWFormattingBar(*m_deckTreeController))
    , m_splitView(new LWTocSplitView(m_outline, m_pagePane, m_formattingTabView, this))
    , m_windowMenu(new QMenu(tr("&Cards"), this))
    , m_contextMenu(new QMenu(this))
{
    setCanFind(true);
    setCanZoom(true);
    setHasRightSidebar(true);

    m_deckTreeController->setEditorDelegate(this);
    m_deckTreeController->setAlertPresenter(this);
    m_cardOperations->setAlertPresenter(this);
    connect(m_deckTreeController.get(), &LWDeckTreeController::actionSentToFirstResponder, this,
        &LWTableOfContentsViewController::actionSentToFirstResponder);

    LWDeckTreeModel* model = m_deckTreeController->model();
    m_outline->setModel(model);
    // Must follow setModel, which gives the view a fresh selection model of its own; in the other
    // order the outline would no longer share its selection with the tree controller.
    m_outline->setSelectionModel(m_deckTreeController->selectionModel());
    m_outline->setItemDelegate(new LWTableOfContentsCellDelegate(model, m_outline));
    m_outline->setDropHandler([this](const LWCardList& dragged, QObject* dragSource,
                                  const std::shared_ptr<LWCard>& target, qint64 childIndex, bool perform) {
        return outlineDrop(dragged, dragSource, target, childIndex, perform);
    });
    // Topics show their cards: open what arrives.
    connect(model, &QAbstractItemModel::modelReset, m_outline, &QTreeView::expandAll);
    // Connected after setModel, so the outline handles the new rows itself before they are
    // expanded. Both bounds are inclusive: three cards inserted at row 4 arrive as first 4, last
    // 6. The parent is expanded too, so that cards added to a collapsed topic become visible.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        m_outline->expand(parent);
        for (int row = first; row <= last; ++row)
            m_outline->expandRecursively(m_deckTreeController->model()->index(row, 0, parent));
    });
    // The editor's own actions follow each change at once (they ask only whether anything is
    // selected). A selection may change many times in one turn of the event loop (a select all, a
    // drag over the rows): the window's menus, which count the selected cards, follow once, at the
    // end of the turn.
    connect(m_deckTreeController->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        refreshActionStates();
        if (m_selectionFollowUpScheduled)
            return;
        m_selectionFollowUpScheduled = true;
        // With the view as context object, the timer's call is dropped if the view is destroyed
        // before the turn ends.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the signal goes out, so that a slot which changes the selection again
            // schedules another follow-up instead of having its change swallowed.
            m_selectionFollowUpScheduled = false;
            emit selectionChanged();
        });
    });
    connect(m_outline, &LWTOCOutlineView::returnKeyPressed, this,
        &LWTableOfContentsViewController::outlineDidReceiveReturnKey);
    connect(&LWSpeechNotifications::sharedInstance(), &LWSpeechNotifications::preferredVoicesDidChange, this,
        &LWTableOfContentsViewController::replaceSpeechSupport);
    connect(m_outline, &QAbstractItemView::doubleClicked, this,
        &LWTableOfContentsViewController::tocOutlineViewDoubleClickAction);

    // Tab 0 card formatting, tab 1 the cover.
    m_formattingTabView->addWidget(m_formattingBar);
    // An empty page that coverStylePage looks up by index, so the order of these two addWidget
    // calls must match kCardFormattingTab and kCoverStyleTab.
    m_formattingTabView->addWidget(new QWidget);
    connect(m_formattingBar, &LWFormattingBar::insertImageRequested, this, [this] { letUserInsertImage(); });

    // installCardsPage adds the page through this layout, so it has to exist before the first
    // document or deck is set.
    auto* pageLayout = new QVBoxLayout(m_pagePane);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitView);

    buildActions();
}

// The members are destroyed before the QWidget base deletes the child widgets, so the outline and
// page would outlive the tree controller and its model. The body therefore unhooks them while
// everything still exists.
LWTableOfContentsViewController::~LWTableOfContentsViewController()
{
    followDocument(nullptr);
    // The page and the outline refer to the tree controller, which goes first among the members.
    removeCardsPage();
    m_outline->setModel(nullptr);
    // Clearing the delegate and presenters keeps the controller and the operations from calling
    // back into a view whose destructor has already run.
    m_deckTreeController->setEditorDelegate(nullptr);
    m_deckTreeController->setAlertPresenter(nullptr);
    m_cardOperations->setAlertPresenter(nullptr);
}

// --- The card page -----------------------------------------------------------------------------------

void LWTableOfContentsViewController::installCardsPage()
{
    // Out parameter of the factory; it stays null unless the factory sets it, which the check
    // below relies on.
    LWCardsPage* page = nullptr;
    std::unique_ptr<QWidget> widget;
    if (const CardsPageFactory& factory = defaultCardsPageFactory())
        widget = factory(*m_deckTreeController, flashcardsDocument(), page);
    // Either one missing leads to the plain page. If a factory returned a widget but no page, that
    // widget is deleted when the plain one is assigned over it.
    if (!widget || !page) {
        auto plain = std::make_unique<LWCardsPagePlainView>(*m_deckTreeController);
        // Taken before the move, which leaves `plain` null.
        page = plain.get();
        widget = std::move(plain);
    }
    // Ownership passes from the unique_ptr to Qt: adding the widget to the layout makes the pane
    // its parent. The QPointer only observes it.
    m_cardsPageWidget = widget.release();
    m_pagePane->layout()->addWidget(m_cardsPageWidget);
    m_deckTreeController->setCardsPage(page);
}

// The controller lets go of the page first, because the page lives only as long as its widget. The
// QPointer becomes null on deletion, so a second call, such as the destructor's after the window
// has closed, deletes nothing.
void LWTableOfContentsViewController::removeCardsPage()
{
    m_deckTreeController->setCardsPage(nullptr);
    delete m_cardsPageWidget;
}

// --- Document ----------------------------------------------------------------------------------------

void LWTableOfContentsViewController::setFlashcardsDocument(LWFlashcardsDocument* document)
{
    // Compared before the base class stores the new document; afterwards the two would always be
    // equal. A missing page also counts as a change, so setting the same document after a close
    // builds a page again.
    const bool changed = document != flashcardsDocument() || !m_cardsPageWidget;
    // Has to come before installCardsPage, which passes flashcardsDocument() to the factory.
    LWDeckRepresentationViewController::setFlashcardsDocument(document);
    m_cardOperations->setFlashcardsDocument(document);
    followDocument(document);
    if (!changed)
        return;
    // The page serves the document's images: a page of its own for each document.
    removeCardsPage();
    installCardsPage();
    // The new page starts without content, so a deck that is already set is handed over again.
    // Without one, setDeck fills the page later.
    if (deck())
        m_deckTreeController->setContent(deck());
}

// Earlier connections are dropped first, so following the same document twice does not double its
// signals; null just stops following. The handles are kept because the receivers differ (this
// view, the outline's viewport, the tree's model), and disconnecting this view alone would miss
// some.
void LWTableOfContentsViewController::followDocument(LWFlashcardsDocument* document)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_documentConnections))
        disconnect(connection);
    m_documentConnections.clear();
    if (!document)
        return;
    LWDeckTreeController* tree = m_deckTreeController.get();
    // Reads the document and its style when the signal arrives, not when connecting; if either is
    // absent, the page keeps its present cover.
    m_documentConnections << connect(document, &LWFlashcardsDocument::coverStyleChanged, this, [this, tree] {
        if (LWFlashcardsDocument* current = flashcardsDocument(); current && current->coverStyle())
            tree->updateCoverStyle(*current->coverStyle());
    });
    m_documentConnections << connect(document, &LWFlashcardsDocument::countsChanged, this, [this] {
        passDeckProgressToPage();
        // The rows are painted on the viewport, so the update goes there and not to the outline
        // itself.
        m_outline->viewport()->update();
    });
    m_documentConnections << connect(
        document, &LWFlashcardsDocument::studyStatsChanged, m_outline->viewport(), qOverload<>(&QWidget::update));
    m_documentConnections << connect(
        document, &LWFlashcardsDocument::cardsChanged, tree->model(), &LWDeckTreeModel::cardsDidChange);
}

void LWTableOfContentsViewController::passDeckProgressToPage()
{
    if (deck())
        m_deckTreeController->setDeckProgress(deck()->studyProgress());
}

// --- Base operations ---------------------------------------------------------------------------------

void LWTableOfContentsViewController::setDeck(std::shared_ptr<LWDeck> deck)
{
    // Runs while deck() still returns the old deck, before the base class stores the new one.
    m_deckTreeController->prepareForReloadingContent();
    // Passes a copy of the pointer, since the parameter is still needed below. After the move into
    // setContent the parameter is null, and the remaining steps read the stored deck through
    // deck().
    LWDeckRepresentationViewController::setDeck(deck);
    // The deck may be set before a document, or after the page was dropped; the tree controller
    // needs a page before it gets the content.
    if (!m_cardsPageWidget)
        installCardsPage();
    m_deckTreeController->setContent(std::move(deck));
    replaceSpeechSupport();
    passDeckProgressToPage();
    refreshActionStates();
    // A model reset clears the selection without QItemSelectionModel reporting it, so listeners
    // are told directly here.
    emit selectionChanged();
}

void LWTableOfContentsViewController::setZoomLevel(double zoomLevel)
{
    // Kept even without a deck; the page can then ask for it through the delegate's zoomLevel().
    m_zoomLevel = zoomLevel;
    if (deck())
        m_deckTreeController->cardsPageCalls().setZoomLevel(zoomLevel);
}

void LWTableOfContentsViewController::willSwitchToAnotherTopLevelView()
{
    m_deckTreeController->clearFocus();
}

std::optional<LWCardList> LWTableOfContentsViewController::cardsForStudyingStartingAtSelectedCard()
{
    return m_cardOperations->cardsForStudyingStartingAtSelectedCard();
}

std::optional<LWCardList> LWTableOfContentsViewController::cardsForStudyingSelectedCardsOnly()
{
    return m_cardOperations->cardsForStudyingSelectedCardsOnly();
}

std::optional<LWCardList> LWTableOfContentsViewController::cardsForStudyingBasedOnSelection()
{
    return m_cardOperations->cardsForStudyingBasedOnSelection();
}

std::optional<LWCardList> LWTableOfContentsViewController::selectedCards()
{
    return m_cardOperations->selectedCards();
}

void LWTableOfContentsViewController::selectCards(const std::optional<LWCardList>& cards, bool animate)
{
    // Nothing leaves the selection as it is, while an empty list is passed on as a selection of no
    // cards.
    if (cards)
        m_deckTreeController->setSelectedObjects(*cards, animate);
}

QWidget* LWTableOfContentsViewController::preferredFirstResponder()
{
    return m_outline;
}

void LWTableOfContentsViewController::documentWindowWillClose()
{
    // The object is told to detach but the pointer is kept, so speechSupport() does not become
    // null here.
    if (m_speechSupport)
        m_speechSupport->destroy();
    followDocument(nullptr);
    removeCardsPage();
    refreshActionStates();
    // Stopped but still owned; setCoverStyleBehavior stops it once more if it is replaced later,
    // so stopBehavior has to bear a second call.
    if (m_coverStyleBehavior)
        m_coverStyleBehavior->stopBehavior();
}

QWidget* LWTableOfContentsViewController::coverStylePage() const
{
    return m_formattingTabView->widget(kCoverStyleTab);
}

void LWTableOfContentsViewController::setCoverStyleBehavior(std::unique_ptr<LWViewControllerBehavior> behavior)
{
    // The old behaviour is stopped while it still exists, because the assignment below destroys
    // it. Passing null only detaches.
    if (m_coverStyleBehavior)
        m_coverStyleBehavior->stopBehavior();
    m_coverStyleBehavior = std::move(behavior);
    if (m_coverStyleBehavior) {
        // Set before awakeFromNib, so that the behaviour already knows its view when it wakes.
        m_coverStyleBehavior->setExtendedViewController(this);
        m_coverStyleBehavior->awakeFromNib();
    }
}

QMenu* LWTableOfContentsViewController::windowMenu()
{
    return m_windowMenu;
}

// --- Requests of other views ----------------------------------------------------------------------------

void LWTableOfContentsViewController::addExternalCards(const LWCardList& cards, const QMap<QString, QByteArray>& images)
{
    m_cardOperations->addExternalCards(cards, images);
}

void LWTableOfContentsViewController::beginEditingTopOfCard(const std::shared_ptr<LWCard>& card)
{
    m_cardOperations->beginEditingTopOfCard(card);
}

void LWTableOfContentsViewController::beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card)
{
    m_cardOperations->beginEditingBottomOfCard(card);
}

void LWTableOfContentsViewController::beginEditingCoverCard()
{
    m_cardOperations->beginEditingCoverCard();
}

void LWTableOfContentsViewController::findAndHighlightNextText(
    const QString& text, bool direction, const LWFindCompletion& completion)
{
    m_cardOperations->findAndHighlightNextText(text, direction, completion);
}

void LWTableOfContentsViewController::toggleRightSidebar()
{
    m_splitView->toggleRightSidebar();
}

void LWTableOfContentsViewController::actionSentToFirstResponder(const QString& action)
{
    // The page's own widget is the first responder that sent it; the chain runs up through this view.
    QByteArray name = action.toUtf8();
    // One trailing colon is cut so that the action matches a slot name: "addNewStudyCard:" is sent
    // as "addNewStudyCard". Names without a colon go unchanged.
    if (name.endsWith(':'))
        name.chop(1);
    // Once the page has been removed, the search for a receiver starts at this view instead.
    QWidget* from = m_cardsPageWidget ? m_cardsPageWidget.data() : static_cast<QWidget*>(this);
    if (!ActionRouter::sharedInstance().send(name, m_deckTreeController.get(), from))
        PMLOG_DEBUG(QStringLiteral("Nobody took the action %1").arg(action));
}

// --- LWDeckEditorDelegate ----------------------------------------------------------------------------

void LWTableOfContentsViewController::focusTableOfContents()
{
    m_outline->setFocus(Qt::OtherFocusReason);
}

void LWTableOfContentsViewController::didFinishImageInventoryWithImageFileNames(const QStringList&)
{
    // Unused attachments are pruned by the document from the model's own inventory, when no undo
    // step or clipboard can still need them; the page's list is not trusted for that.
}

bool LWTableOfContentsViewController::isImagePartOfDeck(const QString& imageFileName)
{
    LWFlashcardsDocument* document = flashcardsDocument();
    // Without a document, no image counts as part of the deck.
    return document && document->hasCardAttachmentWithName(imageFileName);
}

void LWTableOfContentsViewController::updateTextFormattingWithStyles(quint64 styles)
{
    // All 64 bits are kept here, while the formatting bar gets only the low 32: 0x100000002 is
    // stored whole and reaches the bar as 0x2.
    m_textFormattingStyles = styles;
    // Bits 15 to 31 carry nothing.
    m_formattingBar->updateTextFormattingWithStyles(quint32(styles & 0xffffffffu));
    // The value also tells whether an editor has the focus (0 when none has), so the card actions
    // are validated again with each report.
    refreshActionStates();
}

void LWTableOfContentsViewController::didStartEditingCard()
{
    m_formattingTabView->setCurrentIndex(kCardFormattingTab);
    refreshActionStates();
}

void LWTableOfContentsViewController::didStartEditingCover()
{
    m_formattingTabView->setCurrentIndex(kCoverStyleTab);
    refreshActionStates();
}
