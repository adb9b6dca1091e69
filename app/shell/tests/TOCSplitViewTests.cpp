// The editor's split layout: pane frames and divider limits for given sizes, and the split view
// widget that applies them.
#include "LWTOCSplitViewDelegate.h"
#include "LWTocSplitView.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using D = LWTOCSplitViewDelegate;

// Builds a state 600 high in which only the outline has a frame. The other two panes start empty,
// so their expected frames must come from the bounds, the divider thickness and the outline's
// width.
LWTOCSplitViewState splitView(double width, double t, double outlineWidth, bool collapsed)
{
    LWTOCSplitViewState state;
    state.bounds = QSizeF(width, 600);
    state.dividerThickness = t;
    state.rightSidebarCollapsed = collapsed;
    state.paneFrames = { QRectF(0, 0, outlineWidth, 600), QRectF(), QRectF() };
    return state;
}

// The sidebar is 200 wide at the right edge, and the outline is narrowed until the page has 505.
// With a width of 1000 and dividers of 1 that leaves 1000 − 200 − 2 − 505 = 293 for the outline,
// and with dividers of 9 it leaves 277. At 700 the same sum is −7, so the outline keeps its 150
// and the page takes the rest, 348. When collapsed, neither the sidebar nor its divider takes
// space: 800 − 1 − 505 = 294.
TEST(TOCSplitViewDelegate, LayoutGivesThePageItsWidthWhileTheOutlineCanGiveWay)
{
    const struct {
        const char* what;
        double width, t, outline;
        bool collapsed;
        double outlineWidth, pageX, pageWidth, sidebarX;
    } cases[] = {
        { "room for all", 1000, 1, 250, false, 250, 251, 548, 800 },
        { "the outline gives way to a 505 page", 1000, 1, 400, false, 293, 294, 505, 800 },
        { "no room for 505: the outline is kept", 700, 1, 150, false, 150, 151, 348, 500 },
        { "an outline is at least 100 wide", 1000, 1, 20, false, 100, 101, 698, 800 },
        { "too narrow for anything: the page is 0, not negative", 500, 1, 400, false, 400, 401, 0, 300 },
        { "collapsed: the sidebar waits outside", 1000, 1, 250, true, 250, 251, 749, 1000 },
        { "collapsed: the outline gives way", 800, 1, 400, true, 294, 295, 505, 800 },
        { "collapsed and too narrow", 300, 1, 400, true, 400, 401, 0, 300 },
        { "thicker dividers", 1000, 9, 400, false, 277, 286, 505, 800 },
    };
    for (const auto& c : cases) {
        // The old size is passed empty: these results depend on the state alone.
        const auto frames
            = D::splitViewResizeSubviewsWithOldSize(splitView(c.width, c.t, c.outline, c.collapsed), QSizeF());
        EXPECT_EQ(frames[0], QRectF(0, 0, c.outlineWidth, 600)) << c.what;
        EXPECT_EQ(frames[1], QRectF(c.pageX, 0, c.pageWidth, 600)) << c.what;
        EXPECT_EQ(frames[2], QRectF(c.sidebarX, 0, 200, 600)) << c.what;
    }
}

// Divider 0 moves between 100 and the place where the page would fall below 505. At a width of 700
// that place is negative, so the maximum stops at 100 and never drops below the minimum. Divider 1
// has equal limits, 1000 − 200 = 800, which fixes it in place. An index with no divider, here 2,
// gives the proposed coordinate back.
TEST(TOCSplitViewDelegate, DividerLimits)
{
    const auto shown = splitView(1000, 1, 250, false);
    const auto collapsed = splitView(1000, 1, 250, true);
    const auto narrow = splitView(700, 1, 250, false);
    EXPECT_EQ(D::splitViewConstrainMinCoordinate(shown, 7, 0), 100);
    EXPECT_EQ(D::splitViewConstrainMaxCoordinate(shown, 7, 0), 293);
    EXPECT_EQ(D::splitViewConstrainMaxCoordinate(collapsed, 7, 0), 495);
    EXPECT_EQ(D::splitViewConstrainMaxCoordinate(narrow, 7, 0), 100);
    EXPECT_EQ(D::splitViewConstrainMinCoordinate(shown, 7, 1), 800);
    EXPECT_EQ(D::splitViewConstrainMaxCoordinate(shown, 7, 1), 800);
    EXPECT_EQ(D::splitViewConstrainMinCoordinate(shown, 7, 2), 7);
    EXPECT_EQ(D::splitViewConstrainMaxCoordinate(shown, 9, 2), 9);

    // Divider 0 keeps the proposed grab area, wider than the 1-pixel line it draws. Divider 1 gets
    // an empty one, so it cannot be dragged.
    const QRectF proposed(249, 0, 3, 600);
    EXPECT_EQ(D::splitViewEffectiveRect(shown, proposed, QRectF(250, 0, 1, 600), 0), proposed);
    EXPECT_EQ(D::splitViewEffectiveRect(shown, proposed, QRectF(799, 0, 1, 600), 1), QRectF());
    EXPECT_FALSE(D::splitViewShouldHideDividerAtIndex(shown, 1));
    EXPECT_TRUE(D::splitViewShouldHideDividerAtIndex(collapsed, 1));
    EXPECT_FALSE(D::splitViewShouldHideDividerAtIndex(collapsed, 0));
}

TEST(TocSplitView, TogglingTheSidebarAndDraggingTheOutlineDividerKeepTheLayout)
{
    auto* outline = new QWidget;
    auto* page = new QWidget;
    auto* sidebar = new QWidget;
    LWTocSplitView view(outline, page, sidebar);
    view.resize(1000, 600);
    // The view has to be shown, because isVisible() is false for a child of a hidden window
    // whatever the collapse state is.
    view.show();
    EXPECT_EQ(outline->geometry(), QRect(0, 0, 220, 600));
    // The outline starts 220 wide, so the page begins at 220 + 1 = 221 and ends before the
    // sidebar's divider at 799, which makes 578.
    EXPECT_EQ(page->geometry(), QRect(221, 0, 578, 600));
    EXPECT_EQ(sidebar->geometry(), QRect(800, 0, 200, 600));

    view.toggleRightSidebar();
    EXPECT_TRUE(view.isRightSidebarCollapsed());
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_EQ(page->geometry(), QRect(221, 0, 779, 600));

    view.moveOutlineDivider(600); // beyond the limit for a collapsed sidebar, W − 505
    // The limit is 1000 − 505 = 495. The divider then takes one pixel from the page, which is left
    // with 504.
    EXPECT_EQ(outline->width(), 495);
    EXPECT_EQ(page->geometry(), QRect(496, 0, 504, 600));
    view.moveOutlineDivider(10);
    EXPECT_EQ(outline->width(), 100);

    view.toggleRightSidebar();
    EXPECT_TRUE(sidebar->isVisible());
    // The outline keeps its dragged width of 100 when the sidebar returns, and the page alone
    // gives up the space: 799 − 101 = 698.
    EXPECT_EQ(page->geometry(), QRect(101, 0, 698, 600));
    EXPECT_EQ(sidebar->geometry(), QRect(800, 0, 200, 600));

    EXPECT_EQ(view.dividerColor(), QColor(0x9d, 0xa3, 0xa9));
    EXPECT_EQ(view.lwDividerColor(), QColor(0x9d, 0xa3, 0xa9));
}

} // namespace
