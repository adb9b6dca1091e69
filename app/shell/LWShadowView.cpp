#include "LWShadowView.h"

#include <QPainterPath>
#include <cmath>

LWShadowView::LWShadowView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The shadow is decoration: clicks on it reach the window (which drags itself).
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF LWShadowView::outlineRectForSize(const QSizeF& size)
{
    // Inset by the margin, then one point lower on a y-up surface: the top edge moves down by one.
    return QRectF(
        kShadowMargin, kShadowMargin + 1, size.width() - 2 * kShadowMargin, size.height() - 2 * kShadowMargin - 1);
}

void LWShadowView::drawShadow(QPainter& painter, const QSizeF& size, const QColor& frameColor)
{
    painter.save();
    const QRectF bounds(QPointF(0, 0), size);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(bounds, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const QRectF outline = outlineRectForSize(size);
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(bounds);
    outside.addRoundedRect(outline, kCornerRadius, kCornerRadius);
    painter.setClipPath(outside);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    // QPainter has no blurred shadow: rings of falling opacity around the outline stand in for a
    // Gaussian blur of radius 10.
    for (int ring = 0; ring < kShadowMargin; ++ring) {
        const double distance = ring + 0.5;
        const double alpha = 0.22 * std::exp(-(distance * distance) / (2.0 * 4.0 * 4.0));
        QColor black(Qt::black);
        black.setAlphaF(float(alpha));
        painter.setPen(QPen(black, 1));
        const QRectF ringRect = outline.adjusted(-distance, -distance, distance, distance);
        painter.drawRoundedRect(ringRect, kCornerRadius + distance, kCornerRadius + distance);
    }
    painter.setPen(QPen(frameColor, 1));
    painter.drawRoundedRect(outline, kCornerRadius, kCornerRadius);
    painter.restore();
}

void LWShadowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawShadow(painter, size(), palette().color(QPalette::Mid));
}
