/*
 * Draws a scrolling grid of tiles under foldable group headers and turns mouse and key input into
 * changes of the grid model. The model decides which rows exist and what is selected; the view
 * keeps a table of row tops, which painting, hit testing and scrolling look up. Whatever changes
 * the visible rows or their heights has to be followed by rowsChanged(), which rebuilds that
 * table, the scroll range and the header positions. Tiles are painted through one reused cell,
 * while headers are real child widgets moved with the scroll position. Input handlers change the
 * model first, then report the selected counts to the delegate, then emit the selection signal.
 */
#include "LWTiledOutlineView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

// Drops bits such as the keypad flag, so that a comparison with exactly Control still holds when
// Qt reports Control together with the keypad.
Qt::KeyboardModifiers relevantModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

LWTiledOutlineView::LWTiledOutlineView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Even without groups this gives m_rowTops its closing entry, which hit testing reads as the
    // total height.
    rowsChanged();
}

LWTiledOutlineView::~LWTiledOutlineView() = default;

void LWTiledOutlineView::setGroupHeight(qint64 height)
{
    // At least 1 keeps the row tops strictly increasing, so the binary searches over them find
    // exactly one row for each offset.
    m_groupHeight = std::max<qint64>(height, 1);
    rowsChanged();
}

void LWTiledOutlineView::setEntryHeight(qint64 height)
{
    m_entryHeight = std::max<qint64>(height, 1);
    rowsChanged();
}

void LWTiledOutlineView::setMinimumEntryWidth(qint64 width)
{
    m_minimumEntryWidth = std::max<qint64>(width, 1);
    // A hidden view leaves its column count alone; the new minimum is applied at the next resize,
    // or by a reload while visible.
    if (isVisible())
        adjustNumberOfColumnsAsNeeded();
}

// --- Content ---------------------------------------------------------------------------------------

void LWTiledOutlineView::reloadTiledData(const LWTiledOutlineViewGroupList& groups)
{
    // Later, not now: a reload may come from a header's own button.
    for (const QPointer<QWidget>& view : m_groupViews) {
        if (view) {
            // Deletion waits for the event loop, so without hiding, the old header would stay on
            // screen over the new rows until then.
            view->hide();
            view->deleteLater();
        }
    }
    m_groupViews.clear();
    m_groupViewShown.clear();
    // The column count follows the width once the view has one; before its first layout the grid
    // waits, so that the first layout counts as a change and unfolds every group.
    if (isVisible())
        m_model.setNumberOfColumns(LWTiledGridModel::numberOfColumnsForWidth(viewport()->width(), m_minimumEntryWidth));
    // Has to follow the column count: a changed count unfolds every group, and the reload folds
    // them again. In the other order a reload could end with every group open.
    m_model.reload(groups);
    for (qint64 g = 0; g < groups.size(); ++g) {
        QWidget* view = m_selectionDelegate ? m_selectionDelegate->outlineViewMakeGroupView(this) : nullptr;
        if (view) {
            // As children of the viewport, headers are placed in viewport coordinates and clipped
            // to it. They stay hidden until layoutGroupViews() finds their row in view.
            view->setParent(viewport());
            view->hide();
        }
        // A null entry is stored too, without a delegate or when it makes no view, so that the
        // index here stays equal to the group index.
        m_groupViews.emplace_back(view);
        m_groupViewShown.push_back(false);
    }
    rowsChanged();
}

// A repaint is enough because painting fetches each entry and asks the delegate to prepare it
// anew; no tile content is cached.
void LWTiledOutlineView::reloadEntries()
{
    viewport()->update();
}

// Climbs the parent chain, so a button nested inside a header resolves to that header's group. The
// climb ends at this grid, and a view outside any header gives null.
std::shared_ptr<LWTiledOutlineViewGroup> LWTiledOutlineView::groupEntryForView(const QWidget* view) const
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        for (size_t g = 0; g < m_groupViews.size(); ++g) {
            if (m_groupViews[g] == w)
                return m_model.groups()[qsizetype(g)];
        }
        if (w == this)
            break;
    }
    return nullptr;
}

// Relies on the flag kept by layoutGroupViews(), not on the widget's own visibility, so the answer
// also holds while the window itself is hidden.
QWidget* LWTiledOutlineView::existingGroupView(qint64 groupIndex) const
{
    if (groupIndex < 0 || size_t(groupIndex) >= m_groupViews.size() || !m_groupViewShown[size_t(groupIndex)])
        return nullptr;
    return m_groupViews[size_t(groupIndex)];
}

void LWTiledOutlineView::toggleGroup(qint64 groupIndex, bool allGroups)
{
    // Read once, before any change: with allGroups, every group takes the state opposite to the
    // clicked one. If the clicked group is open and another is folded, both end up folded.
    const bool expand = !m_model.isExpanded(groupIndex);
    if (allGroups)
        m_model.setAllExpanded(expand);
    else
        m_model.setExpanded(groupIndex, expand);
    rowsChanged();
}

void LWTiledOutlineView::setAllGroupsExpanded(bool expanded)
{
    m_model.setAllExpanded(expanded);
    rowsChanged();
}

// --- Layout ----------------------------------------------------------------------------------------

qint64 LWTiledOutlineView::rowHeight(qint64 row) const
{
    return m_model.rowAt(row).isGroup() ? m_groupHeight : m_entryHeight;
}

QList<qint64> LWTiledOutlineView::columnWidths() const
{
    // The model has 0 columns before the first layout; using 1 instead keeps the width from being
    // divided by zero.
    return LWTiledGridModel::columnWidths(viewport()->width(), std::max<qint64>(m_model.numberOfColumns(), 1));
}

// Stacks the visible rows from 0. With both heights at 32, an open group of two tile rows followed
// by a folded group gives the tops 0, 32, 64 and 96, and the closing entry 128.
void LWTiledOutlineView::rowsChanged()
{
    const qint64 rows = m_model.numberOfVisibleRows();
    m_rowTops.assign(size_t(rows) + 1, 0);
    // A group without a visible header row keeps -1, which layoutGroupViews() takes as out of
    // view.
    m_headerRows.assign(size_t(m_model.groups().size()), -1);
    qint64 y = 0;
    for (qint64 row = 0; row < rows; ++row) {
        m_rowTops[size_t(row)] = y;
        const LWTiledGridModel::Row r = m_model.rowAt(row);
        if (r.isGroup()) {
            m_headerRows[size_t(r.groupIndex)] = row;
            y += m_groupHeight;
        } else {
            y += m_entryHeight;
        }
    }
    m_rowTops[size_t(rows)] = y;
    verticalScrollBar()->setPageStep(viewport()->height());
    // A new range can move the scroll value or show the scroll bar, and so call back into
    // scrollContentsBy() or resizeEvent(). Both tables must therefore be complete before this
    // line.
    verticalScrollBar()->setRange(0, int(std::max<qint64>(0, y - viewport()->height())));
    layoutGroupViews();
    viewport()->update();
}

void LWTiledOutlineView::layoutGroupViews()
{
    const qint64 top = verticalScrollBar()->value();
    const qint64 height = viewport()->height();
    for (size_t g = 0; g < m_groupViews.size(); ++g) {
        QWidget* view = m_groupViews[g];
        if (!view)
            continue;
        const qint64 row = g < m_headerRows.size() ? m_headerRows[g] : -1;
        const qint64 y = row < 0 ? -1 : m_rowTops[size_t(row)] - top;
        // A partly visible header counts: at height 32, y = -20 still shows 12 pixels, while y =
        // -32 shows none. The row test is needed because the placeholder y of -1 would otherwise
        // pass as in view.
        const bool inView = row >= 0 && y + m_groupHeight > 0 && y < height;
        if (!inView) {
            view->hide();
            m_groupViewShown[g] = false;
            continue;
        }
        view->setGeometry(0, int(y), viewport()->width(), int(m_groupHeight));
        // The delegate is called only when a header comes into view; one that stays there is just
        // moved. The flag is set before the calls, so existingGroupView() already answers with
        // this header inside them.
        if (!m_groupViewShown[g]) {
            // Handed out anew: the client prepares it and sets its selection count.
            m_groupViewShown[g] = true;
            if (m_selectionDelegate) {
                m_selectionDelegate->outlineViewPrepareViewForGroup(this, view, m_model.groups()[qsizetype(g)]);
                m_selectionDelegate->outlineViewSelectionDidChangeInGroupWithView(
                    this, view, m_model.numberOfSelectedEntriesInGroup(qint64(g)));
            }
            view->show();
        }
    }
}

void LWTiledOutlineView::adjustNumberOfColumnsAsNeeded()
{
    const qint64 columns = LWTiledGridModel::numberOfColumnsForWidth(viewport()->width(), m_minimumEntryWidth);
    if (!m_model.setNumberOfColumns(columns)) {
        // The same column count can come with another viewport size, so the scroll range and
        // header widths still need refreshing. The selection is untouched, hence no notification.
        rowsChanged();
        return;
    }
    rowsChanged();
    notifyDelegateOfGroupSelectionChanges();
    emit selectionChanged();
}

void LWTiledOutlineView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    adjustNumberOfColumnsAsNeeded();
}

// The deltas are not needed, since headers and tiles are both placed from the scroll bar's current
// value.
void LWTiledOutlineView::scrollContentsBy(int, int)
{
    layoutGroupViews();
    viewport()->update();
}

// --- Painting --------------------------------------------------------------------------------------

void LWTiledOutlineView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const qint64 top = verticalScrollBar()->value();
    const qint64 rows = m_model.numberOfVisibleRows();
    const QList<qint64> widths = columnWidths();
    const QColor gridColor = palette().color(QPalette::Mid).lighter(130);
    m_tilesPainted = 0;

    // Finds the last row whose top is at or above the dirty area. With tops 0, 32 and 64, offset
    // 32 gives index 2, less one is row 1. An empty grid gives -1, which is raised to 0 and ends
    // the loop at once.
    qint64 row
        = std::upper_bound(m_rowTops.begin(), m_rowTops.begin() + rows, top + dirty.top()) - m_rowTops.begin() - 1;
    row = std::max<qint64>(row, 0);
    for (; row < rows; ++row) {
        const qint64 y = m_rowTops[size_t(row)] - top;
        if (y > dirty.bottom())
            break;
        const LWTiledGridModel::Row r = m_model.rowAt(row);
        if (r.isGroup()) {
            painter.fillRect(
                QRect(0, int(y), viewport()->width(), int(m_groupHeight)), palette().color(QPalette::Window));
            continue;
        }
        qint64 x = 0;
        for (qint64 column = 0; column < widths.size(); ++column) {
            const QRect bounds(int(x), int(y), int(widths[column]), int(m_entryHeight));
            x += widths[column];
            if (!bounds.intersects(dirty))
                continue;
            const LWTiledGridModel::Selection position { r.groupIndex, r.rowIndexInsideGroup, column };
            if (!m_cell)
                m_cell = std::make_unique<LWRatingsOutlineViewCardCellView>();
            LWRatingsOutlineViewCardCellView& cell = *m_cell;
            // The same cell has just painted another tile, so it is reset before the entry, the
            // delegate's preparation and the selected state are applied in turn.
            cell.prepareForReuse();
            const std::shared_ptr<LWStudyCard> entry = m_model.entryAt(position);
            cell.setObjectValue(entry);
            if (m_selectionDelegate)
                m_selectionDelegate->outlineViewPrepareViewForEntry(this, cell, entry);
            cell.setIsSelected(entry && m_model.isSelected(position));
            cell.drawRect(painter, bounds, dirty, palette());
            ++m_tilesPainted;
            // The grid: lines between tiles and under each tile row, none below the last row.
            painter.setPen(gridColor);
            painter.drawLine(bounds.bottomLeft(), bounds.bottomRight());
            if (column + 1 < widths.size())
                painter.drawLine(bounds.topRight(), bounds.bottomRight());
            if (hasFocus() && entry && m_model.currentTile() == position) {
                painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
                // A one-pixel outline covers one pixel more than the rectangle's size. For bounds
                // spanning 0 to 99 it runs from 1 to 98, clear of the grid lines at 99.
                painter.drawRect(bounds.adjusted(1, 1, -2, -2));
            }
        }
    }
}

// Header rows carry -1 as their row inside the group, so a tile position does not match them. A
// tile in a folded group has no visible row and gives a null rectangle.
QRect LWTiledOutlineView::visualRectOfEntry(const LWTiledGridModel::Selection& position) const
{
    for (qint64 row = 0; row < m_model.numberOfVisibleRows(); ++row) {
        const LWTiledGridModel::Row r = m_model.rowAt(row);
        if (r.groupIndex != position.groupIndex || r.rowIndexInsideGroup != position.rowIndexInsideGroup)
            continue;
        const QList<qint64> widths = columnWidths();
        if (position.clientIndexOnRow < 0 || position.clientIndexOnRow >= widths.size())
            return {};
        qint64 x = 0;
        for (qint64 c = 0; c < position.clientIndexOnRow; ++c)
            x += widths[c];
        const QRect rect(int(x), int(m_rowTops[size_t(row)] - verticalScrollBar()->value()),
            int(widths[position.clientIndexOnRow]), int(m_entryHeight));
        return rect.intersects(viewport()->rect()) ? rect : QRect();
    }
    return {};
}

// --- Events ----------------------------------------------------------------------------------------

std::pair<qint64, qint64> LWTiledOutlineView::rowAndColumnAt(const QPoint& point) const
{
    const qint64 rows = m_model.numberOfVisibleRows();
    // Converts to content coordinates: a point at y = 10 with the scroll bar at 100 lies at 110 in
    // the row table.
    const qint64 y = point.y() + verticalScrollBar()->value();
    qint64 row = -1;
    if (y >= 0 && y < m_rowTops[size_t(rows)])
        row = std::upper_bound(m_rowTops.begin(), m_rowTops.begin() + rows, y) - m_rowTops.begin() - 1;
    qint64 column = -1;
    qint64 x = 0;
    const QList<qint64> widths = columnWidths();
    for (qint64 c = 0; c < widths.size(); ++c) {
        if (point.x() >= x && point.x() < x + widths[c]) {
            column = c;
            break;
        }
        x += widths[c];
    }
    return { row, column };
}

void LWTiledOutlineView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const auto [row, column] = rowAndColumnAt(event->position().toPoint());
    const bool onHeader = m_model.mouseDown(row, column, LWTiledGridModel::clickModeForModifiers(event->modifiers()));
    notifyDelegateOfGroupSelectionChanges();
    if (onHeader)
        toggleGroup(m_model.rowAt(row).groupIndex, relevantModifiers(event->modifiers()) == Qt::ControlModifier);
    // Emitted for every left press, header clicks and unchanged selections included, so receivers
    // must cope with repeats.
    selectionDidChange();
}

void LWTiledOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a click of its own (a header folds back).
    mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Looked up again after the press has been handled, because a header click there may have
    // changed the rows. A header or unfilled position has no entry, so the delegate is not told.
    const auto [row, column] = rowAndColumnAt(event->position().toPoint());
    if (const std::shared_ptr<LWStudyCard> entry = m_model.itemAtRow(row, column); entry && m_selectionDelegate)
        m_selectionDelegate->outlineViewDidDoubleClickOnEntry(this, entry);
}

void LWTiledOutlineView::keyPressEvent(QKeyEvent* event)
{
    using Move = LWTiledGridModel::Move;
    static constexpr std::pair<int, Move> kMoves[]
        = { { Qt::Key_Left, Move::Left }, { Qt::Key_Right, Move::Right }, { Qt::Key_Up, Move::Up },
              { Qt::Key_Down, Move::Down }, { Qt::Key_Home, Move::Home }, { Qt::Key_End, Move::End } };
    std::optional<Move> move;
    for (const auto& [key, m] : kMoves) {
        if (event->key() == key)
            move = m;
    }
    if (move) {
        if (m_model.moveCurrent(*move, event->modifiers())) {
            scrollToCurrentTile();
            notifyDelegateOfGroupSelectionChanges();
            selectionDidChange();
        }
        // Accepted even when the tile could not move, so that an arrow at the edge of the grid
        // does not fall through to the base class and scroll the view.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && relevantModifiers(event->modifiers()) == Qt::ControlModifier) {
        if (m_model.toggleCurrent()) {
            notifyDelegateOfGroupSelectionChanges();
            selectionDidChange();
        }
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_model.selectAll();
        notifyDelegateOfGroupSelectionChanges();
        selectionDidChange();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit returnPressed();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LWTiledOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    const auto [row, column] = rowAndColumnAt(event->pos());
    const std::shared_ptr<LWStudyCard> entry = m_model.itemAtRow(row, column);
    if (entry) {
        const LWTiledGridModel::Row r = m_model.rowAt(row);
        // A tile that is already selected keeps the whole selection, so the menu can apply to
        // several tiles; another tile becomes the only selected one. Elsewhere the selection stays
        // and the menu is still requested.
        if (!m_model.isSelected({ r.groupIndex, r.rowIndexInsideGroup, column })) {
            m_model.mouseDown(row, column, LWTiledGridModel::ClickMode::Plain);
            notifyDelegateOfGroupSelectionChanges();
            selectionDidChange();
        }
    }
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

void LWTiledOutlineView::scrollToCurrentTile()
{
    const std::optional<LWTiledGridModel::Selection> current = m_model.currentTile();
    if (!current)
        return;
    for (qint64 row = 0; row < m_model.numberOfVisibleRows(); ++row) {
        const LWTiledGridModel::Row r = m_model.rowAt(row);
        if (r.groupIndex != current->groupIndex || r.rowIndexInsideGroup != current->rowIndexInsideGroup)
            continue;
        // Scrolls only as far as needed. In a viewport 320 high scrolled to 0, a 32-high tile at
        // 320 ends at 352, so the bar moves to 32. A current tile inside a folded group matches no
        // row and scrolls nothing.
        const qint64 y = m_rowTops[size_t(row)];
        QScrollBar* bar = verticalScrollBar();
        if (y < bar->value())
            bar->setValue(int(y));
        else if (y + m_entryHeight > bar->value() + viewport()->height())
            bar->setValue(int(y + m_entryHeight - viewport()->height()));
        return;
    }
}

void LWTiledOutlineView::notifyDelegateOfGroupSelectionChanges()
{
    if (!m_selectionDelegate)
        return;
    // Covers groups whose count did not change as well, since no earlier counts are kept to
    // compare with. The delegate must accept a null view for headers out of view.
    for (qint64 g = 0; g < m_model.groups().size(); ++g) {
        m_selectionDelegate->outlineViewSelectionDidChangeInGroupWithView(
            this, existingGroupView(g), m_model.numberOfSelectedEntriesInGroup(g));
    }
}

void LWTiledOutlineView::selectionDidChange()
{
    viewport()->update();
    emit selectionChanged();
}
