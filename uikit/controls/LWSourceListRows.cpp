/*
 * Draws source list selections, selectable cells and a scroll bar with a coloured groove. The
 * delegate first tries drawSelection; if that painted the row, only the label is added on top,
 * otherwise the base delegate does everything. The cell derives its background style and label
 * colours from its selected flag, and painting then looks at the style alone.
 */
#include "LWSourceListRows.h"

#include "LWControlColors.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionSlider>

LWSourceListTableRowView::LWSourceListTableRowView(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

LWSourceListTableRowView::Colors LWSourceListTableRowView::colors(bool emphasized, const QPalette& palette)
{
    if (lwIsDarkPalette(palette)) {
        const QColor highlight = palette.color(emphasized ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
        // The shades fill Colors by position, here and in the returns below, so reordering its
        // fields would swap colours without an error.
        return { highlight.lighter(115), highlight.lighter(125), highlight.darker(120), highlight.lighter(110),
            highlight.darker(110) };
    }
    if (emphasized)
        return { lwHexColor(QStringLiteral("5ba4df")), lwHexColor(QStringLiteral("70b9ea")),
            lwHexColor(QStringLiteral("317ac2")), lwHexColor(QStringLiteral("69b0e5")), lwHexColor(QStringLiteral("3486d2")) };
    return { lwHexColor(QStringLiteral("bbc5d7")), lwHexColor(QStringLiteral("c3cce0")), lwHexColor(QStringLiteral("93a0ba")),
        lwHexColor(QStringLiteral("bdc7dd")), lwHexColor(QStringLiteral("9caac6")) };
}

QList<LWSourceListTableRowView::Fill> LWSourceListTableRowView::selectionFills(
    const QSize& row, bool emphasized, const QPalette& palette)
{
    const Colors c = colors(emphasized, palette);
    const int w = row.width();
    const int h = row.height();
    // Example: in a row 20 high the gradient covers y 2 to 18, the bottom line is y 19 and the two
    // top lines are 0 and 1, so the fills cover the row without overlapping. An empty second
    // colour marks a plain fill.
    return { { QRect(0, 2, w, h - 3), c.gradientTop, c.gradientBottom }, { QRect(0, h - 1, w, 1), c.bottom, {} },
        { QRect(0, 0, w, 1), c.top, {} }, { QRect(0, 1, w, 1), c.topLight, {} } };
}

bool LWSourceListTableRowView::drawSelection(QPainter* painter, const QStyleOptionViewItem& option)
{
    // False tells the caller that nothing was painted and the usual drawing is still needed.
    if (!(option.state & QStyle::State_Selected))
        return false;
    // The view's own focus counts as well as the item's, so with several rows selected all of them
    // look emphasized, not just the current one. The window must be active too.
    const bool emphasized = (option.state & QStyle::State_HasFocus || (option.widget && option.widget->hasFocus()))
        && (option.state & QStyle::State_Active);
    painter->save();
    // The whole row, from the view's left edge, as the platform's row views are.
    const int left = option.widget ? 0 : option.rect.left();
    // QRect::right() is the last pixel inside, hence the + 1: an item from 20 to 199 gives a row
    // of width 200 starting at 0.
    const QRect row(left, option.rect.top(), option.rect.right() - left + 1, option.rect.height());
    // The fills are in the row's own coordinates; restore undoes this shift for the next item.
    painter->translate(row.topLeft());
    for (const Fill& fill : selectionFills(row.size(), emphasized, option.palette)) {
        if (fill.gradientTo.isValid()) {
            // bottom() is the last line inside the fill, so + 1 makes the gradient end at its
            // lower edge.
            QLinearGradient gradient(0, fill.rect.top(), 0, fill.rect.bottom() + 1);
            gradient.setColorAt(0, fill.color);
            gradient.setColorAt(1, fill.gradientTo);
            painter->fillRect(fill.rect, gradient);
        } else {
            painter->fillRect(fill.rect, fill.color);
        }
    }
    painter->restore();
    return true;
}

void LWSourceListTableRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (!drawSelection(painter, item)) {
        // The base gets the untouched option because it fills in the item's data itself.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The label in white over the selection: the base paints text only.
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // A background given by the model would otherwise be painted over the selection.
    item.backgroundBrush = Qt::NoBrush;
    item.palette.setColor(QPalette::Text, Qt::white);
    item.palette.setColor(QPalette::WindowText, Qt::white);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}

LWSelectableTableCellView::LWSelectableTableCellView(QWidget* parent)
    : QWidget(parent)
{
}

void LWSelectableTableCellView::setIsSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    // The argument has no effect: the setter works the style out from the flag, which is why the
    // flag is stored first.
    setBackgroundStyle(BackgroundStyle::Light);
}

void LWSelectableTableCellView::setBackgroundStyle(BackgroundStyle)
{
    m_backgroundStyle = m_isSelected ? BackgroundStyle::Dark : BackgroundStyle::Light;
    for (QLabel* field : m_textFields)
        if (field)
            field->setForegroundRole(m_isSelected ? QPalette::HighlightedText : QPalette::WindowText);
    update();
}

void LWSelectableTableCellView::setTextFields(const QList<QLabel*>& fields)
{
    m_textFields = fields;
    // Styles the new labels at once, so those set on a selected cell do not wait for the next
    // change.
    setBackgroundStyle(m_backgroundStyle);
}

void LWSelectableTableCellView::drawSelectionBackground(QPainter& painter, const QRect& dirty, const QColor& selection) const
{
    if (m_backgroundStyle == BackgroundStyle::Dark)
        painter.fillRect(dirty, selection);
}

void LWSelectableTableCellView::paintEvent(QPaintEvent* event)
{
    // An unselected cell paints nothing, leaving what lies behind it visible.
    if (m_backgroundStyle != BackgroundStyle::Dark)
        return;
    QPainter painter(this);
    drawSelectionBackground(painter, event->rect(), palette().color(QPalette::Highlight));
}

LWOverlayScroller::LWOverlayScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

QColor LWOverlayScroller::slotColor() const
{
    return lwControlColor(palette(), QStringLiteral("e7eaf1"), QPalette::Base);
}

void LWOverlayScroller::paintEvent(QPaintEvent* event)
{
    {
        // This painter lives in its own block so that it has ended before the next one opens; a
        // widget can have only one active painter at a time.
        QPainter painter(this);
        painter.fillRect(rect(), slotColor());
    }
    // The handle (and arrows) as the style draws them, without its own groove.
    QPainter painter(this);
    QStyleOptionSlider option;
    // This fills in the range, position and default parts, so it must come before subControls is
    // narrowed below.
    initStyleOption(&option);
    option.subControls = QStyle::SC_ScrollBarSlider | QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    Q_UNUSED(event);
}
