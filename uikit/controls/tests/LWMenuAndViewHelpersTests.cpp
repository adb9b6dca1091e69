/*
 * Checks the shake animation, the swipe tracker, the menu items that appear with Alt, and two view
 * helpers. Time and input are fed in by hand: the animation is set to a chosen moment, scroll
 * steps go straight to the tracker, and menu signals and key events are sent directly. So nothing
 * waits for a timer or needs an open menu. Where state matters, the tests also check that it is
 * undone or reset at the end of a shake, a gesture or a menu's showing.
 */
#include "LWMenuAndViewHelpers.h"

#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

TEST(LWShakeAnimation, AngleTableAndExcludedViewsStayPut)
{
    // The angle peaks at 4 and -4 after one and three eighths of the run, and is 0 at the start,
    // halfway and at the end.
    const std::vector<std::pair<double, double>> angles { { 0, 0 }, { 0.125, 4 }, { 0.375, -4 }, { 0.5, 0 }, { 1.0, 0 } };
    for (const auto& [progress, angle] : angles)
        EXPECT_NEAR(LWShakeAnimation::angleAtProgress(progress), angle, 1e-9) << progress;

    QWidget parent;
    auto* moving = new QWidget(&parent);
    auto* still = new QWidget(&parent);
    moving->move(10, 10);
    still->move(50, 10);
    LWShakeAnimation shake;
    shake.setTargets({ moving, still });
    shake.setExcludeViews({ still });
    EXPECT_EQ(shake.movingViews(), QList<QWidget*> { moving });
    shake.setDuration(1000);
    shake.start();
    // 125 of 1000 ms is a progress of 0.125, where the angle is 4, so the view moves from x = 10
    // to 14. The start must come first, from the resting position that stop() brings back.
    shake.setCurrentTime(125);
    EXPECT_EQ(moving->pos(), QPoint(14, 10));
    EXPECT_EQ(still->pos(), QPoint(50, 10));
    shake.stop();
    EXPECT_EQ(moving->pos(), QPoint(10, 10)) << "back in place";
}

TEST(LWSwipeTracker, OneSwipePerGestureHorizontalOnly)
{
    using S = LWSwipeTracker::Swipe;
    struct Case {
        const char* what;
        std::vector<std::pair<Qt::ScrollPhase, QPointF>> events;
        std::vector<S> expected;
    };
    // Steps add up within a gesture: -30 is too little, -60 in total swipes, and the further -60
    // is ignored. In "vertical" the sum reaches 55 sideways, more than the 50 that is enough in
    // "right", but 160 downwards outweighs it. In the last case, 50 and -50 would cancel out if
    // the sum outlived its gesture.
    const std::vector<Case> cases {
        { "left once", { { Qt::ScrollBegin, { 0, 0 } }, { Qt::ScrollUpdate, { -30, 2 } }, { Qt::ScrollUpdate, { -30, 0 } },
                           { Qt::ScrollUpdate, { -60, 0 } }, { Qt::ScrollEnd, { 0, 0 } } },
            { S::None, S::None, S::Left, S::None, S::None } },
        { "right", { { Qt::ScrollBegin, { 0, 0 } }, { Qt::ScrollUpdate, { 50, 0 } } }, { S::None, S::Right } },
        { "vertical", { { Qt::ScrollBegin, { 0, 0 } }, { Qt::ScrollUpdate, { 45, 80 } }, { Qt::ScrollUpdate, { 10, 80 } } },
            { S::None, S::None, S::None } },
        { "a new gesture swipes again", { { Qt::ScrollBegin, { 0, 0 } }, { Qt::ScrollUpdate, { 50, 0 } },
                                            { Qt::ScrollEnd, { 0, 0 } }, { Qt::ScrollBegin, { 0, 0 } }, { Qt::ScrollUpdate, { -50, 0 } } },
            { S::None, S::Right, S::None, S::None, S::Left } },
    };
    for (const Case& c : cases) {
        LWSwipeTracker tracker;
        std::vector<S> got;
        for (const auto& [phase, delta] : c.events)
            got.push_back(tracker.feed(phase, delta));
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(LWSecretMenuItemDelegate, ItemsFollowAltWhileTheMenuIsOpen)
{
    QMenu menu;
    QAction* plain = menu.addAction(QStringLiteral("Plain"));
    QAction* secret = menu.addAction(QStringLiteral("Secret"));
    LWSecretMenuItemDelegate delegate(&menu);
    delegate.setSecretMenuItem(secret); // the second outlet is not connected
    delegate._updateMenu(Qt::NoModifier);
    EXPECT_FALSE(secret->isVisible());
    emit menu.aboutToShow();
    EXPECT_TRUE(delegate.isWatching());
    // The press does not yet carry the Alt modifier and the release still does, so the delegate
    // cannot go by the event's modifiers alone.
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &altDown);
    EXPECT_TRUE(secret->isVisible());
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(&menu, &altUp);
    EXPECT_FALSE(secret->isVisible());
    EXPECT_TRUE(plain->isVisible());
    emit menu.aboutToHide();
    EXPECT_FALSE(delegate.isWatching()) << "nothing watches the menu once it is closed";
    QCoreApplication::sendEvent(&menu, &altDown);
    EXPECT_FALSE(secret->isVisible());
}

TEST(LWViewExtensions, ScrollToLastSelectedRowAndPictureOfAView)
{
    QStandardItemModel model(50, 1);
    QTableView table;
    table.setModel(&model);
    table.resize(200, 100);
    pmScrollToLastSelectedRow(&table); // no selection: nothing
    // Row 40 of 50 lies far below the visible part, so a top row above 10 shows that the table
    // really scrolled.
    table.selectionModel()->select(model.index(40, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    pmScrollToLastSelectedRow(&table);
    EXPECT_GT(table.rowAt(0), 10);
    EXPECT_EQ(lwToImage(&table).size(), QSize(200, 100));
}
