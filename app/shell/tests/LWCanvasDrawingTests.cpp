/*
 * Checks the dots row and the window shadow in two steps: first the rectangles that a static
 * function works out from a size alone, then the pixels of a widget rendered into a transparent
 * image. The expected pixels follow from those rectangles, so a change of geometry has to be
 * carried into both. Each widget needs its size set before it is rendered, since the image takes
 * its size from it.
 */
#include "LWDotsProgressView.h"
#include "LWShadowView.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage render(QWidget& widget)
{
    // Without the window background flag, whatever the widget leaves unpainted stays transparent,
    // so alpha 0 means that nothing was drawn there.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(LWDotsProgressView, DotsSitInWholeSlotsFromTheLeftWithTheSelectedOneARing)
{
    // 12 dots in 100 pixels: slots of 8, discs at 2, 10, ... 90, the selected 7-pixel ring at 73.
    const QList<QRectF> rects = LWDotsProgressView::dotRectsForSize(QSizeF(100, 20), 12, 9);
    // Stops the test on a wrong count, because the loop below expects one rectangle per dot.
    ASSERT_EQ(rects.size(), 12);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 9) {
            // The ring is 7 wide and starts at 8 * 9 + 1 = 73, one pixel before the disc it
            // replaces, so both share the centre 76.5.
            EXPECT_EQ(rects[i], QRectF(73, 6, 7, 7));
        } else {
            // y = round(20 / 2 - 2.5) = 8 on the y-up surface: rows 7 ... 11 from the top.
            EXPECT_EQ(rects[i], QRectF(2 + 8 * i, 7, 5, 5));
        }
    }
    // Valid indexes run from 0 to 11, so 12 selects nothing and every dot stays a 5-pixel disc.
    const QList<QRectF> outOfRange = LWDotsProgressView::dotRectsForSize(QSizeF(100, 20), 12, 12);
    for (const QRectF& rect : outOfRange)
        EXPECT_EQ(rect.width(), 5);
    EXPECT_TRUE(LWDotsProgressView::dotRectsForSize(QSizeF(100, 20), 0, 0).isEmpty());
}

TEST(LWDotsProgressView, DrawsRedDiscsAndARingCentredInTheHeight)
{
    LWDotsProgressView view;
    view.resize(100, 20);
    view.setNumberOfDots(12);
    view.setSelectedDotIndex(9);
    const QImage image = render(view);
    const QColor discCentre = image.pixelColor(4, 9);
    EXPECT_EQ(discCentre, QColor(Qt::red));
    // A disc covers rows 7 to 11: its top row is painted, the row below it is not.
    EXPECT_GT(image.pixelColor(4, 7).alpha(), 128);
    EXPECT_EQ(image.pixelColor(4, 12).alpha(), 0);
    // The ring is hollow.
    EXPECT_EQ(image.pixelColor(76, 9).alpha(), 0);
    // The ring spans columns 73 to 79: 76 is its middle and 73 its left edge, which may be only
    // partly covered.
    EXPECT_GT(image.pixelColor(73, 9).alpha(), 0);
}

TEST(LWShadowView, ShadesOnlyOutsideItsOutline)
{
    LWShadowView view;
    view.resize(400, 300);
    EXPECT_EQ(LWShadowView::outlineRectForSize(view.size()), QRectF(10, 11, 380, 279));
    const QImage image = render(view);
    // The outline covers columns 10 to 389 and rows 11 to 289, so these are its outermost pixels
    // and its middle. The outside points lie two pixels beyond each edge.
    for (const QPoint inside :
        { QPoint(10, 150), QPoint(389, 150), QPoint(200, 11), QPoint(200, 289), QPoint(200, 150) })
        EXPECT_EQ(image.pixelColor(inside).alpha(), 0) << inside.x() << "," << inside.y();
    for (const QPoint outside : { QPoint(8, 150), QPoint(391, 150), QPoint(200, 9), QPoint(200, 291) })
        EXPECT_GT(image.pixelColor(outside).alpha(), 0) << outside.x() << "," << outside.y();
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

} // namespace
