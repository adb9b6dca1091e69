// LWDeckTreeController: the content and loading of the page, the selection, and the requests that
// other parts of the editor make of the page.

#include "LWDeckTreeController.h"

#include "LWCardHTML.h"
#include "LWCardImageSupport.h"
#include "LWCardsPageHTML.h"
#include "LWCoverStyle.h"
#include "LWDeckEditorDelegate.h"
#include "LWFlashcardsDocument.h"
#include "PMLogger.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

qint64 steadyClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whole pixels, fractions cut off; values no integer can hold become 0 or the largest integer.
qint64 wholePixels(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double kLimit = double(std::numeric_limits<int>::max());
    return qint64(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

} // namespace

LWDeckTreeController::LWDeckTreeController(QObject* parent)
    : QObject(parent)
    , m_model(new LWDeckTreeModel(this))
    , m_selectionModel(new QItemSelectionModel(m_model, this))
    , m_typingClock(steadyClockMs)
{
    // The kept selection goes stale with every change of the selection or of the rows' places; this
    // is the first connection to each of those signals, so later listeners find it gone already.
    const auto forgetSelection = [this] { m_selectionIsKept = false; };
    connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::modelReset, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeMoved, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, forgetSelection);
    connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, forgetSelection);
    connect(
        m_selectionModel, &QItemSelectionModel::selectionChanged, this, &LWDeckTreeController::selectionModelDidChange);
    m_initialEditTimer.setSingleShot(true);
    connect(&m_initialEditTimer, &QTimer::timeout, this, &LWDeckTreeController::initialEditTimerFired);
}

LWDeckTreeController::~LWDeckTreeController()
{
    endTypingBurst();
}

LWFlashcardsDocument* LWDeckTreeController::document() const
{
    return m_editorDelegate ? m_editorDelegate->currentFlashcardsDocument() : nullptr;
}

double LWDeckTreeController::zoomLevel() const
{
    return m_editorDelegate ? m_editorDelegate->zoomLevel() : 1.0;
}

// --- Content and loading ----------------------------------------------------------------------------

void LWDeckTreeController::setContent(std::shared_ptr<LWDeck> deck)
{
    ++m_quietSelectionChanges;
    m_model->setContent(std::move(deck));
    --m_quietSelectionChanges;
    followCardLoading();

    m_initialEditTimer.stop();
    m_initialEditCardId.reset();
    m_identifierOfCardEditedInitially.reset();
    // The page about to load is built from the cards as they are now, so it already holds every
    // change that calls still queued for the previous page describe.
    m_page.close();
    m_page.discardQueuedCalls();
    m_isEditingCard = false;
    m_isEditingCover = false;
    m_isEditingBottomPart = false;
    endTypingBurst();
    m_page.setPageVisible(false);
    if (!m_editorDelegate)
        return;

    std::shared_ptr<LWCoverStyle> coverStyle;
    if (LWFlashcardsDocument* current = document())
        coverStyle = current->coverStyle();
    if (!coverStyle && content())
        coverStyle = content()->coverStyle();
    if (!coverStyle)
        coverStyle = LWCoverStyle::defaultStyle();
    m_page.loadCards(LWCardsPageHTML::cardsBoxHtml(*coverStyle, zoomLevel()));
}

void LWDeckTreeController::followCardLoading()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_cardLoadingConnections))
        disconnect(connection);
    m_cardLoadingConnections.clear();
    LWFlashcardsDocument* current = document();
    if (!current || !current->isLoadingCards() || !content() || current->deckWhileCardsLoad() != content())
        return;
    m_cardLoadingConnections << connect(current, &LWFlashcardsDocument::cardsAboutToBeAppendedByLoading, this,
        [this](qsizetype first, qsizetype count) {
            ++m_quietSelectionChanges;
            m_model->beginAppendingTopLevelCards(first, count);
        });
    m_cardLoadingConnections << connect(
        current, &LWFlashcardsDocument::cardsAppendedByLoading, this, [this](qsizetype first, qsizetype count) {
            m_model->endAppendingTopLevelCards(first, count);
            --m_quietSelectionChanges;
            // The page reads the new order (and numbers) from the model.
            m_page.updateCardSequenceNumbers();
        });
    m_cardLoadingConnections << connect(current, &LWFlashcardsDocument::cardLoadingFinished, this, [this] {
        for (const QMetaObject::Connection& connection : std::as_const(m_cardLoadingConnections))
            disconnect(connection);
        m_cardLoadingConnections.clear();
    });
}

void LWDeckTreeController::prepareForReloadingContent()
{
    m_page.close();
    m_initialEditTimer.stop();
}

void LWDeckTreeController::didLoadCards()
{
    m_page.open();
    if (m_identifierOfCardEditedInitially) {
        m_initialEditCardId = std::exchange(m_identifierOfCardEditedInitially, std::nullopt);
        m_initialEditTimer.start(kInitialEditDelay);
    } else {
        m_page.setPageVisible(true);
    }
    if (m_deckProgressToSetOnceDoneLoadingCards >= 0)
        setDeckProgress(std::exchange(m_deckProgressToSetOnceDoneLoadingCards, -1));
}

void LWDeckTreeController::initialEditTimerFired()
{
    if (const std::optional<QString> cardId = std::exchange(m_initialEditCardId, std::nullopt))
        m_page.beginEditingCardWithId(cardId, true, false);
    m_page.setPageVisible(true);
}

// --- Selection ------------------------------------------------------------------------------------

void LWDeckTreeController::keepSelection() const
{
    if (m_selectionIsKept)
        return;
    // One pass over the selected rows: each row's path comes from its index (the row is in it), not
    // from a search of its siblings; sorting puts them in outline order and drops repeats.
    const QModelIndexList indexes = m_selectionModel->selectedIndexes();
    std::vector<std::pair<PMIndexPath, std::shared_ptr<LWCard>>> selected;
    selected.reserve(indexes.size());
    for (const QModelIndex& index : indexes) {
        if (index.column() != 0 || index.model() != m_model)
            continue;
        std::shared_ptr<LWCard> card = m_model->cardForIndex(index);
        if (!card)
            continue;
        PMIndexPath path;
        for (QModelIndex at = index; at.isValid(); at = at.parent())
            path.prepend(quint64(at.row()));
        selected.emplace_back(std::move(path), std::move(card));
    }
    const auto inOutlineOrder = [](const auto& a, const auto& b) { return a.first < b.first; };
    // A range of rows comes in order already.
    if (!std::is_sorted(selected.begin(), selected.end(), inOutlineOrder))
        std::sort(selected.begin(), selected.end(), inOutlineOrder);
    selected.erase(std::unique(selected.begin(), selected.end(),
                       [](const auto& a, const auto& b) { return a.first == b.first; }),
        selected.end());
    m_keptSelectionPaths.clear();
    m_keptSelectedCards.clear();
    m_keptSelectionPaths.reserve(qsizetype(selected.size()));
    m_keptSelectedCards.reserve(qsizetype(selected.size()));
    for (auto& [path, card] : selected) {
        m_keptSelectionPaths.append(std::move(path));
        m_keptSelectedCards.append(std::move(card));
    }
    m_selectionIsKept = true;
}

QList<PMIndexPath> LWDeckTreeController::selectionIndexPaths() const
{
    keepSelection();
    return m_keptSelectionPaths;
}

bool LWDeckTreeController::hasSelectedObjects() const
{
    return m_selectionModel->hasSelection();
}

LWCardList LWDeckTreeController::selectedObjects() const
{
    keepSelection();
    return m_keptSelectedCards;
}

bool LWDeckTreeController::setSelectionIndexPaths(const QList<PMIndexPath>& paths, bool animate)
{
    QList<PMIndexPath> valid;
    valid.reserve(paths.size());
    for (const PMIndexPath& path : paths) {
        if (m_model->cardAtIndexPath(path))
            valid << path;
    }
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    if (valid == selectionIndexPaths())
        return false;
    // Rows that follow each other under one parent make one range.
    QItemSelection selection;
    QModelIndex runStart;
    QModelIndex runEnd;
    for (const PMIndexPath& path : valid) {
        QModelIndex index;
        for (const quint64 row : path)
            index = m_model->index(int(row), 0, index);
        if (runEnd.isValid() && index.parent() == runEnd.parent() && index.row() == runEnd.row() + 1) {
            runEnd = index;
            continue;
        }
        if (runStart.isValid())
            selection.select(runStart, runEnd);
        runStart = runEnd = index;
    }
    if (runStart.isValid())
        selection.select(runStart, runEnd);
    ++m_quietSelectionChanges;
    m_selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!valid.isEmpty())
        m_selectionModel->setCurrentIndex(m_model->indexForIndexPath(valid.first()), QItemSelectionModel::NoUpdate);
    --m_quietSelectionChanges;
    if (!m_ignoreSelectionUpdates)
        mirrorSelection(animate);
    return true;
}

void LWDeckTreeController::setSelectedObject(const std::shared_ptr<LWCard>& card)
{
    if (const std::optional<PMIndexPath> path = indexPathForModelObject(card))
        setSelectionIndexPaths({ *path });
}

void LWDeckTreeController::setSelectedObjects(const LWCardList& cards, bool animate)
{
    QList<PMIndexPath> paths;
    for (const std::shared_ptr<LWCard>& card : cards) {
        if (const std::optional<PMIndexPath> path = indexPathForModelObject(card))
            paths << *path;
    }
    setSelectionIndexPaths(paths, animate);
}

std::optional<PMIndexPath> LWDeckTreeController::indexPathForModelObject(const std::shared_ptr<LWCard>& card) const
{
    return card ? m_model->indexPathForCard(card.get()) : std::nullopt;
}

void LWDeckTreeController::mirrorSelection(bool animate)
{
    const LWCardList selected = selectedObjects();
    if (!selected.isEmpty())
        m_page.selectCardWithId(selected.first()->primaryKeyAsString(), animate);
}

void LWDeckTreeController::selectionModelDidChange()
{
    // Changes made in the outline view itself reach the controller only through this signal.
    if (m_quietSelectionChanges == 0 && !m_ignoreSelectionUpdates)
        mirrorSelection(true);
}

// --- Requests for the page ------------------------------------------------------------------------

void LWDeckTreeController::beginEditingCardWithIdentifier(
    const std::optional<QString>& cardId, bool defaultSide, bool animateScrolling)
{
    if (!cardId)
        return;
    PMLOG_DEBUG(QStringLiteral("Beginning editing for card: %1").arg(*cardId));
    if (isDoneLoadingCards())
        m_page.beginEditingCardWithId(cardId, defaultSide, animateScrolling);
    else
        m_identifierOfCardEditedInitially = cardId;
}

void LWDeckTreeController::beginEditingCoverCard()
{
    m_page.beginEditingCoverCard();
}

void LWDeckTreeController::clearFocus()
{
    m_page.clearFocus();
}

void LWDeckTreeController::updateCardSequenceNumbersInWebViewSelectCard(const QString& cardId)
{
    m_page.updateCardSequenceNumbers();
    m_page.selectCardWithId(cardId, true);
}

void LWDeckTreeController::updateCoverStyle(const LWCoverStyle& coverStyle)
{
    m_page.setCoverStyle(LWCardHTML::cssColorClassForCoverStyle(coverStyle),
        LWCardHTML::cssIconClassForCoverStyle(coverStyle),
        LWCardImageSupport::cardAttachmentURLForFileName(coverStyle.usableCustomImageName()));
}

void LWDeckTreeController::setDeckProgress(double progress)
{
    if (isDoneLoadingCards())
        m_page.setDeckProgressInPercent(progress);
    else
        m_deckProgressToSetOnceDoneLoadingCards = progress;
}

void LWDeckTreeController::findAndHighlightNextText(const QString& text, bool direction, LWFindCompletion completion)
{
    if (text.isEmpty()) {
        // Clears the highlight of an earlier search.
        m_page.findText(QString(), direction, {});
        m_page.setSearchResultSelectionStyle(false);
        if (completion)
            completion(false);
        return;
    }
    m_page.findText(
        text, direction, [guard = QPointer<LWDeckTreeController>(this), completion](const LWFindResult& result) {
            if (guard) {
                guard->m_page.setSearchResultSelectionStyle(result.found);
                guard->selectFoundCard(result);
            }
            if (completion)
                completion(result);
        });
}

void LWDeckTreeController::selectFoundCard(const LWFindResult& result)
{
    if (!result.found || !result.cardId)
        return;
    const std::shared_ptr<LWCard> card = cardForPageIdentifier(*result.cardId);
    if (!card)
        return;
    // The page shows the match already; sending the selection back would take the highlight away.
    const bool ignored = m_ignoreSelectionUpdates;
    m_ignoreSelectionUpdates = true;
    setSelectedObject(card);
    m_ignoreSelectionUpdates = ignored;
}

void LWDeckTreeController::updatePendingImageWithId(
    const QString& pendingImageId, const QString& imageSource, QSizeF nativeSize, double maxWidth)
{
    m_page.updatePendingImage(pendingImageId, imageSource, wholePixels(nativeSize.width()),
        wholePixels(nativeSize.height()), wholePixels(maxWidth));
}
