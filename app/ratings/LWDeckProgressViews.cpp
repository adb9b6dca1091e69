/*
 * Draws a deck's standing as a two-slice ring with an optional label, and a plain disc in one
 * colour. Setters only store their value and call update(), so several changes before the next
 * paint event cost one repaint. Painting derives the geometry from the current widget size, and
 * static helpers turn the stored numbers into angles, label text and font. The ring depends on
 * paint order: base disc, slices, centre disc, then label.
 */
#include "LWDeckProgressViews.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

struct Circle {
    QPointF centre;
    double radius;
};

// Rounds the centre to whole pixels, halves away from zero: a 100 x 41 view gives the centre (50,
// 21) and radius 21. Nothing is cached, so a resize needs no extra handling.
Circle circleFor(const QWidget& view)
{
    const double x = double(std::lround(view.width() / 2.0));
    const double y = double(std::lround(view.height() / 2.0));
    return { { x, y }, std::min(x, y) };
}

QRectF square(const QPointF& centre, double radius)
{
    return { centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius };
}

// The slice from `from` to `to` degrees (counter-clockwise from three o'clock) around the centre.
void fillSlice(QPainter& painter, const Circle& circle, double from, double to, const QColor& color)
{
    if (to == from)
        return;
    // Starting at the centre makes arcTo add the first straight edge; closing the subpath adds the
    // second.
    QPainterPath path(circle.centre);
    path.arcTo(square(circle.centre, circle.radius), from, to - from);
    path.closeSubpath();
    painter.fillPath(path, color);
}

} // namespace

void LWCircularDeckStatusView::setProgress(const QSizeF& progress)
{
    m_progress = progress;
    update();
}

void LWCircularDeckStatusView::setOverallPercentage(double percentage)
{
    m_overallPercentage = percentage;
    update();
}

std::optional<QString> LWCircularDeckStatusView::labelText(double overallPercentage)
{
    // The negated test also turns NaN away. A small positive value still gets a label: 0.4 gives
    // "0%".
    if (!(overallPercentage > 0))
        return std::nullopt;
    return QStringLiteral("%1%").arg(std::lround(overallPercentage));
}

// For radius 50 the first size is 30 pixels and the room 45; a label measured 60 wide is scaled to
// int(30 * 45 / 60) = 22. Both sizes are kept at 1 or more because a pixel size must be positive.
QFont LWCircularDeckStatusView::labelFont(QFont font, const QString& label, double radius)
{
    // 0.6 of the radius high, and never wider than the grey middle (whose diameter is the radius), so
    // that "100%" stays off the coloured ring.
    int pixels = std::max(1, int(0.6 * radius));
    font.setPixelSize(pixels);
    const double room = 0.9 * radius;
    const int width = QFontMetrics(font).horizontalAdvance(label);
    if (width > room) {
        pixels = std::max(1, int(pixels * room / width));
        font.setPixelSize(pixels);
    }
    return font;
}

// Shares of 25 and 50 give a green end of 90 + 90 = 180 and a red end of 180 + 180 = 360. Red
// starts from the rounded green end, so the slices meet without a gap.
LWCircularDeckStatusView::Angles LWCircularDeckStatusView::anglesFor(const QSizeF& progress)
{
    const double green = double(std::lround(progress.width() / 100.0 * 360.0)) + 90.0;
    return { green, progress.height() / 100.0 * 360.0 + green };
}

void LWCircularDeckStatusView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Circle circle = circleFor(*this);
    const bool empty = m_progress == QSizeF(0, 0);

    QColor base(0x80, 0x80, 0x80);
    if (empty)
        base.setAlphaF(0.3f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(base);
    painter.drawEllipse(circle.centre, circle.radius, circle.radius);

    const Angles angles = anglesFor(m_progress);
    fillSlice(painter, circle, 90.0, angles.greenEnd, QColor(0, 255, 0));
    fillSlice(painter, circle, angles.greenEnd, angles.redEnd, QColor(255, 0, 0));

    QColor centre(0xB9, 0xB9, 0xB9);
    if (empty)
        centre.setAlphaF(0.5f);
    // Painted over the slices, this disc hides their inner half and turns the pie into a ring.
    const double inner = double(std::lround(circle.radius / 2.0));
    painter.setBrush(centre);
    painter.drawEllipse(circle.centre, inner, inner);

    if (const std::optional<QString> label = labelText(m_overallPercentage)) {
        painter.setFont(labelFont(painter.font(), *label, circle.radius));
        painter.setPen(palette().color(QPalette::WindowText));
        // (0, (H - R) / 2 + 2, W, 0.6 R) measured from the bottom edge.
        const double h = 0.6 * circle.radius;
        // Flips the bottom-based position into Qt's top-based one. In a 32 x 32 view the radius is
        // 16, h is 9.6 and yUp is 10, so the box starts at 12.4 and ends at 22.
        const double yUp = (height() - circle.radius) / 2.0 + 2.0;
        const QRect box = QRectF(0, height() - yUp - h, width(), h).toAlignedRect();
        painter.drawText(box, Qt::AlignCenter, *label);
    }
}

void LWCircularProgressView::setPieColor(std::optional<QColor> color)
{
    m_pieColor = std::move(color);
    update();
}

void LWCircularProgressView::setProgessUpToOneHundredPercent(double progress)
{
    m_progress = progress;
    update();
}

void LWCircularProgressView::paintEvent(QPaintEvent*)
{
    if (!m_pieColor)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Circle circle = circleFor(*this);
    // 90 to 450 is a span of 360 degrees, hence a whole disc whatever the progress.
    fillSlice(painter, circle, 90.0, 450.0, *m_pieColor);
}
