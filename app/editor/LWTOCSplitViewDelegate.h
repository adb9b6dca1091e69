#pragma once
// LWTOCSplitViewDelegate: the geometry of the card editor's three panes side by side: the outline
// (pane 0, at least 100 wide), the card page (pane 1, 505 wide when there is room) and the right
// sidebar (pane 2, always 200 wide, collapsible). Divider 0 lies between outline and page and can
// be dragged within limits; divider 1, between page and sidebar, can never be dragged and hides
// exactly when the sidebar is collapsed.
//
// When the split view grows, the page takes all the extra width; when it shrinks, the page shrinks
// to 505, then the outline gives way down to 100, then the page shrinks further, down to 0 (a
// width never goes negative; the deck window's minimum width keeps that rare).
//
// No state: every operation works on a description of the split view (its size, divider thickness,
// collapsed sidebar and the current pane frames, in the split view's own coordinates; every pane
// spans the full height, so the direction of the y axis does not matter). Pure; any thread.

#include <QRectF>
#include <QSizeF>
#include <array>

struct LWTOCSplitViewState {
    QSizeF bounds;
    double dividerThickness = 1;
    bool rightSidebarCollapsed = false;
    std::array<QRectF, 3> paneFrames; // outline, page, sidebar
};

class LWTOCSplitViewDelegate {
public:
    static constexpr double kMinimumOutlineWidth = 100;
    static constexpr double kSidebarWidth = 200;
    static constexpr double kPageWidth = 505;

    // The narrowest split view in which all three panes get their preferred widths.
    static double minimumFullLayoutWidth(double dividerThickness)
    {
        return kMinimumOutlineWidth + kPageWidth + kSidebarWidth + 2 * dividerThickness;
    }

    // The limits of a divider's position: divider 0 from 100 up to where the page keeps 505 (and
    // the sidebar its 200 when shown), divider 1 fixed at W − 200; other dividers as proposed.
    static double splitViewConstrainMinCoordinate(
        const LWTOCSplitViewState& splitView, double proposedMinimum, int dividerIndex);
    static double splitViewConstrainMaxCoordinate(
        const LWTOCSplitViewState& splitView, double proposedMaximum, int dividerIndex);
    static bool splitViewShouldHideDividerAtIndex(const LWTOCSplitViewState& splitView, int dividerIndex);
    // The area where a divider can be grabbed: none for divider 1.
    static QRectF splitViewEffectiveRect(const LWTOCSplitViewState& splitView, const QRectF& proposedEffectiveRect,
        const QRectF& drawnRect, int dividerIndex);
    // The new frames of the three panes for the split view's current size.
    static std::array<QRectF, 3> splitViewResizeSubviewsWithOldSize(
        const LWTOCSplitViewState& splitView, const QSizeF& oldSize);

    static bool _isRightSidebarCollapsed(const LWTOCSplitViewState& splitView)
    {
        return splitView.rightSidebarCollapsed;
    }
    static std::array<QRectF, 3> _resizeSubViewsWithRightViewCollapsed(const LWTOCSplitViewState& splitView);
    static std::array<QRectF, 3> _resizeSubViewsWithRightViewUncollapsed(const LWTOCSplitViewState& splitView);
};
