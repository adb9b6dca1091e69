// The progress bar, dimming cover, confidence strip, colour disc and the deck's ring chart, drawn
// offscreen and probed by pixel.
#include "LWDeckProgressViews.h"
#include "LWProgressViews.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Drawing without the window background leaves unpainted pixels transparent, which the alpha
// checks below depend on.
QImage render(QWidget& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixel `radius` from the centre of a 100 x 100 image at `degrees` counter-clockwise from three
// o'clock, as seen on screen.
QColor pixelAt(const QImage& image, double degrees, double radius)
{
    // Rows are counted downwards in an image, so the sine is subtracted: 90 degrees at radius 40
    // is the pixel (50, 10), above the centre.
    const double a = degrees * M_PI / 180.0;
    return image.pixelColor(int(50 + radius * std::cos(a)), int(50 - radius * std::sin(a)));
}

} // namespace

TEST(LWRectangularProgressView, BarGrowsFromTheMiddleIntoItsHalf)
{
    using V = LWRectangularProgressView;
    // The percentage applies to one half of the view: 50 percent of 100 pixels is a bar 50 wide,
    // starting at the middle and running right for direction 1 or left for -1. The label always
    // takes the half opposite in neither case: it shares the half of its bar.
    EXPECT_EQ(V::layoutFor({ 200, 20 }, 1, 50).bar, QRect(100, 0, 50, 20));
    EXPECT_EQ(V::layoutFor({ 200, 20 }, 1, 50).label, QRect(101, -2, 98, 20));
    EXPECT_EQ(V::layoutFor({ 200, 20 }, -1, 50).bar, QRect(50, 0, 50, 20));
    EXPECT_EQ(V::layoutFor({ 200, 20 }, -1, 50).label, QRect(1, -2, 98, 20));
    // Direction 0 belongs to neither half, so bar and label are empty even with progress set.
    EXPECT_TRUE(V::layoutFor({ 200, 20 }, 0, 50).bar.isEmpty());
    EXPECT_TRUE(V::layoutFor({ 200, 20 }, 0, 50).label.isEmpty());

    V view;
    view.resize(200, 20);
    view.setProgressColor(QColor(Qt::red));
    view.setRelativeProgress(50);
    view.setDirection(1);
    QImage image = render(view);
    EXPECT_EQ(image.pixelColor(125, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(75, 10).red(), image.pixelColor(75, 10).green()) << "grey in the other half";
    view.setDirection(-1);
    image = render(view);
    EXPECT_EQ(image.pixelColor(75, 10), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(125, 10), QColor(Qt::red));
    view.setRelativeProgress(0);
    // Column 99 touches the middle on the left, the side in force here, so a bar of even one pixel
    // would show.
    EXPECT_NE(render(view).pixelColor(99, 10), QColor(Qt::red));
}

TEST(LWProgressViews, IndicatorCoverAndColourDisc)
{
    LWBigProgressIndicatorView cover;
    cover.awakeFromNib();
    ASSERT_NE(cover.progressIndicator(), nullptr);
    // Only the two ends act: 1 starts the animation, 0 stops and hides the indicator, and 0.5
    // leaves it running.
    cover.setAlphaValue(1);
    EXPECT_TRUE(cover.progressIndicator()->isAnimating());
    cover.setAlphaValue(0.5);
    EXPECT_TRUE(cover.progressIndicator()->isAnimating()) << "in-between values change nothing more";
    cover.setAlphaValue(0);
    EXPECT_FALSE(cover.progressIndicator()->isAnimating());
    EXPECT_TRUE(cover.progressIndicator()->isHidden());

    const QColor active = LWCircularColorView::fillColor(QColor(Qt::red), true);
    EXPECT_NEAR(active.redF(), 1.0, 0.01);
    EXPECT_NEAR(active.greenF(), 0.2, 0.01);
    const QColor inactive = LWCircularColorView::fillColor(QColor(Qt::red), false);
    // The expected red is 0.1 + 0.6 = 0.7 against 0.6 for green, so an inactive disc is close to
    // grey.
    EXPECT_NEAR(inactive.redF(), 0.1 + 0.9 * 2 / 3.0, 0.01);
    EXPECT_NEAR(inactive.greenF(), 0.6, 0.01);
    LWCircularColorView disc;
    disc.setCustomTag(7);
    EXPECT_EQ(disc.tag(), 7);
}

TEST(LWCircularDeckStatusView, RingOfTwoSharesAroundTheCentre)
{
    LWCircularDeckStatusView view;
    view.resize(100, 100);
    // The ring starts at the top (90 degrees) and runs counter-clockwise. 25 percent is 90 degrees
    // and ends at 180; 10 percent is 36 more and ends at 216. The probes at 135 and 198 hit the
    // middle of each share, and 300 lies in the grey rest.
    view.setProgress({ 25, 10 });
    const QImage image = render(view);
    const QColor green = pixelAt(image, 135, 40);
    EXPECT_GT(green.green(), 200);
    EXPECT_LT(green.red(), 50);
    const QColor red = pixelAt(image, 198, 40);
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 50);
    const QColor grey = pixelAt(image, 300, 40);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.alpha(), 255);
    EXPECT_EQ(image.pixelColor(50, 40), QColor(0xB9, 0xB9, 0xB9)) << "the centre disc";

    view.setProgress({ 0, 0 });
    const QImage empty = render(view);
    // The rest of a ring with shares was fully opaque above; without shares the whole ring becomes
    // translucent.
    EXPECT_LT(pixelAt(empty, 135, 40).alpha(), 255) << "pale without shares";
    EXPECT_EQ(pixelAt(empty, 135, 40).red(), pixelAt(empty, 135, 40).green());

    EXPECT_EQ(LWCircularDeckStatusView::labelText(66.6), QStringLiteral("67%"));
    // Zero gives no text at all rather than "0%".
    EXPECT_EQ(LWCircularDeckStatusView::labelText(0), std::nullopt);
    EXPECT_EQ(LWCircularDeckStatusView::anglesFor({ 25, 10 }).greenEnd, 180);
    EXPECT_EQ(LWCircularDeckStatusView::anglesFor({ 25, 10 }).redEnd, 216);

    LWCircularProgressView disc;
    disc.resize(100, 100);
    // No pie colour is set yet, so nothing is painted.
    EXPECT_EQ(render(disc).pixelColor(50, 50).alpha(), 0);
    disc.setPieColor(QColor(Qt::blue));
    disc.setProgessUpToOneHundredPercent(10);
    EXPECT_EQ(render(disc).pixelColor(20, 50), QColor(Qt::blue)) << "a full disc whatever the percentage";
}

TEST(LWCircularDeckStatusView, ThePercentageStaysInsideTheGreyMiddle)
{
    // Texts of one, two and three digits, since a longer one needs more room in the middle.
    for (const double percentage : { 7.0, 42.0, 100.0 }) {
        SCOPED_TRACE(percentage);
        LWCircularDeckStatusView view;
        view.resize(100, 100);
        QPalette palette = view.palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        view.setPalette(palette);
        // The shares add up to 100, so the whole ring is coloured and a dark pixel on it can only
        // come from the black text.
        view.setProgress({ 70, 30 });
        view.setOverallPercentage(percentage);
        const QImage image = render(view);
        // No dark text pixel on the coloured ring (radius 25 to 50 around the centre).
        int onRing = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                // The half moves the measurement to the middle of the pixel. Taking 27 to 48
                // leaves a margin of two pixels inside the ring's edges, where smoothed drawing
                // mixes neighbouring colours.
                const double r = std::hypot(x + 0.5 - 50, y + 0.5 - 50);
                const QColor c = image.pixelColor(x, y);
                if (r > 27 && r < 48 && c.red() < 90 && c.green() < 90 && c.blue() < 90)
                    ++onRing;
            }
        }
        EXPECT_EQ(onRing, 0);
    }
}
