/*
 * Checks that centring adds half the spare size, rounded, to the parent's origin, and that the
 * one-axis variants ignore that origin and keep the other coordinate.
 */
#include "PMGeometry.h"

#include <gtest/gtest.h>

TEST(PMGeometry, CentresWithHalvesRoundedAwayFromZero)
{
    const QRectF rect(3, 4, 10, 10);
    const QRectF parent(100, 50, 25, 25);
    EXPECT_EQ(PMGeometry::centerInParent(rect, parent), QRectF(108, 58, 10, 10)); // 7.5 rounds to 8
    EXPECT_EQ(PMGeometry::centerHorizontallyIn(rect, parent), QRectF(8, 4, 10, 10));
    EXPECT_EQ(PMGeometry::centerVerticallyIn(rect, parent), QRectF(3, 8, 10, 10));

    // Wider than the parent: -2.5 rounds to -3.
    const QRectF wide(0, 0, 15, 15);
    const QRectF narrow(0, 0, 10, 10);
    EXPECT_EQ(PMGeometry::centerHorizontallyIn(wide, narrow).x(), -3);
    EXPECT_EQ(PMGeometry::centerVerticallyIn(wide, narrow).y(), -3);
    // The spare size of 6 by 4 gives offsets 3 and 2 without rounding, so a negative origin yields
    // -10 + 3 and -10 + 2.
    EXPECT_EQ(PMGeometry::centerInParent(QRectF(0, 0, 4, 6), QRectF(-10, -10, 10, 10)).topLeft(), QPointF(-7, -8));

    EXPECT_EQ(PMMakeRectWithSize(QPointF(1.5, 2), QSizeF(3, 4.25)), QRectF(1.5, 2, 3, 4.25));
}
