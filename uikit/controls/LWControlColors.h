#pragma once
// Colours of the application's own controls. Each control names its colours for a light
// appearance as six hexadecimal digits (as they were designed); in a dark palette they are taken
// from the palette instead, so that every control reads in light and dark themes alike.
//
// lwIsDarkPalette: the window colour is dark (it wants light text on it). lwControlColor gives the
// designed colour in a light palette and `darkRole` of the palette, blended towards the window colour
// by `darkBlend` (0 = the role's colour), in a dark one. Pure functions; any thread.

#include <QColor>
#include <QPalette>
#include <QString>

bool lwIsDarkPalette(const QPalette& palette);
QColor lwHexColor(const QString& hex);
QColor lwControlColor(const QPalette& palette, const QString& lightHex, QPalette::ColorRole darkRole, double darkBlend = 0);
// c × (1 − f) + other × f, alpha included.
QColor lwBlend(const QColor& color, const QColor& other, double fraction);
