/*
 * Computes the dot's elevation, position and drawing rectangles from the progress p, without
 * keeping state. Callers pass the values from the start of the animation each time, so rounding
 * does not add up from step to step.
 */
#include "LWBlueDotAnimations.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace LWBlueDot {

namespace {
constexpr double kPi = std::numbers::pi;
double roundHalfAway(double v)
{
    return std::round(v);
}
} // namespace

double elevateElevation(double p)
{
    return p;
}

double upDownElevation(double p)
{
    // Two full cosine waves: 1 at p = 0, 0.5 and 1, and 0 at 0.25 and 0.75. The dot drops twice
    // and ends raised, so the entry can repeat without a jump.
    return (std::cos(4 * kPi * p) + 1) * 0.5;
}

QPointF movePosition(const QPointF& start, const QPointF& end, double distraction, double p)
{
    const double x = roundHalfAway(start.x() + (end.x() - start.x()) * p);
    // Equals distraction × (1 − cos 4πp): 0 at both ends and halfway, and 40 at p = 0.25 for a
    // distraction of 20. The dot therefore lands on the end point.
    const double hop = roundHalfAway(distraction - std::sin(4 * kPi * p + kPi / 2) * distraction);
    const double y = roundHalfAway(start.y() + (end.y() - start.y()) * p + hop);
    return { x, y };
}

QPointF wigglePosition(const QPointF& start, double p)
{
    // Both sines are back at zero when p = 1, so repeated wiggles do not drift.
    return { start.x() + 3 * std::sin(4 * kPi * p), start.y() + std::sin(2 * kPi * p) };
}

QPointF circlePosition(const QPointF& start, const QSizeF& circle, const QSizeF&, double p)
{
    // The start is the rightmost point of the ellipse: for width 70 the centre lies 35 to its
    // left.
    return { roundHalfAway(start.x() - circle.width() / 2) + std::cos(2 * kPi * p) * circle.width() / 2,
        roundHalfAway(start.y()) + std::sin(2 * kPi * p) * circle.height() / 2 };
}

QRectF explodingFrame(const QRectF& startFrame, double radius, double p)
{
    // The frame grows by r in all, about its centre.
    const double r = p * radius;
    return startFrame.adjusted(-r / 2, -r / 2, r / 2, r / 2);
}

QRectF shadowRect(const QSizeF& viewSize, double elevation)
{
    const double w = viewSize.width();
    // Below elevation 0.4 the shadow stops shrinking. For w = 30 it measures 18 × 9 at elevation 1
    // and 7.2 × 3.6 at 0, before rounding and inset.
    const double f = std::max(elevation, 0.4);
    const double width = 0.6 * w * f;
    const double height = 0.3 * w * f;
    QRectF rect(roundHalfAway((w - width) * 0.5), roundHalfAway((0.6 * w - height) * 0.5), width, height);
    // Integral: the smallest whole-point rectangle holding it, then inset by one point.
    const QRectF integral(std::floor(rect.left()), std::floor(rect.top()),
        std::ceil(rect.right()) - std::floor(rect.left()), std::ceil(rect.bottom()) - std::floor(rect.top()));
    return integral.adjusted(1, 1, -1, -1);
}

QRectF dotRect(const QSizeF& viewSize, double elevation)
{
    const double w = viewSize.width();
    return { 0, elevation * (viewSize.height() - w), w, w };
}

QPointF endPointOverView(const std::optional<QRectF>& windowRect, const QPointF& ownOrigin, double dotWidth)
{
    if (!windowRect)
        return { roundHalfAway(-dotWidth * 0.5) + 50, 54 };
    const QRectF& r = *windowRect;
    // For a 30-point dot and a rectangle at (100, 200) of 80 × 40 with own origin (0, 0): x = 100
    // + 25 + 50 = 175, y = 200 + 20 + 54 = 274.
    return { r.x() + roundHalfAway((r.width() - ownOrigin.x()) * 0.5 - dotWidth * 0.5) + 50,
        r.y() + roundHalfAway((r.height() - ownOrigin.y()) * 0.5) + 4 + 50 };
}

QPointF endPointOverDeckTitle(const std::optional<QRectF>& windowRect)
{
    // A missing rectangle counts as an empty one at the origin, which gives (100, 50).
    const QRectF r = windowRect.value_or(QRectF());
    return { r.x() + 100, r.y() + 50 - roundHalfAway(r.height() * 0.5) };
}

} // namespace LWBlueDot
