/*
 * Checks the arithmetic behind skinned controls: how a sprite is cut into tiles, how long a
 * progress bar is drawn, and which row of a button's sprite belongs to which state. Much of it
 * calls static functions with plain numbers, so no window is needed. Where real pixels matter, a
 * sprite is painted in memory with a different colour in each cell, so that a tile's colour tells
 * where it was cut. The button is also tried as an object, because its cap width has to be set
 * before its tiles are prepared.
 */
#include "PMMultiPartImage.h"
#include "PMSkinnedControls.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A sprite of 3 × 3 coloured cells, at the given pixel ratio.
QPixmap cellSprite(const QSize& size, qreal ratio)
{
    // The image is made in device pixels: 30 × 30 at ratio 2 gives 60 × 60 with cells of 20. Its
    // memory starts uninitialised and the cells use whole-number division, so pick sizes that
    // divide by three.
    QImage image(size * ratio, QImage::Format_ARGB32);
    QPainter painter(&image);
    const int cw = image.width() / 3;
    const int ch = image.height() / 3;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            painter.fillRect(column * cw, row * ch, cw, ch, QColor::fromRgb(40 + column * 80, 40 + row * 80, 7));
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    // The ratio is set after painting; set earlier on the image, it would have scaled the
    // painter's coordinates as well.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

TEST(PMMultiPartImage, CutsKeepFractionsAndTheSpritesPixelRatio)
{
    const auto three = PMMultiPartImage::cutRects(QSizeF(100, 20), false);
    EXPECT_NEAR(three[PMMultiPartImage::CenterFill].x(), 33.333, 0.001);
    EXPECT_NEAR(three[PMMultiPartImage::RightEdgeFill].width(), 33.333, 0.001);
    EXPECT_EQ(three[PMMultiPartImage::CenterFill].height(), 20);
    EXPECT_TRUE(three[PMMultiPartImage::TopLeftCorner].isNull()) << "a three-part image has one row";
    const auto nine = PMMultiPartImage::cutRects(QSizeF(30, 60), true);
    EXPECT_EQ(nine[PMMultiPartImage::TopRightCorner], QRectF(20, 0, 10, 20)) << "the top row is at the top";
    EXPECT_EQ(nine[PMMultiPartImage::BottomLeftCorner], QRectF(0, 40, 10, 20));

    const auto image = PMMultiPartImage::initNinePartImageWithTiles(cellSprite(QSize(30, 30), 2));
    ASSERT_TRUE(image.has_value());
    const QPixmap corner = image->tile(PMMultiPartImage::BottomRightCorner);
    EXPECT_EQ(corner.devicePixelRatio(), 2);
    // QPixmap::size() counts device pixels, so 20 × 20 at ratio 2 is a tile of 10 × 10 points. The
    // pixel at (10, 10) lies in its middle, and column 2, row 2 has the colour 40 + 2 * 80 = 200.
    EXPECT_EQ(corner.size(), QSize(20, 20));
    EXPECT_EQ(corner.toImage().pixelColor(10, 10), QColor::fromRgb(200, 200, 7));
    EXPECT_FALSE(PMMultiPartImage::initThreePartImageWithTiles(std::nullopt, false).has_value());
}

TEST(PMSkinnableProgressBar, BarRectangle)
{
    struct Case {
        double width, percent, margin;
        QSizeF background, bar;
        QRectF expected;
    };
    // At 50 percent with margin 10 the width is (300 - 20) / 2 = 140, and y is (20 - 12) / 2 = 4.
    // With a height of 13 the offset 3.5 becomes 4. One percent would be 3 wide but is raised to
    // 20, room for two pieces of 10. Zero and negative values give an empty rectangle, while 150
    // percent is not capped and gives 450.
    const std::vector<Case> cases {
        { 300, 0, 0, { 10, 20 }, { 10, 13 }, {} },
        { 300, 1, 0, { 10, 20 }, { 10, 13 }, { 0, 4, 20, 13 } },
        { 300, 50, 10, { 10, 20 }, { 10, 12 }, { 10, 4, 140, 12 } },
        { 300, 150, 0, { 10, 20 }, { 10, 13 }, { 0, 4, 450, 13 } },
        { 300, -5, 0, { 10, 20 }, { 10, 13 }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PMSkinnableProgressBar::barRect(c.width, c.percent, c.margin, c.background, c.bar), c.expected)
            << c.percent;
}

TEST(PMThreePartButton, RowsByStateCapsAndFitting)
{
    // The nine rectangles run row by row, so the index is row * 3 + column. Index 5 is the right
    // cap of the second row, and 7 is the middle of the third. The middle is 60 - 2 * 10 = 40
    // wide.
    const auto rects = PMThreePartButton::tileRects(QSizeF(60, 90), 10);
    EXPECT_EQ(rects[0], QRectF(0, 0, 10, 30)) << "normal: the top row";
    EXPECT_EQ(rects[1], QRectF(10, 0, 40, 30));
    EXPECT_EQ(rects[5], QRectF(50, 30, 10, 30));
    EXPECT_EQ(rects[7], QRectF(10, 60, 40, 30));
    // 91 / 3 leaves rows of 30 and one row over. The first row starts at 1 and the third at 1 + 2
    // * 30 = 61.
    const auto uneven = PMThreePartButton::tileRects(QSizeF(60, 91), 10);
    EXPECT_EQ(uneven[0].y(), 1) << "the spare pixel row stays at the top of the sprite";
    EXPECT_EQ(uneven[6].y(), 61);

    using Look = PMThreePartButton::Look;
    EXPECT_EQ(PMThreePartButton::lookFor(false, false), Look::Normal);
    EXPECT_EQ(PMThreePartButton::lookFor(false, true), Look::PointerOver);
    // Pressed wins when the pointer is over the button too.
    EXPECT_EQ(PMThreePartButton::lookFor(true, true), Look::Pressed);
    // The text width plus a cap on both sides: 50 + 2 * 12 = 74.
    EXPECT_EQ(PMThreePartButton::fittingWidth(50, 12), 74);

    PMThreePartButton button;
    button.prepareTiles(cellSprite(QSize(60, 90), 1));
    EXPECT_FALSE(button.hasTiles()) << "no cap width: no tiles";
    // Setting the width is followed by a second prepareTiles, since the first call had no cap
    // width to cut with.
    button.setCapWidth(10);
    button.prepareTiles(cellSprite(QSize(60, 90), 1));
    EXPECT_TRUE(button.hasTiles());
}
