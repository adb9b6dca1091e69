#pragma once
// Centring rectangles, with offsets rounded to whole numbers (halves away from zero) so that
// drawing lands on pixel boundaries. Pure; any thread.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class PMGeometry {
public:
    // The rectangle with x = round((parent width - width) / 2); the parent's origin is not added.
    static QRectF centerHorizontallyIn(const QRectF& rect, const QRectF& parent);
    // The rectangle with y = round((parent height - height) / 2); the parent's origin is not added.
    static QRectF centerVerticallyIn(const QRectF& rect, const QRectF& parent);
    // The rectangle moved to the parent's origin plus the rounded offsets of both directions.
    static QRectF centerInParent(const QRectF& rect, const QRectF& parent);
};

// A rectangle from an origin and a size.
QRectF PMMakeRectWithSize(const QPointF& origin, const QSizeF& size);
