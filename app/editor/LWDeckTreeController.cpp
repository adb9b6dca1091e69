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

namespace {

// The path of a row of the model, from its index (the row is in it) and its parents'.
PMIndexPath pathOfIndex(const QModelIndex& index)
{
    PMIndexPath path;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        path.prepend(quint64(at.row()));
    return path;
}

} // namespace

const LWCardList* LWDeckTreeController::rowsOfSelectionRange(const QItemSelectionRange& range) const
{
    // Only ranges that hold the outline's one column count, as rows of the model.
    if (range.model() != m_model || range.left() != 0 || !range.isValid())
        return nullptr;
    const QModelIndex parent = range.parent();
    if (!parent.isValid())
        return &m_model->topLevelCards();
    const std::shared_ptr<LWCard> topic = m_model->cardForIndex(parent);
    return topic ? topic->cards() : nullptr;
}

void LWDeckTreeController::keepSelection() const
{
    if (m_selectionIsKept)
        return;
    // One pass over the selected ranges: a range is rows of one parent, so its parent's path and card
    // list are found once and a row is its parent's number and its own; sorting puts the rows in
    // outline order (a selection of one range is in order already) and drops repeats. The rows'
    // paths are made only when asked for: the menus and the clipboard want the cards.
    m_keptParentPaths.clear();
    m_keptRows.clear();
    std::vector<const std::shared_ptr<LWCard>*> cards;
    const QItemSelection ranges = m_selectionModel->selection();
    m_keptParentPaths.reserve(std::size_t(ranges.size()));
    for (const QItemSelectionRange& range : ranges) {
        const LWCardList* rows = rowsOfSelectionRange(range);
        if (!rows)
            continue;
        const quint32 parent = quint32(m_keptParentPaths.size());
        m_keptParentPaths.push_back(pathOfIndex(range.parent()));
        const int last = std::min(range.bottom(), int(rows->size()) - 1);
        for (int row = std::max(range.top(), 0); row <= last; ++row) {
            if (rows->at(row))
                m_keptRows.push_back({ parent, row, &rows->at(row) });
        }
    }
    // Compares the rows' paths (the parent's path, then the row) without making them.
    const auto compare = [this](const KeptRow& a, const KeptRow& b) {
        if (a.parent == b.parent)
            return a.row < b.row ? -1 : a.row > b.row ? 1 : 0;
        const PMIndexPath& first = m_keptParentPaths[a.parent];
        const PMIndexPath& second = m_keptParentPaths[b.parent];
        const qsizetype firstLength = first.size() + 1;
        const qsizetype secondLength = second.size() + 1;
        for (qsizetype i = 0; i < std::min(firstLength, secondLength); ++i) {
            const quint64 x = i < first.size() ? first[i] : quint64(a.row);
            const quint64 y = i < second.size() ? second[i] : quint64(b.row);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return firstLength < secondLength ? -1 : firstLength > secondLength ? 1 : 0;
    };
    const auto inOutlineOrder = [&compare](const KeptRow& a, const KeptRow& b) { return compare(a, b) < 0; };
    if (!std::is_sorted(m_keptRows.begin(), m_keptRows.end(), inOutlineOrder))
        std::sort(m_keptRows.begin(), m_keptRows.end(), inOutlineOrder);
    m_keptRows.erase(std::unique(m_keptRows.begin(), m_keptRows.end(),
                         [&compare](const KeptRow& a, const KeptRow& b) { return compare(a, b) == 0; }),
        m_keptRows.end());
    m_keptSelectedCards.clear();
    m_keptSelectedCards.reserve(qsizetype(m_keptRows.size()));
    for (const KeptRow& row : m_keptRows)
        m_keptSelectedCards.append(*row.card);
    m_keptSelectionPaths.clear();
    m_selectionPathsAreKept = false;
    m_selectionIsKept = true;
}

std::shared_ptr<LWCard> LWDeckTreeController::firstSelectedObject() const
{
    if (m_selectionIsKept)
        return m_keptSelectedCards.isEmpty() ? nullptr : m_keptSelectedCards.first();
    // The first row of each range is a candidate: the path of each, not of every selected row.
    std::shared_ptr<LWCard> first;
    PMIndexPath firstPath;
    const QItemSelection ranges = m_selectionModel->selection();
    for (const QItemSelectionRange& range : ranges) {
        const LWCardList* rows = rowsOfSelectionRange(range);
        if (!rows)
            continue;
        const int last = std::min(range.bottom(), int(rows->size()) - 1);
        for (int row = std::max(range.top(), 0); row <= last; ++row) {
            const std::shared_ptr<LWCard>& card = rows->at(row);
            if (!card)
                continue;
            PMIndexPath path = pathOfIndex(range.parent());
            path.append(quint64(row));
            if (!first || path < firstPath) {
                first = card;
                firstPath = std::move(path);
            }
            break;
        }
    }
    return first;
}

QList<PMIndexPath> LWDeckTreeController::selectionIndexPaths() const
{
    keepSelection();
    if (!m_selectionPathsAreKept) {
        m_keptSelectionPaths.reserve(qsizetype(m_keptRows.size()));
        for (const KeptRow& row : m_keptRows) {
            const PMIndexPath& parentPath = m_keptParentPaths[row.parent];
            PMIndexPath path;
            path.reserve(parentPath.size() + 1);
            path.append(parentPath);
            path.append(quint64(row.row));
            m_keptSelectionPaths.append(std::move(path));
        }
        m_selectionPathsAreKept = true;
    }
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
    // The page shows the first selected card: a change of many rows (a select all) makes no list of
    // them here.
    if (const std::shared_ptr<LWCard> first = firstSelectedObject())
        m_page.selectCardWithId(first->primaryKeyAsString(), animate);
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
