/*
 * Lays out one widget per content value in a centred grid and keeps a single selection over them.
 * New content either drops the removed items or rebuilds them all, and both ways end in the layout
 * pass, which takes its numbers from the pure layoutFor. Clicks, arrow keys and an item's own
 * property change all lead to setSelectionIndex, which marks the items and then emits the signal.
 * Two flags stop the view from reacting to its own changes, one around its resize and one around
 * its marking of items.
 */
#include "LWCenteringCollectionView.h"

#include "PMWindowAdditions.h"

#include <QDynamicPropertyChangeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <cmath>

// Five items of 100 by 50 in a width of 350 with a horizontal margin of 20 leave 310, so 3 columns
// and 2 rows, a grid of 300 by 100. In a scroll area of 350 by 400 with a vertical margin of 10
// the view stays 350 by 400 and the grid starts at (25, 150). Item 4 lands at (100, 50) inside the
// grid.
std::optional<LWCenteringCollectionView::GridLayout> LWCenteringCollectionView::layoutFor(qint64 itemCount,
    const QSizeF& itemSize, double viewWidth, const QSizeF& scrollContentSize, double horizontalMargin,
    double verticalMargin)
{
    if (itemCount <= 0)
        return std::nullopt;
    GridLayout layout;
    const double available = viewWidth - 2 * horizontalMargin;
    const double w = itemSize.width();
    const double h = itemSize.height();
    // Columns: as many as fit, no more than there are items, at least one.
    double columns;
    // A zero width must not divide; with space available it yields one column more than there are
    // items, which the next step cuts to a single row.
    if (w > 0)
        columns = std::floor(available / w);
    else
        columns = available > 0 ? double(itemCount) + 1 : 1;
    // The comparison is made in double before the cast, so a very small item width cannot overflow
    // qint64. A negative available width ends as one column.
    layout.itemsPerRow = columns > double(itemCount) ? itemCount : std::max<qint64>(1, qint64(columns));
    layout.numberOfRows = (itemCount + layout.itemsPerRow - 1) / layout.itemsPerRow;
    layout.gridSize = QSizeF(double(layout.itemsPerRow) * w, double(layout.numberOfRows) * h);
    const double neededHeight = layout.gridSize.height() + 2 * verticalMargin;
    layout.viewSize = QSizeF(std::max(scrollContentSize.width(), layout.gridSize.width()),
        scrollContentSize.height() > neededHeight ? scrollContentSize.height() : neededHeight);
    // A grid wider than the view starts at 0 rather than at a negative x, so its left columns stay
    // reachable.
    layout.gridOrigin = QPointF(std::max(0.0, std::round((viewWidth - layout.gridSize.width()) * 0.5)),
        std::max(verticalMargin, std::round((layout.viewSize.height() - layout.gridSize.height()) * 0.5)));
    for (qint64 i = 0; i < itemCount; ++i)
        layout.itemOrigins << QPointF(double(i % layout.itemsPerRow) * w, double(i / layout.itemsPerRow) * h);
    return layout;
}

std::optional<QList<qsizetype>> LWCenteringCollectionView::removalOnly(const QVariantList& oldContent, const QVariantList& newContent)
{
    QList<qsizetype> removed;
    for (qsizetype i = 0; i < oldContent.size(); ++i)
        if (!newContent.contains(oldContent[i]))
            removed << i;
    // From A, B, C, D to A, D the positions 1 and 2 are gone and 4 - 2 matches the new size. From
    // A, B to A, C one is gone but 2 - 1 is not 2, so something was added. Equal content removes
    // nothing and also gives nothing, which makes setContent rebuild. The positions come out in
    // ascending order, and setContent relies on that.
    if (removed.isEmpty() || oldContent.size() - removed.size() != newContent.size())
        return std::nullopt;
    return removed;
}

std::optional<qint64> LWCenteringCollectionView::moveTarget(
    Direction direction, std::optional<qint64> selection, qint64 itemsPerRow, qint64 itemCount)
{
    if (itemCount <= 0)
        return std::nullopt;
    if (!selection)
        return 0;
    const qint64 i = *selection;
    qint64 target = i;
    switch (direction) {
    case Direction::Up:
        target = i - itemsPerRow;
        break;
    case Direction::Down:
        target = i + itemsPerRow;
        break;
    case Direction::Left:
        target = i - 1;
        break;
    case Direction::Right:
        target = i + 1;
        break;
    }
    // With 3 per row and 5 items, down from 1 gives 4, but down from 2 gives 5 and is dropped.
    // Left from 3 gives 2, the end of the row above. The target equals i when no layout has set
    // the row length yet and it is still 0.
    if (target < 0 || target == i || target >= itemCount)
        return std::nullopt;
    return target;
}

LWCenteringCollectionView::LWCenteringCollectionView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void LWCenteringCollectionView::setContent(const QVariantList& content)
{
    // Items go from the back, so the positions still to be removed stay valid.
    if (const std::optional<QList<qsizetype>> removed = removalOnly(m_content, content)) {
        for (auto it = removed->crbegin(); it != removed->crend(); ++it)
            delete m_items.takeAt(*it);
        m_content = content;
        _layoutViewItemsAnimated(true);
        return;
    }
    m_content = content;
    rebuildItems();
    _layoutViewItemsAnimated(false);
}

void LWCenteringCollectionView::rebuildItems()
{
    // The container owns the items and deletes them with itself, so the list only has to forget
    // its pointers.
    delete m_centeredItemsView;
    m_items.clear();
    m_centeredItemsView = new QWidget(this);
    m_centeredItemsView->setGeometry(rect());
    // Clicks pass through the container and its items to this view, whose mousePressEvent finds
    // the item by position.
    m_centeredItemsView->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (const QVariant& value : std::as_const(m_content)) {
        QWidget* item = m_itemFactory ? m_itemFactory(value) : new QWidget;
        item->setParent(m_centeredItemsView);
        // Set before the filter is installed. The other way round, eventFilter would take this for
        // an item selecting itself, fail to find it in the list and clear the selection.
        item->setProperty("selected", false);
        item->installEventFilter(this);
        item->move(0, 0);
        // setParent hides a widget, so each item has to be shown again.
        item->show();
        m_items << item;
    }
    m_centeredItemsView->show();
}

void LWCenteringCollectionView::_layoutViewItemsAnimated(bool animated)
{
    // The last item's size stands for all of them, so the factory must make items of equal size.
    const QSizeF itemSize = m_items.isEmpty() ? QSizeF() : QSizeF(m_items.last()->size());
    QSizeF scrollContent;
    // The nearest scroll area sets the space to fill. Without one the size stays at Qt's invalid
    // -1 by -1, and the grid alone decides the view's size.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            scrollContent = area->viewport()->size();
            break;
        }
    const std::optional<GridLayout> layout
        = layoutFor(m_content.size(), itemSize, width(), scrollContent, m_horizontalMargin, m_verticalMargin);
    if (!layout || !m_centeredItemsView)
        return;
    m_itemsPerRow = layout->itemsPerRow;
    m_numberOfRows = layout->numberOfRows;
    // resize can call resizeEvent at once, which would start another layout inside this one.
    m_ignoreFrameChanges = true;
    resize(layout->viewSize.toSize());
    m_ignoreFrameChanges = false;
    m_centeredItemsView->setGeometry(QRectF(layout->gridOrigin, layout->gridSize).toRect());
    for (qsizetype i = 0; i < m_items.size() && i < layout->itemOrigins.size(); ++i) {
        const QPoint target = layout->itemOrigins[i].toPoint();
        if (animated && m_items[i]->pos() != target) {
            // No start value is given, so the item glides from where it is. As a child of the
            // item, the animation goes away with it.
            auto* move = new QPropertyAnimation(m_items[i], "pos", m_items[i]);
            move->setDuration(250);
            move->setEasingCurve(QEasingCurve::InOutQuad);
            move->setEndValue(target);
            move->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            m_items[i]->move(target);
        }
    }
}

// The index is not checked against the items: one beyond the end is stored and emitted, but marks
// none. The signal comes last, when the items already show the new state.
void LWCenteringCollectionView::setSelectionIndex(std::optional<qint64> index)
{
    if (index && *index == kNotFound)
        index.reset();
    m_selection = index;
    // Each setProperty that changes a value comes back through eventFilter, which would call this
    // method again in the middle of the loop.
    m_ignoreSelectionUpdates = true;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setProperty("selected", m_selection == qint64(i));
    m_ignoreSelectionUpdates = false;
    emit selectionChanged(m_selection);
}

void LWCenteringCollectionView::setHorizontalMargin(double margin)
{
    m_horizontalMargin = margin;
    _layoutViewItemsAnimated(false);
}

void LWCenteringCollectionView::setVerticalMargin(double margin)
{
    m_verticalMargin = margin;
    _layoutViewItemsAnimated(false);
}

QWidget* LWCenteringCollectionView::itemAtIndex(qint64 index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QWidget* LWCenteringCollectionView::itemAtPoint(const QPoint& point) const
{
    if (!m_centeredItemsView)
        return nullptr;
    // Item geometry is relative to the container, so the point has to be moved into its
    // coordinates first.
    const QPoint inner = m_centeredItemsView->mapFrom(this, point);
    for (QWidget* item : m_items)
        if (item->geometry().contains(inner))
            return item;
    return nullptr;
}

bool LWCenteringCollectionView::eventFilter(QObject* watched, QEvent* event)
{
    // An item that changes its own "selected" becomes the only selected item, whatever the value.
    if (event->type() == QEvent::DynamicPropertyChange && !m_ignoreSelectionUpdates
        && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "selected") {
        const qsizetype index = m_items.indexOf(static_cast<QWidget*>(watched));
        setSelectionIndex(index >= 0 ? std::optional<qint64>(index) : std::nullopt);
    }
    return QWidget::eventFilter(watched, event);
}

void LWCenteringCollectionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_ignoreFrameChanges)
        _layoutViewItemsAnimated(true);
}

void LWCenteringCollectionView::mousePressEvent(QMouseEvent* event)
{
    QWidget* item = itemAtPoint(event->position().toPoint());
    setSelectionIndex(item ? std::optional<qint64>(m_items.indexOf(item)) : std::nullopt);
    setFocus(Qt::MouseFocusReason);
    // The base class ignores the press, so it travels on to the parent widget.
    QWidget::mousePressEvent(event);
}

void LWCenteringCollectionView::moveSelection(Direction direction)
{
    const std::optional<qint64> target = moveTarget(direction, m_selection, m_itemsPerRow, m_content.size());
    if (!target)
        return;
    const bool hadSelection = m_selection.has_value();
    setSelectionIndex(target);
    // An arrow that makes the first selection does not scroll; only a move from one item to
    // another brings its target into view.
    if (!hadSelection)
        return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(m_items[*target]);
            break;
        }
}

void LWCenteringCollectionView::keyPressEvent(QKeyEvent* event)
{
    // An arrow key is used up even when its move is dropped, so the surrounding scroll area does
    // not scroll by it.
    switch (event->key()) {
    case Qt::Key_Up:
        moveSelection(Direction::Up);
        return;
    case Qt::Key_Down:
        moveSelection(Direction::Down);
        return;
    case Qt::Key_Left:
        moveSelection(Direction::Left);
        return;
    case Qt::Key_Right:
        moveSelection(Direction::Right);
        return;
    case Qt::Key_Escape:
        if (pmIsFullScreen(window()))
            window()->showNormal();
        else
            setSelectionIndex(std::nullopt);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
