/*
 * Checks the height rule by itself first, then through a real view, where the second, lower height
 * must leave the first in place.
 */
#include "PMWebViewResizeToFitDelegate.h"

#include <QWebEngineView>
#include <gtest/gtest.h>

TEST(PMWebViewResizeToFitDelegate, GrowsToThePageAndNeverShrinks)
{
    EXPECT_EQ(PMWebViewResizeToFitDelegate::heightAfterLoad(400, 900), 900);
    EXPECT_EQ(PMWebViewResizeToFitDelegate::heightAfterLoad(900, 300), 900);
    QWebEngineView view;
    view.setMinimumHeight(400);
    PMWebViewResizeToFitDelegate delegate(&view);
    // The view's zoom is untouched and therefore 1, so CSS pixels and view pixels are equal here.
    delegate.pageHeightChanged(900);
    EXPECT_EQ(view.minimumHeight(), 900);
    delegate.pageHeightChanged(300);
    EXPECT_EQ(view.minimumHeight(), 900);
    PMWebViewResizeToFitDelegate unconnected(nullptr); // logs, does nothing
    unconnected.pageHeightChanged(2000);
}
