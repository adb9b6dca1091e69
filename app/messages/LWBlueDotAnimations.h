#pragma once
// The guided tour's blue dot: what each of its animations does at progress p (0 to 1), and the dot's
// drawing geometry. Coordinates are the platform's (origin at the lower left, y up), as the script's
// end points are computed; LWBlueDotView turns them into Qt's.
//
// Pure functions; any thread.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace LWBlueDot {

enum class Curve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };
enum class Kind { Elevate, UpDown, Move, Wiggle, Circle, Exploding, Loop };

// One entry of a script: an animation with its settings, or a loop marker ("continue at gotoIndex").
struct Entry {
    Kind kind = Kind::Elevate;
    double duration = 0;
    Curve curve = Curve::Linear;
    double distraction = 0; // move: hop height / 2
    QPointF endPoint; // move
    QSizeF circleSize; // circle
    double explosionRadius = 0; // exploding
    int gotoIndex = 0; // loop marker
};

double elevateElevation(double p);
double upDownElevation(double p);
QPointF movePosition(const QPointF& start, const QPointF& end, double distraction, double p);
QPointF wigglePosition(const QPointF& start, double p);
QPointF circlePosition(const QPointF& start, const QSizeF& circle, const QSizeF& dotSize, double p);
// The dot's frame while bursting: grown by p × radius about its centre.
QRectF explodingFrame(const QRectF& startFrame, double radius, double p);

// Drawing in a W × H view at `elevation`: the ground shadow (after the 1-point inset) and the dot.
QRectF shadowRect(const QSizeF& viewSize, double elevation);
QRectF dotRect(const QSizeF& viewSize, double elevation);

// End points in dot-window coordinates (window coordinates + 50): over a view's rectangle R (in
// window coordinates) whose own origin is R0; with no view (round(-d/2) + 50, 54).
QPointF endPointOverView(const std::optional<QRectF>& windowRect, const QPointF& ownOrigin, double dotWidth);
QPointF endPointOverDeckTitle(const std::optional<QRectF>& windowRect);

} // namespace LWBlueDot
