/*
 * Paints an outline row in layers: first the background without text, then a dot for study cards,
 * then one elided line of text. The card behind the index decides the font and the dot, while the
 * text comes from the item's style option. Painter changes after the background lie between save
 * and restore, so they do not leak into the next row.
 */
#include "LWTableOfContentsCellDelegate.h"

#include "LWConfidenceLevelToColorTransformer.h"
#include "LWDeckTreeModel.h"
#include "LWSourceListRows.h"
#include "LWStudyCard.h"
#include "LWTOCOutlineView.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Both values are in the painter's logical pixels; the padding serves the row's edges as well as
// the gap between dot and text.
constexpr int kDotDiameter = 10;
constexpr int kPadding = 6;

} // namespace

LWTableOfContentsCellDelegate::LWTableOfContentsCellDelegate(LWDeckTreeModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

LWTableOfContentsCellDelegate::~LWTableOfContentsCellDelegate() = default;

std::optional<QColor> LWTableOfContentsCellDelegate::colorForConfidenceLevel(double level)
{
    return LWConfidenceLevelToColorTransformer().transformedValue(level);
}

void LWTableOfContentsCellDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const std::shared_ptr<LWCard> card = m_model->cardForIndex(index);
    const QString text = cell.text;
    // The text is kept aside and cleared so that the style draws only the background; otherwise it
    // would appear twice.
    cell.text.clear();
    // The outline's own selection (blue while it has the focus, grey-blue otherwise); other rows'
    // backgrounds as the style draws them.
    if (!LWSourceListTableRowView::drawSelection(painter, cell)) {
        QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    }

    painter->save();
    QRect textRect = cell.rect.adjusted(kPadding, 0, -kPadding, 0);
    const bool selected = cell.state & QStyle::State_Selected;
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    QFont font = cell.font;
    if (card && card->isTopicCard()) {
        font.setBold(true);
    } else if (card && card->isStudyCard()) {
        // The + 1 makes up for integer rounding of the centre: in a row from y 0 to 19 the centre
        // is 9, so the dot starts at 9 - 5 + 1 = 5 and ends at 14, with 5 pixels free on either
        // side.
        const QRect dot(textRect.left(), cell.rect.center().y() - kDotDiameter / 2 + 1, kDotDiameter, kDotDiameter);
        const std::optional<QColor> color
            = colorForConfidenceLevel(static_cast<const LWStudyCard&>(*card).averageConfidenceLevel());
        painter->setRenderHint(QPainter::Antialiasing);
        if (color) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(*color);
        } else {
            painter->setPen(QPen(QColor(160, 160, 160), 1));
            painter->setBrush(Qt::NoBrush);
        }
        painter->drawEllipse(dot);
        // The dot changed the pen, to none or to grey, so the text colour has to be set again.
        painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        textRect.setLeft(dot.right() + kPadding);
    }
    painter->setFont(font);
    // A row shows one line: laying out a card's whole text to elide it would cost time with its length
    // on every repaint. Far more characters than the row can show are kept, so the elided line is the
    // same.
    const qsizetype shownAtMost = qsizetype(std::max(textRect.width(), 0)) * 4 + 64;
    const QString line = QStringView(text).left(shownAtMost).toString().simplified();
    // Measured with the font that is drawn, since bold titles run wider. A shortened text gets its
    // ellipsis here, so the cut stays visible even if the remaining line fits.
    const QString shown = QFontMetrics(font).elidedText(
        text.size() > shownAtMost ? line + QChar(0x2026) : line, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    painter->restore();
}

QSize LWTableOfContentsCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The fixed height spares the row from depending on its text; only the width comes from the
    // base class.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), LWTOCOutlineView::kRowHeight);
}
