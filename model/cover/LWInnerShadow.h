#pragma once
// Shadows for the cover drawing. QPainter has no per-draw shadow, so these helpers render the shape
// into an offscreen image in device pixels, blur its alpha and composite the result, which keeps
// them independent of the painter's logical coordinates (the cover code paints with its y axis
// pointing up) and correct on high-density devices.
//
// Offsets and blur radii are given as on a drawing surface whose y axis points up: a y offset of -1
// moves a shadow one unit down the screen. The blur radius is the width of the soft edge; the
// Gaussian used has a standard deviation of half of it. Both are scaled with the painter's
// transform. Transforms are expected to be axis-aligned (translations, scales, flips).
//
// Pure drawing functions: safe on any thread, as long as each painter is used by one thread.
// They leave the painter's state as they found it.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

// Draws `image` into `rect` as if pressed into the surface: a faint light edge below the shape and
// a soft dark shadow inside it along its upper edges. The y offset -1 and the blur radius 5.
void pmDrawInsetInRect(const QImage& image, QPainter& painter, const QRectF& rect);
// The same with the given y offset of the light edge and blur radius of the inner shadow.
void pmDrawInsetInRect(
    const QImage& image, QPainter& painter, const QRectF& rect, double shadorYOffset, double blurRadius);

// Paints the soft shadow that a filled `path` casts straight down onto the surface (no offset),
// in `color` (its alpha included), blurred by `blurRadius`. The path itself is not filled: callers
// fill it afterwards, over its shadow.
void LWDrawShadowOfPath(QPainter& painter, const QPainterPath& path, const QColor& color, double blurRadius);
