/*
 * Draws a row of dots whose geometry comes from a static function that needs no widget. The
 * setters store a value and schedule a repaint; painting then recomputes the rectangles from the
 * current size.
 */
#include "LWDotsProgressView.h"

#include <QPainter>
#include <cmath>

LWDotsProgressView::LWDotsProgressView(QWidget* parent)
    : QWidget(parent)
{
}

void LWDotsProgressView::setNumberOfDots(qint64 count)
{
    m_numberOfDots = count;
    update();
}

void LWDotsProgressView::setSelectedDotIndex(qint64 index)
{
    m_selectedDotIndex = index;
    update();
}

QList<QRectF> LWDotsProgressView::dotRectsForSize(const QSizeF& size, qint64 numberOfDots, qint64 selectedDotIndex)
{
    QList<QRectF> rects;
    // Also keeps the division below from dividing by zero.
    if (numberOfDots <= 0)
        return rects;
    // For width 100 and 3 dots, slot is 33 and half 16.5: plain discs start at x 14, 47 and 80,
    // while a selected first dot starts at 13.
    const double slot = std::floor(size.width() / double(numberOfDots));
    const double half = double(qint64(slot)) * 0.5;
    for (qint64 i = 0; i < numberOfDots; ++i) {
        const double side = i == selectedDotIndex ? kSelectedDotSize : kDotSize;
        const double x = std::round(double(i) * slot + half - side / 2);
        // At height 20 a disc gives 7.5, rounded to 8, hence a top edge of 20 - 8 - 5 = 7;
        // rounding in y-down coordinates would give 8.
        const double yUp = std::round(size.height() * 0.5 - side / 2);
        // The layout is defined with y growing upwards; the rounding happens there, then we flip.
        rects.append(QRectF(x, size.height() - yUp - side, side, side));
    }
    return rects;
}

void LWDotsProgressView::paintEvent(QPaintEvent*)
{
    const QList<QRectF> rects = dotRectsForSize(size(), m_numberOfDots, m_selectedDotIndex);
    if (rects.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (i == m_selectedDotIndex) {
            // A ring: the outline of the oval, stroked one pixel wide.
            painter.setPen(QPen(Qt::red, 1));
            // The painter keeps its state between dots, so both branches set pen and brush.
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::red);
        }
        painter.drawEllipse(rects.at(i));
    }
}
