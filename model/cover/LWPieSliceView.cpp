#include "LWPieSliceView.h"

#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

// Views from interface descriptions keep their outline this far inside the bounds.
constexpr double kInterfaceCircleBorderInset = 2.0;
// A whole circle starts just past twelve o'clock, so that start and end angle differ.
constexpr double kFullCircleStartAngle = 90.01;

QColor lightGrey()
{
    return QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
}

// Angles here are counter-clockwise from three o'clock on a y-up surface. The arc runs
// counter-clockwise from this start to 90 degrees (twelve o'clock), so the slice reaches clockwise
// from twelve o'clock over `size` degrees.
double arcStartAngleForSlizeSize(double size)
{
    return size == 360 ? kFullCircleStartAngle : 360 - (size - 90);
}

} // namespace

LWPieSliceView::LWPieSliceView(const QRectF& frame)
    : m_frame(frame)
{
}

QRectF LWPieSliceView::frame() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

void LWPieSliceView::setFrame(const QRectF& frame)
{
    std::lock_guard lock(m_mutex);
    m_frame = frame;
}

QRectF LWPieSliceView::bounds() const
{
    return QRectF(QPointF(0, 0), frame().size());
}

std::optional<QColor> LWPieSliceView::customColor() const
{
    std::lock_guard lock(m_mutex);
    return m_customColor;
}

void LWPieSliceView::setCustomColor(std::optional<QColor> color)
{
    std::lock_guard lock(m_mutex);
    m_customColor = std::move(color);
}

void LWPieSliceView::setSlizeSize(double size, double offset)
{
    setSlizeSizeInDegrees(size);
    setOffsetDegrees(offset);
    setNeedsDisplay();
}

void LWPieSliceView::awakeFromNib()
{
    setCircleBorderInset(kInterfaceCircleBorderInset);
}

void LWPieSliceView::setNeedsDisplayHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_needsDisplay = std::move(handler);
}

void LWPieSliceView::setNeedsDisplay() const
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_needsDisplay;
    }
    if (handler)
        handler();
}

void LWPieSliceView::drawRect(QPainter& painter) const
{
    const QRectF viewBounds = bounds();
    const QColor color = customColor().value_or(lightGrey());
    const double size = slizeSizeInDegrees();
    const double offset = offsetDegrees();

    painter.save();
    // The angles are those of a y-up surface; flipping makes them come out as described.
    painter.translate(0, viewBounds.height());
    painter.scale(1, -1);
    painter.setRenderHint(QPainter::Antialiasing);

    const QPointF centre(viewBounds.width() / 2, viewBounds.height() / 2);

    const double outlineInset = circleBorderInset() + 0.5;
    QPen pen(color);
    pen.setWidthF(double(std::max<qint64>(1, borderLineWidth())));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(viewBounds.adjusted(outlineInset, outlineInset, -outlineInset, -outlineInset));

    if (size > 0) {
        const double radius = viewBounds.height() / 2;
        const double startAngle = arcStartAngleForSlizeSize(size) - offset;
        const double endAngle = 90 - offset;
        // Counter-clockwise from start to end, however many turns apart they are.
        double sweep = std::fmod(endAngle - startAngle, 360.0);
        if (sweep < 0)
            sweep += 360;
        QPainterPath slice;
        slice.moveTo(centre);
        // arcTo measures angles for a y-down surface; negating them gives the y-up arc.
        slice.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -startAngle, -sweep);
        slice.closeSubpath();
        painter.fillPath(slice, color);
    }
    painter.restore();
}
