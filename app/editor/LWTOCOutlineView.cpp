/*
 * Shows the deck as a tree and adds delayed scrolling, type-to-find and its own drag and drop.
 * scrollTo only notes a row and posts one event, which event() turns into the real scroll. A drag
 * keeps its cards in m_draggedCards while startDrag runs; each move and the final drop go through
 * handleDrop, which gets the place from dropPlaceAt and leaves the decision to m_dropHandler. The
 * rectangle found on the way is what paintEvent draws. deckModel() is null for any other kind of
 * model, so its callers check it first.
 */
#include "LWTOCOutlineView.h"

#include "LWControlColors.h"
#include "LWDeckTreeModel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <algorithm>

namespace {

// Posted to the view to make the scroll that scrollTo put off.
const QEvent::Type kPendingScrollEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

LWTOCOutlineView::LWTOCOutlineView(QWidget* parent)
    : LWCustomBackgroundOutlineView(parent)
{
    setHeaderHidden(true);
    // Lets the view measure one row and use that height for all, so no row may be given a
    // different one.
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The view paints its own indicator: the places it offers are not the ones Qt's would show.
    setDropIndicatorShown(false);
    setAutoScroll(true);
    header()->setStretchLastSection(true);
    // The source list's own light blue-grey; a dark palette keeps its own base colour.
    QPalette colors = palette();
    colors.setColor(QPalette::Base, lwControlColor(colors, QStringLiteral("e1e5ee"), QPalette::Base));
    setPalette(colors);
    // Rows that come into view may have the beginning that no row had.
    connect(this, &QTreeView::expanded, this, [this] { m_beginningWithoutRow.clear(); });
}

LWTOCOutlineView::~LWTOCOutlineView() = default;

LWDeckTreeModel* LWTOCOutlineView::deckModel() const
{
    return qobject_cast<LWDeckTreeModel*>(model());
}

// --- Scrolling ------------------------------------------------------------------------------------

void LWTOCOutlineView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Kept as a persistent index: it follows its row when others are inserted or removed before
    // the event arrives, and turns invalid when the row itself goes.
    m_pendingScrollRow = index;
    m_pendingScrollHint = hint;
    // An event is already on its way and will use the values just stored, so ten calls in a row
    // scroll once, to the last row asked for.
    if (m_scrollIsPosted)
        return;
    m_scrollIsPosted = true;
    // Ahead of the window's repaint, which is posted with a low priority: the frame shows the row.
    QCoreApplication::postEvent(this, new QEvent(kPendingScrollEvent), Qt::HighEventPriority);
}

void LWTOCOutlineView::scrollToPendingRow()
{
    // Cleared before scrolling, so that a scrollTo made during the scroll posts a new event
    // instead of being lost.
    m_scrollIsPosted = false;
    const QModelIndex row = std::exchange(m_pendingScrollRow, QPersistentModelIndex());
    // The model may have been replaced since the request; a row of the old one must not reach the
    // base class.
    if (row.isValid() && row.model() == model())
        QTreeView::scrollTo(row, m_pendingScrollHint);
}

bool LWTOCOutlineView::event(QEvent* event)
{
    if (event->type() == kPendingScrollEvent) {
        // With the flag already cleared there is no scroll left to make, and the event is just
        // swallowed.
        if (m_scrollIsPosted)
            scrollToPendingRow();
        return true;
    }
    return QTreeView::event(event);
}

// --- Keys -------------------------------------------------------------------------------------------

void LWTOCOutlineView::keyPressEvent(QKeyEvent* event)
{
    // Held modifier keys do not matter (Shift+Return too): only which key it is.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit returnKeyPressed();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void LWTOCOutlineView::keyboardSearch(const QString& search)
{
    LWDeckTreeModel* tree = deckModel();
    if (!tree || tree->rowCount() == 0 || !selectionModel())
        return;
    // Letters typed within the system's input interval add up: "b" and then "i" look for "bi",
    // while after a longer pause "i" starts anew.
    const bool continues = !search.isEmpty() && m_typedTextTime.isValid()
        && m_typedTextTime.elapsed() <= QApplication::keyboardInputInterval();
    // Restarted only after elapsed() was read above, so the interval counts from the latest
    // letter, not from the first.
    m_typedTextTime.start();
    m_typedText = continues ? m_typedText + search : search;
    if (m_typedText.isEmpty())
        return;
    // Repeating one letter steps through the rows that begin with it: "sss" looks for "s" from the
    // row after the current one, not for "sss".
    const bool sameLetter = m_typedText.count(m_typedText.front()) == m_typedText.size();
    const QString beginning = sameLetter ? QString(m_typedText.front()) : m_typedText;
    // When no row begins with "bix", none begins with "bixe" either, so the walk over the rows is
    // saved. This holds only while the model's revision is the one noted with the failure.
    if (!m_beginningWithoutRow.isEmpty() && m_beginningWithoutRowRevision == tree->revision()
        && beginning.startsWith(m_beginningWithoutRow, Qt::CaseInsensitive))
        return;

    // A new beginning, or the same letter again, looks from the row after the current one; more
    // letters of the same beginning may still fit the current row.
    const QModelIndex current = currentIndex();
    QModelIndex start = current.isValid() ? current.siblingAtColumn(0) : tree->index(0, 0);
    // With "Biology" current, a fresh "b" starts at the row below it, but a following "i" starts
    // at "Biology" again, which still fits "bi".
    if (current.isValid() && (!continues || sameLetter))
        start = rowAfter(start);
    // Tests the start row first and goes round through rowAfter until it is back there. When the
    // start is the row after the current one, the current row is tested last and stays current if
    // it is the only match.
    QModelIndex row = start;
    do {
        if (tree->data(row).toString().startsWith(beginning, Qt::CaseInsensitive)) {
            setCurrentIndex(row);
            return;
        }
        row = rowAfter(row);
    } while (row.isValid() && row != start);
    m_beginningWithoutRow = beginning;
    m_beginningWithoutRowRevision = tree->revision();
}

void LWTOCOutlineView::selectAll()
{
    LWDeckTreeModel* tree = deckModel();
    QItemSelectionModel* selection = selectionModel();
    if (!tree || !selection) {
        QTreeView::selectAll();
        return;
    }
    // Modes that cannot hold several rows keep the selection they have.
    if (selectionMode() == SingleSelection || selectionMode() == NoSelection)
        return;
    QItemSelection rows;
    // Parents whose rows show: the top level, and every expanded topic below a shown row.
    QList<QModelIndex> parents { QModelIndex() };
    while (!parents.isEmpty()) {
        const QModelIndex parent = parents.takeLast();
        const int count = tree->rowCount(parent);
        const std::shared_ptr<LWCard> topic = parent.isValid() ? tree->cardForIndex(parent) : nullptr;
        const LWCardList* cards = parent.isValid() ? (topic ? topic->cards() : nullptr) : &tree->topLevelCards();
        int runStart = -1;
        // Runs one step past the last row so that a run reaching the end is closed too: with 5
        // rows and row 2 hidden, the ranges are 0 to 1 and 3 to 4.
        for (int row = 0; row <= count; ++row) {
            const bool shown = row < count && !isRowHidden(row, parent);
            if (shown && runStart < 0)
                runStart = row;
            if (!shown && runStart >= 0) {
                rows.append(QItemSelectionRange(tree->index(runStart, 0, parent), tree->index(row - 1, 0, parent)));
                runStart = -1;
            }
            // Only topics have rows of their own; a study card needs no index to tell.
            if (shown && cards && row < cards->size() && cards->at(row) && cards->at(row)->cards()) {
                const QModelIndex child = tree->index(row, 0, parent);
                if (isExpanded(child) && tree->rowCount(child) > 0)
                    parents.append(child);
            }
        }
    }
    // One call with all ranges replaces the old selection in a single change. The ranges cover
    // column 0 only, and the Rows flag widens them to whole rows.
    selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The next row in display order: the first child of an expanded row, otherwise the next sibling of
// the row or of its nearest ancestor that has one. After the last row it wraps to the first, which
// ends the loop in keyboardSearch; an empty model gives an invalid index.
QModelIndex LWTOCOutlineView::rowAfter(const QModelIndex& row) const
{
    const QAbstractItemModel* rows = model();
    if (isExpanded(row) && rows->rowCount(row) > 0)
        return rows->index(0, 0, row);
    for (QModelIndex above = row; above.isValid(); above = above.parent()) {
        const QModelIndex next = rows->index(above.row() + 1, 0, above.parent());
        if (next.isValid())
            return next;
    }
    return rows->index(0, 0);
}

// --- Dragging ---------------------------------------------------------------------------------------

void LWTOCOutlineView::startDrag(Qt::DropActions)
{
    LWDeckTreeModel* tree = deckModel();
    if (!tree || !selectionModel())
        return;
    QList<PMIndexPath> paths;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        paths << tree->indexPathForIndex(index);
    // The selection lists rows in no dependable order; sorting by path makes the order of the
    // dragged cards independent of how they were selected.
    std::sort(paths.begin(), paths.end());
    LWCardList cards;
    for (const PMIndexPath& path : std::as_const(paths)) {
        if (std::shared_ptr<LWCard> card = tree->cardAtIndexPath(path))
            cards << card;
    }
    if (cards.isEmpty())
        return;
    auto* data = new QMimeData;
    // The formats only mark the drag and carry no bytes. The cards stay in m_draggedCards, and
    // another outline has to reach them through the source that handleDrop passes to its handler.
    data->setData(kReorderPasteboardType, QByteArray());
    data->setData(kCrossDocumentDraggingPasteboardType, QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Must be set before exec, which returns only when the drag is over: the moves and the drop on
    // this view read it meanwhile.
    m_draggedCards = cards;
    // Moves within this outline, copies into another deck's.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // From here on an empty list tells handleDrop that a drag began elsewhere. The indicator is
    // cleared as well, since a cancelled drag ends without a drop.
    m_draggedCards.clear();
    setDropIndicator(QRect());
}

LWTOCOutlineView::DropPlace LWTOCOutlineView::dropPlaceAt(const QPoint& viewportPoint) const
{
    return dropPlaceAt(viewportPoint, nullptr);
}

LWTOCOutlineView::DropPlace LWTOCOutlineView::dropPlaceAt(const QPoint& point, QRect* indicator) const
{
    LWDeckTreeModel* tree = deckModel();
    if (!tree)
        return {};
    const auto line = [&](int y) {
        if (indicator)
            *indicator = QRect(0, y - 1, viewport()->width(), 2);
    };
    const QModelIndex index = indexAt(point);
    // Below the rows the cards go to the end of the top level. The line is drawn under the last
    // row showing, found by following expanded last children downwards.
    if (!index.isValid()) {
        const int rows = tree->rowCount();
        QModelIndex last = rows > 0 ? tree->index(rows - 1, 0) : QModelIndex();
        while (last.isValid() && isExpanded(last) && tree->rowCount(last) > 0)
            last = tree->index(tree->rowCount(last) - 1, 0, last);
        line(last.isValid() ? visualRect(last).bottom() + 1 : 0);
        return { nullptr, qint64(tree->topLevelCards().size()) };
    }
    const std::shared_ptr<LWCard> card = tree->cardForIndex(index);
    const std::shared_ptr<LWCard> parentCard = tree->cardForIndex(index.parent());
    const QRect row = visualRect(index);
    // For a row 20 pixels high the quarter is 5: y from 0 to 4 is before the row and from 15 to 19
    // after it. From 5 to 14 a topic takes the cards itself, while for other cards the middle
    // splits at 10.
    const int quarter = row.height() / 4;
    const int y = point.y() - row.top();
    const DropPlace before { parentCard, index.row() };
    const DropPlace after { parentCard, index.row() + 1 };
    if (y < quarter) {
        line(row.top());
        return before;
    }
    const bool isTopic = card && card->isTopicCard();
    if (y >= row.height() - quarter) {
        line(row.bottom() + 1);
        // Just below an open topic that shows cards is its first place.
        if (isTopic && isExpanded(index) && tree->rowCount(index) > 0)
            return { card, 0 };
        return after;
    }
    if (isTopic) {
        // A rectangle almost as high as the row, rather than a 2 pixel line, makes paintEvent draw
        // a frame around the topic.
        if (indicator)
            *indicator = QRect(0, row.top(), viewport()->width(), row.height() - 1);
        // -1 stands for the topic as a whole, with no place among its cards chosen.
        return { card, -1 };
    }
    if (y < row.height() / 2) {
        line(row.top());
        return before;
    }
    line(row.bottom() + 1);
    return after;
}

bool LWTOCOutlineView::handleDrop(QDropEvent* event, bool perform)
{
    QRect indicator;
    const DropPlace place = dropPlaceAt(event->position().toPoint(), &indicator);
    // The handler is asked on every move with perform false and once more on the drop with perform
    // true. Without the reorder format it is not called at all.
    const bool taken = event->mimeData()->hasFormat(kReorderPasteboardType) && m_dropHandler
        && m_dropHandler(m_draggedCards, event->source(), place.target, place.childIndex, perform);
    setDropIndicator(taken && !perform ? indicator : QRect());
    if (taken) {
        // An empty list means that the drag began in another view, so the drop is a copy. The
        // action is followed by accept(), because acceptProposedAction() would put the proposed
        // action back.
        event->setDropAction(m_draggedCards.isEmpty() ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    return taken;
}

void LWTOCOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    // Taken as a whole so that moves over places that refuse still reach dragMoveEvent.
    if (event->mimeData()->hasFormat(kReorderPasteboardType)) {
        // The base's own handler is not called, so the dragging state is set here; dropEvent
        // resets it.
        setState(DraggingState);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void LWTOCOutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base scrolls near the edges; what the drop would do is decided here.
    QTreeView::dragMoveEvent(event);
    // Comes after the base so that this answer, not the one the base gave for the event, is the
    // one that counts.
    handleDrop(event, false);
}

void LWTOCOutlineView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    setDropIndicator(QRect());
}

void LWTOCOutlineView::dropEvent(QDropEvent* event)
{
    // The base's dropEvent would offer the data to the model, so it is left out and the end of
    // scrolling and dragging is done here.
    stopAutoScroll();
    setState(NoState);
    handleDrop(event, true);
}

void LWTOCOutlineView::setDropIndicator(const QRect& rect)
{
    // Moves come in quick succession; the viewport is repainted only when the indicator really
    // changes.
    if (rect == m_dropIndicator)
        return;
    m_dropIndicator = rect;
    viewport()->update();
}

void LWTOCOutlineView::paintEvent(QPaintEvent* event)
{
    // The rows are painted first so that the indicator lies on top of them.
    QTreeView::paintEvent(event);
    if (m_dropIndicator.isNull())
        return;
    QPainter painter(viewport());
    const QColor accent = palette().color(QPalette::Highlight);
    // Lines are exactly 2 pixels high, so anything higher is the frame around a topic. Its pen is
    // 2 wide and centred on the edge, and the inset of 1 keeps the whole stroke inside the
    // rectangle.
    if (m_dropIndicator.height() > 2) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(m_dropIndicator.adjusted(1, 1, -1, -1), 4, 4);
    } else {
        painter.fillRect(m_dropIndicator, accent);
    }
}
