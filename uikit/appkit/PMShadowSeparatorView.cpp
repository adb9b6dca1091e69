/*
 * Draws the separator afresh in each paint event from the palette, the widget's size and the flip
 * state, with no cached picture. The shadow rows are painted first and the line is blended over
 * the outermost of them, so both share the edge row.
 */
#include "PMShadowSeparatorView.h"

#include <QLinearGradient>
#include <QPainter>

PMShadowSeparatorView::PMShadowSeparatorView(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events go to whatever lies beneath, so the shadow does not block clicks there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PMShadowSeparatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor dark = palette().color(QPalette::Shadow);
    const int w = width();
    const int lineY = m_isFlipped ? height() - 1 : 0;

    // The shadow of an oval lying just outside the edge: fading bands into the view.
    for (int i = 0; i < kShadowBlurRadius && i < height(); ++i) {
        QColor band = dark;
        // Strength falls with the square of the distance: the row at the edge gets 0.18 × (8/9)²,
        // about 0.14, and the eighth 0.18 × (1/9)², about 0.002, so the shadow ends without a
        // visible step.
        const double strength = 1.0 - double(i + 1) / (kShadowBlurRadius + 1);
        band.setAlphaF(float(0.18 * strength * strength));
        const int y = m_isFlipped ? height() - 1 - i : i;
        QLinearGradient across(0, 0, w, 0);
        across.setColorAt(0.0, Qt::transparent);
        across.setColorAt(0.15, band);
        across.setColorAt(0.85, band);
        across.setColorAt(1.0, Qt::transparent);
        painter.fillRect(QRect(0, y, w, 1), across);
    }

    QColor line = dark;
    line.setAlphaF(0.3f);
    QLinearGradient gradient(0, 0, w, 0);
    gradient.setColorAt(0.0, Qt::transparent);
    gradient.setColorAt(0.05, Qt::transparent);
    gradient.setColorAt(0.5, line);
    gradient.setColorAt(0.95, Qt::transparent);
    gradient.setColorAt(1.0, Qt::transparent);
    painter.fillRect(QRect(0, lineY, w, 1), gradient);
}
