// The quick tour: slides from name/caption pairs, paging that wraps (and stays put without slides),
// the click sides, the keys, and one window per process.
#include "PMQuickTour.h"

#include <QCoreApplication>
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
