/*
 * Checks the small custom controls through their public methods and through synthetic events: star
 * rating field, rate menu item, split view, key path animation, background image and badges. Most
 * tests reuse one object through a series of steps, so an expected value often depends on the step
 * before it. Mouse moves and leave events are sent straight to the widgets, without moving the
 * real pointer.
 */
#include "LWButtons.h"
#include "PMBackgroundImageView.h"
#include "PMBadgeImageView.h"
#include "PMKeyPathAnimation.h"
#include "PMRateAppMenuItem.h"
#include "PMSplitView.h"
#include "PMStarRatingTextField.h"
#include "UserDefaults.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(PMStarRatingTextField, RatingFromPointerAndValueIsBoundedAtBothEnds)
{
    // The pairs follow x / 14 rounded up and held between 0 and 5: 14 gives 1, 15 gives 2, 57
    // gives 5. The large values of either sign check that the bounds hold far outside the field.
    const std::vector<std::pair<double, quint64>> pointer { { 15, 2 }, { 14, 1 }, { 0, 0 }, { -1, 0 }, { -0.01, 0 },
        { -1e9, 0 }, { 0.5, 1 }, { 56, 4 }, { 57, 5 }, { 70, 5 }, { 1e12, 5 } };
    for (const auto& [x, rating] : pointer)
        EXPECT_EQ(PMStarRatingTextField::ratingForPointerX(x), rating) << x;

    PMStarRatingTextField field;
    EXPECT_EQ(field.text(), QStringLiteral("☆☆☆☆☆"));
    field.setRating(3);
    EXPECT_EQ(field.text(), QStringLiteral("★★★☆☆"));
    // A rating above the number of stars is cut to five, not refused.
    field.setRating(9);
    EXPECT_EQ(field.rating(), 5u);
    EXPECT_EQ(field.text(), QStringLiteral("★★★★★"));
}

TEST(PMStarRatingTextField, PointerLeftOfTheFieldClearsTheStarsAndKeysChangeTheRating)
{
    QWidget window;
    auto* field = new PMStarRatingTextField(&window);
    field->setGeometry(30, 0, 84, 20);
    window.show();
    field->setRating(4);
    // Sends a move with no button held, as hovering does, with the local point also mapped to
    // window and screen coordinates, because the field does not sit at the window's origin.
    const auto moveTo = [field](double x) {
        const QPointF local(x, 5);
        QMouseEvent move(QEvent::MouseMove, local, field->mapTo(field->window(), local),
            field->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &move);
    };
    moveTo(-3);
    EXPECT_EQ(field->rating(), 0u) << "a pointer just left of the field lights no star";
    // 29 / 14 is a little over 2, so the third star is lit. The key presses below start from this
    // 3.
    moveTo(29);
    EXPECT_EQ(field->rating(), 3u);

    // Order matters, as each key acts on the rating left by the one before: 3 becomes 4 with Right
    // and 5 with End, and Up stays at 5. Down at the end shows the same stop at 0.
    const std::vector<std::pair<int, quint64>> keys { { Qt::Key_Right, 4 }, { Qt::Key_End, 5 }, { Qt::Key_Up, 5 },
        { Qt::Key_2, 2 }, { Qt::Key_Left, 1 }, { Qt::Key_Home, 0 }, { Qt::Key_Down, 0 } };
    for (const auto& [key, rating] : keys) {
        QTest::keyClick(field, Qt::Key(key));
        EXPECT_EQ(field->rating(), rating) << key;
    }
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Rating"));
    EXPECT_EQ(field->focusPolicy(), Qt::StrongFocus);
}

TEST(PMRateAppMenuItem, BoldTitleWithVersionUntilUsedThenPlainUntilTheVersionChanges)
{
    // Declared before the defaults so that the folder outlives the object whose file lies in it.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    QMenu menu;
    PMRateAppMenuItem item(QStringLiteral("Rate Lernwick"), defaults, QStringLiteral("2.1"));
    QSignalSpy triggered(&item, &QAction::triggered);
    auto* view = static_cast<PMRateAppMenuItemView*>(item.requestWidget(&menu));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->label()->text(), QStringLiteral("Rate Lernwick v2.1…"));
    EXPECT_TRUE(view->label()->font().bold());
    EXPECT_GE(view->width(), PMRateAppMenuItemView::fittingWidth(view->label()->sizeHint().width()));

    view->starRating()->setRating(4);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_EQ(view->starRating()->rating(), 0u) << "leaving clears the stars";

    // Return on the view has to do everything at once: trigger the action, check it, store version
    // 2.1 as the last rated one, and drop the version and the bold type from the title.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_TRUE(item.isChecked());
    EXPECT_EQ(defaults.stringForKey(PMRateAppMenuItemView::kLastRatedVersionKey), QStringLiteral("2.1"));
    EXPECT_EQ(view->label()->text(), QStringLiteral("Rate Lernwick…"));
    EXPECT_FALSE(view->label()->font().bold());

    // Shares the defaults that now hold 2.1. Since 2.2 differs from that, the title is bold and
    // carries its version again.
    PMRateAppMenuItemView newer(&item, defaults, QStringLiteral("2.2"));
    newer.setBaseTitle(QStringLiteral("Rate Lernwick"));
    EXPECT_EQ(newer.label()->text(), QStringLiteral("Rate Lernwick v2.2…"));
    EXPECT_TRUE(newer.label()->font().bold());
}

TEST(PMSplitView, DividerColourFromHexTextOrThePalette)
{
    PMSplitView split;
    EXPECT_EQ(split.dividerColor(), split.palette().color(QPalette::Mid));
    // Hex text is given without a leading "#". Text that cannot be read as a colour gives black,
    // whereas setting no colour returns to the palette's.
    split.setDividerHexColor(QStringLiteral("9da3a9"));
    EXPECT_EQ(split.dividerColor(), QColor(0x9d, 0xa3, 0xa9));
    split.setDividerHexColor(QStringLiteral("not a colour"));
    EXPECT_EQ(split.dividerColor(), QColor(Qt::black));
    split.setDividerColor(std::nullopt);
    EXPECT_EQ(split.dividerColor(), split.palette().color(QPalette::Mid));
}

TEST(PMKeyPathAnimation, PlainProgressWhateverTheCurveAndNestedKeyPaths)
{
    QObject target;
    QObject child;
    target.setProperty("child", QVariant::fromValue(&child));
    // The path goes through the object held in the "child" property and writes "level" on that
    // object, not on the target.
    auto* animation = PMKeyPathAnimation::animationForTarget(&target, QStringLiteral("child.level"), 10, 20, &target);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setDuration(1000);
    // Setting the time by hand needs neither a running event loop nor any waiting. Halfway, the
    // value is 10 + 0.5 * (20 - 10) = 15.
    animation->setCurrentTime(500);
    EXPECT_DOUBLE_EQ(child.property("level").toDouble(), 15.0);
    animation->setCurrentTime(1000);
    EXPECT_DOUBLE_EQ(child.property("level").toDouble(), 20.0);
    // A path whose first step leads to no object is reported by the result.
    EXPECT_FALSE(PMKeyPathAnimation::setValueForKeyPath(&target, QStringLiteral("missing.level"), 1));
}

TEST(PMBackgroundImageView, OpacityRule)
{
    // With fade on and the view not active the result is 0.4, for 50 percent as for 0. Otherwise
    // the percentage counts, and zero or less means fully opaque rather than invisible.
    const std::vector<std::tuple<double, bool, bool, double>> cases { { 50, false, true, 0.5 }, { 50, true, false, 0.4 },
        { 50, true, true, 0.5 }, { 0, false, false, 1.0 }, { -3, false, true, 1.0 }, { 0, true, false, 0.4 } };
    for (const auto& [percent, fade, active, expected] : cases)
        EXPECT_DOUBLE_EQ(PMBackgroundImageView::drawingOpacity(percent, fade, active), expected);
    PMBackgroundImageView view;
    view.setImageName(QStringLiteral("NoSuchImage"));
    EXPECT_FALSE(view.image().has_value());
}

TEST(PMBadgeImageViewAndBadgedButton, CountOfOneOrMoreShowsTheBadgeOtherwiseNone)
{
    PMBadgeImageView view;
    view.resize(20, 20);
    LWBadgedButton button;
    button.resize(40, 30);
    // View and button are kept through all the cases, so the badge must also vanish and come back.
    // The last count has to stay 1, because the check after the loop sets 1 again.
    const struct {
        qint64 count;
        bool shown;
    } cases[] = { { 5, true }, { 0, false }, { -3, false }, { 12, true }, { 1, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        view.setBadgeValue(c.count);
        button.setBadgeValue(c.count);
        EXPECT_EQ(view.badge().has_value(), c.shown);
        EXPECT_EQ(view.pixmap().isNull(), !c.shown);
        EXPECT_EQ(button.badgeImage().has_value(), c.shown);
        if (c.shown) {
            EXPECT_EQ(view.badge()->size(), QSizeF(20, 20)); // made for the view's bounds
            EXPECT_EQ(button.badgeImage()->size(), QSizeF(14, 14));
        }
    }
    // The count the button already has rebuilds nothing.
    const qint64 key = button.badgeImage()->representations().first().cacheKey();
    // A rebuilt QImage would have another cacheKey, so an equal key shows that the picture was
    // kept.
    button.setBadgeValue(1);
    EXPECT_EQ(button.badgeImage()->representations().first().cacheKey(), key);
}
