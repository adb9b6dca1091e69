#pragma once
// Where the application's windows open and how small they may get, so that every window fits the
// screen's available area (the screen without the desktop's panels): a deck window's preferred
// minimum (the editor's three panes side by side) is wider than a small or scaled screen, and its
// opening size taller than a laptop's.
//
// The computations are pure, over the available area and the window manager's frame around a
// window; LWPlaceWindowOnScreen applies them to a window about to be shown. All sizes are in the
// screen's device-independent pixels, as QScreen::availableGeometry gives them.
//
// Main thread for the widget function; the rest is pure.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

// A new window opens this far right of and below the window it cascades from.
inline constexpr int kLWWindowCascadeOffset = 24;
// The frame assumed around a window before the window manager has framed it: a title bar and thin
// borders.
inline constexpr QMargins kLWAssumedWindowFrame { 4, 32, 4, 4 };

// `preferredMinimum`, narrowed and lowered where the available area (less the frame) is smaller.
QSize LWMinimumSizeFittingArea(const QSize& preferredMinimum, const QRect& available, const QMargins& frame);

// `geometry` (the window without its frame) shrunk where its framed size is larger than
// `available` and then moved so that its frame lies inside `available`.
QRect LWGeometryInsideArea(const QRect& geometry, const QMargins& frame, const QRect& available);

// The geometry of a new window of `size`: cascaded from `cascadeFrom` (the geometry of the window
// shown last) when given, else centred in `available`; a cascade that would leave the area starts
// again at its top left. Always inside `available` (LWGeometryInsideArea).
QRect LWNewWindowGeometry(
    const QSize& size, const QMargins& frame, const QRect& available, const std::optional<QRect>& cascadeFrom);

// Gives `window` (a top-level widget about to be shown for the first time) a minimum size that
// fits its screen (`preferredMinimum` where there is room) and a geometry inside the screen's
// available area, cascaded from `cascadeFrom` when that is a visible window. Nothing without a
// screen.
void LWPlaceWindowOnScreen(QWidget& window, const QSize& preferredMinimum, const QWidget* cascadeFrom = nullptr);
