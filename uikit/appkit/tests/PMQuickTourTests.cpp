// The quick tour: slides from name/caption pairs, paging that wraps (and stays put without slides),
// the click sides, the keys, and one window per process.
#include "PMQuickTour.h"
#include "PMSkinnedControls.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QPixmap picture(const QString& name)
{
    if (name == QLatin1String("missing"))
        return {};
    QPixmap pixmap(40, 30);
    pixmap.fill(Qt::red);
    return pixmap;
}
} // namespace

TEST(PMQuickTour, SlidesPagingAndKeys)
{
    const struct {
        qsizetype n;
        qsizetype index;
        qsizetype wrapped;
    } wraps[] = { { 3, -1, 2 }, { 3, 3, 0 }, { 3, 1, 1 }, { 1, 1, 0 }, { 1, -1, 0 }, { 0, -1, 0 }, { 0, 1, 0 } };
    for (const auto& w : wraps)
        EXPECT_EQ(_PMQuickTourWindowController::wrappedIndex(w.index, w.n), w.wrapped) << w.n << " " << w.index;
    EXPECT_FALSE(_PMQuickTourSlidesView::clickGoesForward(240, 480));
    EXPECT_TRUE(_PMQuickTourSlidesView::clickGoesForward(241, 480));

    // Five elements make two pairs' worth of list: two slides, the fifth ignored; a missing picture is
    // left out and gets no bullet.
    _PMQuickTourWindowController tour({ QStringLiteral("a"), QStringLiteral("One"), QStringLiteral("missing"),
                                          QStringLiteral("Gone"), QStringLiteral("b"), QStringLiteral("Two"),
                                          QStringLiteral("c"), QStringLiteral("Three"), QStringLiteral("odd") },
        picture);
    EXPECT_EQ(tour.numberOfSlides(), 3);
    tour.show();
    tour.moveLeft();
    EXPECT_EQ(tour.selectedSlideIndex(), 2);
    EXPECT_EQ(tour.selectedBullet(), 2);
    EXPECT_EQ(tour.stripTargetX(), -2 * 480);
    QTest::keyClick(&tour, Qt::Key_Space);
    EXPECT_EQ(tour.selectedSlideIndex(), 0);
    QTest::keyClick(&tour, Qt::Key_Right);
    EXPECT_EQ(tour.selectedSlideIndex(), 1);
    QTest::mouseClick(tour.slideContentView(), Qt::LeftButton, {}, QPoint(240, 100));
    EXPECT_EQ(tour.selectedSlideIndex(), 0);
    QTest::keyClick(&tour, Qt::Key_Escape);
    EXPECT_FALSE(tour.isVisible());

    _PMQuickTourWindowController empty({}, picture);
    empty.moveLeft();
    EXPECT_EQ(empty.selectedSlideIndex(), 0);
    EXPECT_EQ(empty.stripTargetX(), 0);

    EXPECT_TRUE(PMQuickTour::showQuickTourWindowIfNeeded({ QStringLiteral("a"), QStringLiteral("One") }, picture));
    _PMQuickTourWindowController* shared = PMQuickTour::sharedController();
    EXPECT_TRUE(PMQuickTour::showQuickTourWindowIfNeeded(
        { QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("2") }, picture));
    EXPECT_EQ(PMQuickTour::sharedController(), shared);
    EXPECT_EQ(shared->numberOfSlides(), 1);
    shared->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PMQuickTour::sharedController(), nullptr);
}

TEST(PMQuickTour, TheBulletsAreDrawnFromTheirImagesAtEveryScale)
{
    _PMQuickTourWindowController tour(
        { QStringLiteral("a"), QStringLiteral("One"), QStringLiteral("b"), QStringLiteral("Two") }, picture);
    tour.show();
    ASSERT_NE(tour.bullet(0), nullptr);
    ASSERT_NE(tour.bullet(1), nullptr);
    EXPECT_EQ(tour.bullet(2), nullptr);
    EXPECT_EQ(tour.bullet(0)->size(), QSize(28, 24));
    EXPECT_EQ(tour.bullet(1)->mapTo(&tour, QPoint(0, 0)) - tour.bullet(0)->mapTo(&tour, QPoint(0, 0)), QPoint(28, 0))
        << "the cells touch, one row of 28-point columns";

    // The middle of each cell shows its image: the dark "pmqt-bullet-alt" for the slide on show, the
    // light "pmqt-bullet" for the other; the window's own colour would mean nothing was drawn.
    const QColor window = tour.palette().color(QPalette::Window);
    for (const int shown : { 0, 1 }) {
        tour.setSelectedSlideIndex(shown);
        for (const qreal scale : { 1.0, 2.0 }) {
            QImage image(tour.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            tour.render(&image);
            for (const int column : { 0, 1 }) {
                const QPoint middle = tour.bullet(column)->mapTo(&tour, QPoint(14, 12));
                const QColor colour = image.pixelColor(middle * scale);
                EXPECT_NE(colour, window) << shown << " " << scale << " " << column;
                if (column == shown)
                    EXPECT_LT(colour.lightness(), 100) << shown << " " << scale;
                else
                    EXPECT_GT(colour.lightness(), 150) << shown << " " << scale;
            }
        }
    }
}

TEST(PMQuickTour, TheStartButtonIsDrawnFromItsSpriteAtEveryScaleAndCloses)
{
    _PMQuickTourWindowController tour({ QStringLiteral("a"), QStringLiteral("One") }, picture);
    PMThreePartButton* start = tour.startButton();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->hasTiles()) << "the sprite pmqt-start-button is there";
    EXPECT_EQ(start->text(), QStringLiteral("Start LernwickTests"));
    tour.show();
    EXPECT_EQ(start->height(), 32) << "one row of the sprite";
    EXPECT_GE(start->width(), 2 * 14);

    // Offscreen, the button's left cap (away from the title) shows the sprite's blue at scale 1 and 2,
    // and the pill's rounded corner lets the window show through.
    const QPoint cap = start->mapTo(&tour, QPoint(7, start->height() / 2));
    const QPoint corner = start->mapTo(&tour, QPoint(0, 0));
    for (const qreal scale : { 1.0, 2.0 }) {
        QImage image(tour.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        tour.render(&image);
        const QColor capColour = image.pixelColor(cap * scale);
        EXPECT_GT(capColour.blue(), 150) << scale;
        EXPECT_GT(capColour.blue(), capColour.red() + 60) << scale;
        EXPECT_EQ(image.pixelColor(corner * scale), tour.palette().color(QPalette::Window)) << scale;
    }

    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_FALSE(tour.isVisible());
}
