/*
 * Picks control colours by judging the palette's window colour, then either parsing the designed
 * hex value or blending a palette role.
 */
#include "LWControlColors.h"

#include "PMColorAdditions.h"

bool lwIsDarkPalette(const QPalette& palette)
{
    return !pmWantsDarkContrastingColor(palette.color(QPalette::Window));
}

QColor lwHexColor(const QString& hex)
{
    // Text that cannot be parsed gives black instead of an error.
    return pmColorWithRGBColorSpaceHexString(hex).value_or(QColor(Qt::black));
}

QColor lwBlend(const QColor& color, const QColor& other, double fraction)
{
    // A fraction of 0.25 between 0 and 1 gives 0.25. It is not clamped, so callers keep it within
    // 0 to 1.
    const auto mix = [fraction](float a, float b) { return float(a * (1 - fraction) + b * fraction); };
    return QColor::fromRgbF(mix(color.redF(), other.redF()), mix(color.greenF(), other.greenF()),
        mix(color.blueF(), other.blueF()), mix(color.alphaF(), other.alphaF()));
}

QColor lwControlColor(const QPalette& palette, const QString& lightHex, QPalette::ColorRole darkRole, double darkBlend)
{
    if (!lwIsDarkPalette(palette))
        return lwHexColor(lightHex);
    return lwBlend(palette.color(darkRole), palette.color(QPalette::Window), darkBlend);
}
