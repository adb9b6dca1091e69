// The unread badge: its size rules, font sizes and the images it draws.
#include "PMMessageBadge.h"

#include <QPainter>
#include <gtest/gtest.h>

TEST(PMMessageBadge, SizeShadowAndFontFollowTheWidth)
{
    const struct {
        qreal width;
        qreal side;
        bool shadow;
    } rects[] = { { 14, 14, false }, { 32, 32, false }, { 33, 13, true }, { 128, 51, true } };
    for (const auto& r : rects) {
        const PMMessageBadge badge = PMMessageBadge::makeBadgeInRect(QRectF(0, 0, r.width, 7), 3);
        EXPECT_EQ(badge.size(), QSizeF(r.side, r.side)) << r.width;
        EXPECT_EQ(badge.drawsShadow(), r.shadow) << r.width;
    }
    const struct {
        int h;
        qint64 n;
        int size;
    } fonts[] = { { 14, 9, 9 }, { 14, 12, 7 }, { 16, 9, 11 }, { 16, 120, 11 } };
    for (const auto& f : fonts)
        EXPECT_EQ(PMMessageBadge::fontPixelSize(f.h, f.n), f.size) << f.h << " " << f.n;
    EXPECT_EQ(PMMessageBadge::insetForWidth(128, true), 6);
    EXPECT_EQ(PMMessageBadge::insetForWidth(128, false), 0);
    EXPECT_EQ(TBShrinkRect(QRectF(1, 2, 10, 20), 2), QRectF(3, 4, 6, 16));
}

TEST(PMMessageBadge, ImagesAreRedDiscsAtTwoScales)
{
    const PMMessageBadge badge = PMMessageBadge::makeBadgeInRect(QRectF(0, 0, 14, 14), 4);
    ASSERT_EQ(badge.representations().size(), 2);
    EXPECT_EQ(badge.representations()[0].size(), QSize(28, 28));
    EXPECT_EQ(badge.representations()[1].size(), QSize(14, 14));
    const QImage& image = badge.representations()[1];
    // Red at the disc's lower edge (away from the digit), nothing in the corners without a shadow.
    const QColor edge = image.pixelColor(7, 12);
    EXPECT_GT(edge.red(), 150);
    EXPECT_LT(edge.green(), 60);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    const PMMessageBadge large = PMMessageBadge::makeBadgeInRect(QRectF(0, 0, 300, 300), 4);
    const QImage& shadowed = large.representations()[1];
    EXPECT_GT(qAlpha(shadowed.pixel(shadowed.width() / 2, 2)), 0); // the shadow reaches past the disc

    QImage small(16, 16, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::blue);
    QImage big(128, 128, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::blue);
    const QIcon badged = PMMessageBadge::addBadgeTo({ small, big }, 2);
    const QImage smallBadged = badged.pixmap(QSize(16, 16)).toImage();
    const QImage bigBadged = badged.pixmap(QSize(128, 128)).toImage();
    EXPECT_EQ(qAlpha(smallBadged.pixel(0, 15)), 0); // the badge alone
    EXPECT_EQ(bigBadged.pixelColor(2, 125), QColor(Qt::blue)); // the icon under the badge
    EXPECT_GT(bigBadged.pixelColor(128 - 25, 48).red(), 150); // the badge at the top right
}
