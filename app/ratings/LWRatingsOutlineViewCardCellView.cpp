/*
 * Paints a single tile from the values its client has set, in layers: selection background, tint,
 * marker strip, then title and detail. The order matters, since each layer covers the one before.
 * prepareForReuse must run between tiles, or values of the last card carry over.
 */
#include "LWRatingsOutlineViewCardCellView.h"

#include "LWProgressViews.h"

#include <QFontMetrics>
#include <QPainter>

LWRatingsOutlineViewCardCellView::LWRatingsOutlineViewCardCellView(QWidget* parent)
    : LWSelectableTableCellView(parent)
{
}

void LWRatingsOutlineViewCardCellView::prepareForReuse()
{
    setIsSelected(false);
    m_showMarker = false;
    m_markerColor.reset();
    m_objectValue.reset();
    title.clear();
    detail.clear();
}

QRect LWRatingsOutlineViewCardCellView::markerRect(const QRect& bounds)
{
    // Bounds at x 0 and 260 wide give a strip covering x 257 to 259.
    return QRect(bounds.x() + bounds.width() - 3, bounds.y(), 3, bounds.height());
}

void LWRatingsOutlineViewCardCellView::drawRect(
    QPainter& painter, const QRect& bounds, const QRect& dirty, const QPalette& palette) const
{
    const QRect d = dirty.intersected(bounds);
    if (d.isEmpty())
        return;
    // Taken from the active colour group, so the selection keeps its colour while the window is
    // inactive.
    const QColor selection = palette.color(QPalette::Active, QPalette::Highlight);
    const QRect marker = markerRect(bounds);
    painter.save();
    painter.setClipRect(d);
    drawSelectionBackground(painter, d, selection);
    if (m_markerColor) {
        // No tint on a dark background: it would discolour the selection fill already painted
        // there.
        if (backgroundStyle() != BackgroundStyle::Dark) {
            QColor tint = *m_markerColor;
            tint.setAlphaF(0.1f);
            painter.fillRect(d, tint);
        }
        if (d.intersects(marker))
            painter.fillRect(marker, isSelected() ? lwBlendedColor(*m_markerColor, selection, 0.3) : *m_markerColor);
    } else if (m_showMarker && d.intersects(marker)) {
        const QColor grey(0xAA, 0xAA, 0xAA);
        painter.fillRect(marker, isSelected() ? lwBlendedColor(grey, selection, 0.3) : grey);
    }

    // A 260 x 70 tile at the origin leaves text 242 x 58 at (8, 6); the 10 pixels at the right
    // keep it clear of the strip.
    const QRect text = bounds.adjusted(8, 6, -10, -6);
    const QColor textColor = palette.color(isSelected() ? QPalette::HighlightedText : QPalette::Text);
    QFont font = painter.font();
    const QFontMetrics metrics(font);
    painter.setPen(textColor);
    painter.drawText(QRect(text.x(), text.y(), text.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(title, Qt::ElideRight, text.width()));
    if (!detail.isEmpty()) {
        QFont small = font;
        // A font sized in pixels reports a point size of -1, which cannot be scaled, hence the
        // fixed 9.
        small.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.85 : 9);
        painter.setFont(small);
        const QFontMetrics smallMetrics(small);
        QColor detailColor = textColor;
        detailColor.setAlphaF(0.7f);
        painter.setPen(detailColor);
        // The detail may hold line breaks (a flipped card's note): it keeps to one line.
        const QString line = QString(detail).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
        painter.drawText(QRect(text.x(), text.y() + metrics.height() + 2, text.width(), smallMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(line, Qt::ElideRight, text.width()));
    }
    painter.restore();
}
