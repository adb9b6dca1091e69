/*
 * Each centring function moves a copy of the rectangle, so its size stays as passed and the
 * argument is untouched.
 */
#include "PMGeometry.h"

#include <cmath>

namespace {
// std::round rounds halves away from zero.
qreal centredOffset(qreal parentLength, qreal length)
{
    return std::round((parentLength - length) / 2);
}
} // namespace

QRectF PMGeometry::centerHorizontallyIn(const QRectF& rect, const QRectF& parent)
{
    QRectF r = rect;
    // A width of 5 in a parent of 10 gives 2.5 and so 3; a width of 15 gives -3, which overhangs
    // on both sides.
    r.moveLeft(centredOffset(parent.width(), rect.width()));
    return r;
}

QRectF PMGeometry::centerVerticallyIn(const QRectF& rect, const QRectF& parent)
{
    QRectF r = rect;
    r.moveTop(centredOffset(parent.height(), rect.height()));
    return r;
}

QRectF PMGeometry::centerInParent(const QRectF& rect, const QRectF& parent)
{
    QRectF r = rect;
    // The parent's origin is added after rounding, so a fractional origin stays fractional.
    r.moveTo(parent.x() + centredOffset(parent.width(), rect.width()),
        parent.y() + centredOffset(parent.height(), rect.height()));
    return r;
}

QRectF PMMakeRectWithSize(const QPointF& origin, const QSizeF& size)
{
    return QRectF(origin, size);
}
