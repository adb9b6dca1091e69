/*
 * Works on the window's frame rather than its inner rectangle: sizes are first bounded to the room
 * the frame leaves, positions are then clamped in frame coordinates, and the margins are added
 * back at the end. LWPlaceWindowOnScreen picks the screen, measures or assumes the frame, and
 * passes both through the same functions for the minimum size and the geometry. Sharing one room
 * calculation keeps the minimum from exceeding the size the window is given.
 */
#include "LWWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

QSize framedSize(const QSize& size, const QMargins& frame)
{
    return size + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

QSize roomInside(const QRect& available, const QMargins& frame)
{
    // A frame larger than the area leaves a room of 0, not a negative size.
    return (available.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()))
        .expandedTo(QSize(0, 0));
}

// The window's frame as the window manager drew it, or the assumed one before it is framed.
QMargins frameOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins drawn(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
        frame.bottom() - inner.bottom());
    // A visible window with no margins is really frameless, so zero margins are believed then; on
    // a hidden window they only mean that it has not been framed yet.
    if (window.isVisible() || !drawn.isNull())
        return drawn;
    return kLWAssumedWindowFrame;
}

} // namespace

QSize LWMinimumSizeFittingArea(const QSize& preferredMinimum, const QRect& available, const QMargins& frame)
{
    return preferredMinimum.boundedTo(roomInside(available, frame));
}

QRect LWGeometryInsideArea(const QRect& geometry, const QMargins& frame, const QRect& available)
{
    const QSize size = geometry.size().boundedTo(roomInside(available, frame));
    const QSize framed = framedSize(size, frame);
    // QRect::right() is left + width - 1, hence the + 1. With an area 1000 wide from 0, side
    // margins of 4 and a window 400 wide at x 900, the frame is clamped from 896 to 592 and the
    // window lands at 596. The max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow; a frame that is too wide then sits at the left edge.
    const int left = std::clamp(geometry.left() - frame.left(), available.left(),
        std::max(available.left(), available.right() + 1 - framed.width()));
    const int top = std::clamp(geometry.top() - frame.top(), available.top(),
        std::max(available.top(), available.bottom() + 1 - framed.height()));
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

QRect LWNewWindowGeometry(
    const QSize& size, const QMargins& frame, const QRect& available, const std::optional<QRect>& cascadeFrom)
{
    const QSize fitting = size.boundedTo(roomInside(available, frame));
    QRect geometry(QPoint(), fitting);
    if (cascadeFrom) {
        geometry.moveTopLeft(cascadeFrom->topLeft() + QPoint(kLWWindowCascadeOffset, kLWWindowCascadeOffset));
        // The frame counts in this test too. In a 1000 x 700 area with the assumed frame, a 400 x
        // 300 window cascading from (600, 100) would have its frame end at 1028, so it restarts at
        // (4, 32).
        if (!available.contains(geometry.marginsAdded(frame)))
            geometry.moveTopLeft(available.topLeft() + QPoint(frame.left(), frame.top()));
    } else {
        // Centring the framed rectangle takes the title bar into account; the inner part ends up
        // slightly below the centre.
        QRect framed(QPoint(), framedSize(fitting, frame));
        framed.moveCenter(available.center());
        geometry.moveTopLeft(framed.topLeft() + QPoint(frame.left(), frame.top()));
    }
    return LWGeometryInsideArea(geometry, frame, available);
}

void LWPlaceWindowOnScreen(QWidget& window, const QSize& preferredMinimum, const QWidget* cascadeFrom)
{
    // A hidden window, or the window itself, is no cascade origin; the window is then centred on
    // its own screen, or on the primary one.
    const bool cascades = cascadeFrom && cascadeFrom != &window && cascadeFrom->isVisible();
    QScreen* screen = cascades ? cascadeFrom->screen() : nullptr;
    if (!screen)
        screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    // The minimum comes first: setMinimumSize enlarges a smaller window, and window.size() below
    // must see that. A larger minimum left in place would also stop setGeometry from shrinking the
    // window.
    window.setMinimumSize(LWMinimumSizeFittingArea(preferredMinimum, available, frame));
    window.setGeometry(LWNewWindowGeometry(
        window.size(), frame, available, cascades ? std::optional<QRect>(cascadeFrom->geometry()) : std::nullopt));
}
