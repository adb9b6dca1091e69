/*
 * Exercises small helper functions for widgets, item models, windows, images and mouse events on
 * real Qt objects. Each test builds its own widgets or model, calls the helpers and reads the
 * outcome back through Qt's own getters, so no state passes from one test to the next. Several
 * tests also pin down what happens on missing input: no parent, no condition, no path, a null
 * window or a null image.
 */
#include "PMEventAdditions.h"
#include "PMImageAdditions.h"
#include "PMTreeControllerAdditions.h"
#include "PMViewAdditions.h"
#include "PMWindowAdditions.h"

#include <QImage>
#include <QPropertyAnimation>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

TEST(PMViewAdditions, CentringRoundsHalvesAwayFromZeroAndNeedsAParent)
{
    // Each row is parent width, child width and expected x. For 200 and 101 the half gap is 49.5
    // and goes to 50; for 100 and 103 it is -1.5 and goes to -2, so a child wider than its parent
    // sticks out on the left.
    const std::vector<std::tuple<int, int, int>> cases { { 200, 101, 50 }, { 200, 100, 50 }, { 100, 103, -2 },
        { 0, 0, 0 }, { 10, 13, -2 } };
    for (const auto& [parentWidth, width, expected] : cases) {
        QWidget parent;
        parent.resize(parentWidth, 300);
        // The parent owns the child and deletes it at the end of the pass.
        auto* child = new QWidget(&parent);
        child->setGeometry(7, 9, width, 30);
        pmCenterInParentHorizontally(child);
        EXPECT_EQ(child->x(), expected) << parentWidth << " " << width;
        EXPECT_EQ(child->y(), 9) << "the other coordinate stays";
    }
    QWidget parent;
    parent.resize(100, 101);
    auto* child = new QWidget(&parent);
    child->setGeometry(3, 4, 20, 20);
    pmCenterInParentVerticallyWithOffset(child, 5);
    EXPECT_EQ(child->pos(), QPoint(3, 41 + 5)); // 40.5 → 41

    // Without a parent there is nothing to centre in, so the position has to stay as it was.
    QWidget orphan;
    orphan.setGeometry(3, 4, 20, 20);
    pmCenterInParentHorizontally(&orphan);
    EXPECT_EQ(orphan.pos(), QPoint(3, 4));
}

TEST(PMViewAdditions, SaveAsPNGCapturesAroundTheViewItselfNotAtItsFrameOrigin)
{
    QWidget parent;
    parent.resize(400, 400);
    auto* view = new QWidget(&parent);
    view->setGeometry(150, 120, 30, 20);
    // A child widget fills its own background only with this set; the palette colour then gives
    // the picture a solid red to look for.
    view->setAutoFillBackground(true);
    QPalette red = view->palette();
    red.setColor(QPalette::Window, Qt::red);
    view->setPalette(red);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("view.png"));
    ASSERT_TRUE(pmSaveAsPNG(view, path));
    QImage saved(path);
    // The picture is the view plus 200 on every side, so 430 by 420, and pixel (215, 210) is the
    // middle of the view. Shifting the capture by the frame origin (150, 120) would move the red
    // away from there.
    ASSERT_EQ(saved.size(), QSize(30 + 400, 20 + 400));
    EXPECT_EQ(saved.pixelColor(200 + 15, 200 + 10), QColor(Qt::red)) << "the view sits 200 in from each edge";
    // The margin stays transparent: the parent's background is not drawn into it.
    EXPECT_EQ(saved.pixelColor(10, 10).alpha(), 0);
    EXPECT_FALSE(pmSaveAsPNG(view, dir.filePath(QStringLiteral("missing/folder/view.png"))));
}

TEST(PMTreeControllerAdditions, PreOrderFindsTheParentBeforeItsChildrenAndChildrenBeforeTheNextSibling)
{
    // a(x) [ b(y) [ c(x) ], d(z) ], e(z)
    QStandardItemModel model;
    // The tag is the display text and the user role holds the value searched for. Values repeat on
    // purpose: a and c carry x, d and e carry z, so the results below reveal the search order.
    auto item = [](const char* tag) {
        auto* it = new QStandardItem(QString::fromLatin1(tag));
        it->setData(QString::fromLatin1(tag).left(1) == QStringLiteral("a") || QString::fromLatin1(tag) == QStringLiteral("c")
                ? QStringLiteral("x")
                : QString::fromLatin1(tag) == QStringLiteral("b") ? QStringLiteral("y") : QStringLiteral("z"),
            Qt::UserRole);
        return it;
    };
    QStandardItem* a = item("a");
    QStandardItem* b = item("b");
    b->appendRow(item("c"));
    a->appendRow(b);
    a->appendRow(item("d"));
    model.appendRow(a);
    model.appendRow(item("e"));

    EXPECT_EQ(pmIndexPathOfObject(model, QStringLiteral("x")), PMIndexPath({ 0 }));
    EXPECT_EQ(pmIndexPathOfObject(model, QStringLiteral("y")), PMIndexPath({ 0, 0 }));
    EXPECT_EQ(pmIndexPathOfObject(model, QStringLiteral("z")), PMIndexPath({ 0, 1 })) << "d before its uncle e";
    EXPECT_EQ(pmIndexPathOfObject(model, QStringLiteral("w")), std::nullopt);
    // An empty condition finds nothing instead of matching the first node.
    EXPECT_EQ(pmIndexPathOfObjectMatchingCondition(model, {}), std::nullopt);
    EXPECT_EQ(pmIndexPathOfObjectMatchingCondition(
                  model, [](const QModelIndex& node) { return node.data().toString() == QStringLiteral("c"); }),
        PMIndexPath({ 0, 0, 0 }));

    // No path and an empty path differ: the first gives no result, the second gives the root,
    // which Qt's models denote by an invalid index. Row 5 below a, which has two children, gives
    // no result either.
    EXPECT_EQ(pmTreeNodeAtIndexPath(model, std::nullopt), std::nullopt);
    EXPECT_EQ(pmTreeNodeAtIndexPath(model, PMIndexPath {}), QModelIndex()) << "the root";
    EXPECT_EQ(pmTreeNodeAtIndexPath(model, PMIndexPath({ 0, 0, 0 }))->data().toString(), QStringLiteral("c"));
    EXPECT_EQ(pmTreeNodeAtIndexPath(model, PMIndexPath({ 0, 5 })), std::nullopt);
}

TEST(PMWindowAdditions, ResizableSwitchKeepsAWindowThatIsAlreadyInTheAskedState)
{
    QWidget window;
    window.resize(300, 200);
    EXPECT_TRUE(pmIsResizable(&window));
    pmSetResizable(&window, true);
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    pmSetResizable(&window, false);
    EXPECT_FALSE(pmIsResizable(&window));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    // Switching off twice must not make the fixed size permanent: switching on afterwards still
    // has to separate the two limits.
    pmSetResizable(&window, false);
    EXPECT_FALSE(pmIsResizable(&window));
    pmSetResizable(&window, true);
    EXPECT_NE(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(pmIsFullScreen(&window));
    EXPECT_FALSE(pmIsFullScreen(nullptr));
}

TEST(PMImageAndEventAdditions, PNGBytesKeepEveryPixelAndMovedEventsKeepTheirKind)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30));
    const QImage back = QImage::fromData(pm_pngData(image), "PNG");
    EXPECT_EQ(back.size(), QSize(4, 3));
    EXPECT_EQ(back.pixelColor(3, 2), QColor(10, 20, 30));
    EXPECT_TRUE(pm_pngData(QImage()).isEmpty());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(15, 16), QPointF(115, 116), Qt::LeftButton,
        Qt::LeftButton, Qt::ShiftModifier);
    press.setTimestamp(1234);
    // The scene position moves from (15, 16) to (40, 50), and the global one follows by the same
    // (25, 34), from (115, 116) to (140, 150).
    const auto moved = pmMouseEventWithNewLocation(press, QPointF(40, 50));
    EXPECT_EQ(moved->type(), QEvent::MouseButtonPress);
    EXPECT_EQ(moved->scenePosition(), QPointF(40, 50));
    EXPECT_EQ(moved->globalPosition(), QPointF(140, 150));
    EXPECT_EQ(moved->modifiers(), Qt::ShiftModifier);
    EXPECT_EQ(moved->timestamp(), 1234u);
}

TEST(PMViewAdditions, FadesShowBeforeAndHideAfter)
{
    QWidget parent;
    auto* view = new QWidget(&parent);
    // A child counts as visible only while its ancestors are shown, so the parent has to be shown
    // before visibility is checked.
    parent.show();
    view->hide();
    QPropertyAnimation* fadeIn = pmAnimationWithTarget(view, PMViewAnimationEffect::FadeIn);
    EXPECT_EQ(fadeIn->duration(), 250);
    fadeIn->start();
    EXPECT_TRUE(view->isVisible()) << "a fade-in shows the view first";
    // Jumping to the full duration ends the animation at once, without waiting or running an event
    // loop.
    fadeIn->setCurrentTime(250);
    EXPECT_EQ(fadeIn->state(), QAbstractAnimation::Stopped);
    QPropertyAnimation* fadeOut = pmAnimationWithTarget(view, PMViewAnimationEffect::FadeOut);
    fadeOut->start();
    fadeOut->setCurrentTime(250);
    EXPECT_FALSE(view->isVisible()) << "a fade-out hides it at its end";
}
