/*
 * Scales the level to 0...1, picks the two neighbouring stops around it and mixes each colour
 * channel on its own, rounding to the nearest integer.
 */
#include "LWConfidenceLevelToColorTransformer.h"

#include <algorithm>
#include <cmath>

std::optional<QColor> LWConfidenceLevelToColorTransformer::transformedValue(double confidenceLevel) const
{
    // The negated comparison turns NaN away together with negative levels.
    if (!(confidenceLevel >= 0))
        return std::nullopt;
    const double x = std::min(confidenceLevel, 100.0) / 100.0;
    const struct {
        double at;
        QColor color;
    } stops[]
        = { { 0.0, QColor(0xFF, 0x00, 0x00) }, { 0.5, QColor(0xFF, 0xCC, 0x00) }, { 1.0, QColor(0x2d, 0xb5, 0x07) } };
    const auto& low = x <= 0.5 ? stops[0] : stops[1];
    const auto& high = x <= 0.5 ? stops[1] : stops[2];
    // Level 75 gives t = 0.5 between the upper stops: (150, 193, 4).
    const double t = (x - low.at) / (high.at - low.at);
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(low.color.red(), high.color.red()), mix(low.color.green(), high.color.green()),
        mix(low.color.blue(), high.color.blue()));
}
