/*
 * Works out where the three panes go and how far the dividers may travel, purely from the state
 * passed in, so no call depends on an earlier one. A resize picks the collapsed or the uncollapsed
 * variant; both end in layOut and differ only in the sidebar's x and the width set aside for it.
 * The divider limits are computed separately from the same width constants, so changing a constant
 * affects dragging and resizing alike.
 */
#include "LWTOCSplitViewDelegate.h"

#include <algorithm>

namespace {

// Both layouts share this shape: the outline at x 0 keeping its width (at least the minimum), the
// page after it taking what the sidebar leaves (`reserved`: the sidebar and its divider, when
// shown), and the outline giving way when the page would fall below its preferred width.
std::array<QRectF, 3> layOut(const LWTOCSplitViewState& splitView, double sidebarX, double reserved)
{
    using D = LWTOCSplitViewDelegate;
    const double width = splitView.bounds.width();
    const double height = splitView.bounds.height();
    const double t = splitView.dividerThickness;

    double outlineWidth = std::max(D::kMinimumOutlineWidth, splitView.paneFrames[0].width());
    double pageWidth = width - outlineWidth - t - reserved;
    if (pageWidth < D::kPageWidth) {
        // The page gets 505 and the outline the rest, provided the outline keeps at least 100.
        // With width 900, thickness 1, the sidebar shown (201 reserved) and an outline of 250, the
        // page would get 448, so the outline becomes 900 - 505 - 1 - 201 = 193.
        const double narrowerOutline = width - D::kPageWidth - t - reserved;
        if (narrowerOutline >= D::kMinimumOutlineWidth) {
            outlineWidth = narrowerOutline;
            pageWidth = D::kPageWidth;
        }
    }
    return {
        QRectF(0, 0, outlineWidth, height),
        QRectF(outlineWidth + t, 0, std::max(0.0, pageWidth), height),
        QRectF(sidebarX, 0, D::kSidebarWidth, height),
    };
}

} // namespace

double LWTOCSplitViewDelegate::splitViewConstrainMinCoordinate(
    const LWTOCSplitViewState& splitView, double proposedMinimum, int dividerIndex)
{
    if (dividerIndex == 0)
        return kMinimumOutlineWidth;
    // The maximum for divider 1 is this same value, which leaves it no room to move.
    if (dividerIndex == 1)
        return splitView.bounds.width() - kSidebarWidth;
    return proposedMinimum;
}

double LWTOCSplitViewDelegate::splitViewConstrainMaxCoordinate(
    const LWTOCSplitViewState& splitView, double proposedMaximum, int dividerIndex)
{
    const double width = splitView.bounds.width();
    const double t = splitView.dividerThickness;
    if (dividerIndex == 1)
        return width - kSidebarWidth;
    if (dividerIndex == 0) {
        if (_isRightSidebarCollapsed(splitView))
            return std::max(kMinimumOutlineWidth, width - kPageWidth);
        // At width 900 and thickness 1 the limit is 193. At 700 the difference is -7, and std::max
        // keeps the maximum from falling below the minimum of 100.
        return std::max(kMinimumOutlineWidth, width - kPageWidth - kSidebarWidth - 2 * t);
    }
    return proposedMaximum;
}

bool LWTOCSplitViewDelegate::splitViewShouldHideDividerAtIndex(const LWTOCSplitViewState& splitView, int dividerIndex)
{
    return dividerIndex == 1 && _isRightSidebarCollapsed(splitView);
}

QRectF LWTOCSplitViewDelegate::splitViewEffectiveRect(
    const LWTOCSplitViewState&, const QRectF& proposedEffectiveRect, const QRectF&, int dividerIndex)
{
    return dividerIndex == 1 ? QRectF() : proposedEffectiveRect;
}

std::array<QRectF, 3> LWTOCSplitViewDelegate::splitViewResizeSubviewsWithOldSize(
    const LWTOCSplitViewState& splitView, const QSizeF&)
{
    return _isRightSidebarCollapsed(splitView) ? _resizeSubViewsWithRightViewCollapsed(splitView)
                                               : _resizeSubViewsWithRightViewUncollapsed(splitView);
}

std::array<QRectF, 3> LWTOCSplitViewDelegate::_resizeSubViewsWithRightViewCollapsed(
    const LWTOCSplitViewState& splitView)
{
    // The collapsed sidebar waits just outside the visible area.
    return layOut(splitView, splitView.bounds.width(), 0);
}

std::array<QRectF, 3> LWTOCSplitViewDelegate::_resizeSubViewsWithRightViewUncollapsed(
    const LWTOCSplitViewState& splitView)
{
    return layOut(splitView, splitView.bounds.width() - kSidebarWidth, kSidebarWidth + splitView.dividerThickness);
}
