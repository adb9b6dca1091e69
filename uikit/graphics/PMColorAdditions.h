#pragma once
// Colour helpers: colours from hexadecimal texts and back.
//
// Hexadecimal input: every "#" is removed, then the text is read as an unsigned 32-bit hexadecimal
// number (leading white space skipped, optional 0x, digits up to the first other character; no
// digits give 0, too many give all bits set). There is no length rule: "fff" is 0x000FFF.
// Output: each component c becomes the integer part of c * 255.99998474121094, two lower-case digits.
//
// Qt has one RGB space for our purposes: the "calibrated" and sRGB variants of these helpers give the
// same colours here. Pure functions, safe on any thread.

#include <QColor>
#include <QString>
#include <optional>

// sRGB colour from bits 16-23 (red), 8-15 (green), 0-7 (blue); alpha 1. Nothing for a missing text.
std::optional<QColor> pmColorWithRGBColorSpaceHexString(const std::optional<QString>& text);
// The same reading; a missing text reads as 0 (opaque black).
QColor pmColorWithHexString(const std::optional<QString>& text);
// sRGB colour from bits 24-31 (red), 16-23 (green), 8-15 (blue), 0-7 (alpha). Nothing for a missing text.
std::optional<QColor> pmColorWithRGBColorSpaceAndAlphaValueHexString(const std::optional<QString>& text);

// "#rrggbb"; nothing for an invalid colour.
std::optional<QString> pmToRGBColorSpaceHexString(const QColor& color);
std::optional<QString> pmToHexString(const QColor& color);
// "#rrggbbaa"; nothing for an invalid colour.
std::optional<QString> pmToRGBColorSpaceHexStringIncludingAlpha(const QColor& color);

// (1 - r, 1 - g, 1 - b, a).
QColor pmInvertedColor(const QColor& color);
// True for light colours, which want dark text on them.
bool pmWantsDarkContrastingColor(const QColor& color);

// The number a hexadecimal colour text reads as (exposed for tests and callers that need the value).
quint32 pmHexColorValue(const QString& text);
