// The indicator field's layout and clicks, the boxes' geometry and the selection colours.
#include "LWBoxes.h"
#include "LWButtons.h"
#include "LWCustomBackgroundOutlineView.h"
#include "LWIndicatorTextField.h"
#include "LWSourceListRows.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTest>
#include <gtest/gtest.h>

TEST(LWIndicatorTextField, LayoutCentresTheTextAndNarrowsItForTheIndicator)
{
    // Stands in for font measuring: the text takes exactly the width it is offered, so the
    // expected numbers do not depend on installed fonts.
    const auto measureAsIs = [](int width) { return width; };
    struct Case {
        int field;
        QSize text;
        bool indicator;
        QRect textRect, indicatorRect;
    };
    // The text starts at (field - text) / 2 and the indicator follows it. With 200 and 80 that is
    // 60, and the indicator sits at 140. With 100 the text would end at 90 and leave no room for
    // 17 more, so it is cut to 73 and the indicator ends at 100. With 50 the start is -15, the
    // indicator moves to 33 and the text keeps 48.
    const std::vector<Case> cases {
        { 200, { 80, 17 }, true, { 60, 0, 80, 17 }, { 140, 0, 17, 17 } },
        { 100, { 80, 17 }, true, { 10, 0, 73, 17 }, { 83, 0, 17, 17 } },
        { 100, { 80, 17 }, false, { 10, 0, 80, 17 }, {} },
        { 50, { 80, 17 }, true, { -15, 0, 48, 17 }, { 33, 0, 17, 17 } },
    };
    for (const Case& c : cases) {
        const auto layout = LWIndicatorTextField::layoutFor(c.field, c.text, c.indicator, measureAsIs);
        EXPECT_EQ(layout.text, c.textRect) << c.field;
        EXPECT_EQ(layout.indicator, c.indicatorRect) << c.field;
    }
    // The narrowed text is measured again (an ellipsis may need less room).
    const auto remeasured = LWIndicatorTextField::layoutFor(100, { 80, 17 }, true, [](int) { return 70; });
    // The text still starts at 10, but the measuring answers 70 for the narrowed width, so the
    // indicator follows at 80 and not at 83.
    EXPECT_EQ(remeasured.indicator.x(), 80);
}

TEST(LWIndicatorTextField, IndicatorNeedsAMenuAndOpensItOnlyOnARelease)
{
    LWIndicatorTextField field;
    field.setText(QStringLiteral("All Cards"));
    field.resize(200, 20);
    field.setShowIndicator(true);
    EXPECT_FALSE(field.isIndicatorVisible()) << "no menu yet";
    QMenu menu;
    field.setIndicatorMenu(&menu);
    EXPECT_TRUE(field.isIndicatorVisible());
    int opened = 0;
    // The opener is replaced by a counter, so no real menu pops up and holds up the test.
    field.setMenuOpenerForTesting([&opened](QMenu*, QPoint) { ++opened; });
    const QPoint onIndicator = field.indicatorRect().center();
    // A press only highlights the indicator. Releasing at (2, 2), away from it, drops the
    // highlight and opens nothing; a release on it opens the menu.
    QTest::mousePress(&field, Qt::LeftButton, {}, onIndicator);
    EXPECT_TRUE(field.isIndicatorHighlighted());
    QTest::mouseRelease(&field, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(field.isIndicatorHighlighted());
    EXPECT_EQ(opened, 0) << "released outside";
    QTest::mousePress(&field, Qt::LeftButton, {}, onIndicator);
    QTest::mouseRelease(&field, Qt::LeftButton, {}, onIndicator);
    EXPECT_EQ(opened, 1);
    QTest::keyClick(&field, Qt::Key_Space);
    EXPECT_EQ(opened, 2) << "the keyboard opens it too";
}

TEST(LWBoxes, BorderLineShadowImagePlaceAndSwallowedClicks)
{
    LWBorderedBox bordered;
    bordered.resize(300, 40);
    bordered.setBorderColor(QColor(Qt::red));
    const QImage picture = bordered.grab().toImage();
    // Sampled halfway along the 300 pixel width, in the first and the last of the 40 rows.
    EXPECT_EQ(picture.pixelColor(150, 0), QColor(Qt::red)) << "the line is along the top";
    EXPECT_NE(picture.pixelColor(150, 39), QColor(Qt::red));

    // The shadow spans the full width, and its top is 100 - 12 - 5 = 83. The image's own width of
    // 10 does not appear in the result.
    EXPECT_EQ(LWShadowBox::shadowRect(QSize(200, 100), QSizeF(10, 12), 5), QRectF(0, 83, 200, 12));

    QWidget window;
    int parentPresses = 0;
    // Qt offers a mouse press that a widget ignores to its parent. This parent counts such
    // presses, so a count of 0 shows that the box kept the click for itself.
    struct Counting : QWidget {
        int* presses;
        explicit Counting(int* p) : presses(p) { }
        void mousePressEvent(QMouseEvent*) override { ++*presses; }
    } behind(&parentPresses);
    auto* proof = new LWClickProofBox(&behind);
    proof->resize(50, 50);
    QTest::mouseClick(proof, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(parentPresses, 0);

    int moves = 0;
    LWBottomToolbarBox strip;
    // Replaces the window system's move. The comma expression counts the call and then returns
    // true, as if the move had begun.
    strip.setSystemMoveForTesting([&moves](QWindow*) { return ++moves, true; });
    strip.resize(200, 24);
    // The strip has to be shown to get a window, which the move callback takes as its argument.
    strip.show();
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(moves, 1);
}

TEST(LWSourceListRows, EmphasisChoosesTheColourSetAndCellsIgnoreTheStyleTheyAreGiven)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    const auto focused = LWSourceListTableRowView::selectionFills(QSize(100, 20), true, light);
    // An ASSERT, because the lines below index the list. For a height of 20, fill 3 covers row 1,
    // fill 0 covers rows 2 to 18 and fill 1 covers row 19.
    ASSERT_EQ(focused.size(), 4);
    EXPECT_EQ(focused[0].rect, QRect(0, 2, 100, 17));
    EXPECT_EQ(focused[0].color, QColor(0x69, 0xb0, 0xe5)) << "lighter at the top";
    EXPECT_EQ(focused[1].rect, QRect(0, 19, 100, 1));
    EXPECT_EQ(focused[1].color, QColor(0x31, 0x7a, 0xc2));
    EXPECT_EQ(focused[2].color, QColor(0x5b, 0xa4, 0xdf));
    EXPECT_EQ(focused[3].rect, QRect(0, 1, 100, 1));
    const auto unfocused = LWSourceListTableRowView::selectionFills(QSize(100, 20), false, light);
    EXPECT_EQ(unfocused[0].gradientTo, QColor(0x9c, 0xaa, 0xc6));

    LWSelectableTableCellView cell;
    auto* label = new QLabel(&cell);
    // The null entry checks that an unconnected text field does no harm when the selection
    // changes.
    cell.setTextFields({ label, nullptr });
    // Asking for Dark has no effect while the cell is not selected; only setIsSelected() changes
    // the style, and it also switches the label to the highlighted text colour.
    cell.setBackgroundStyle(LWSelectableTableCellView::BackgroundStyle::Dark);
    EXPECT_EQ(cell.backgroundStyle(), LWSelectableTableCellView::BackgroundStyle::Light);
    cell.setIsSelected(true);
    EXPECT_EQ(cell.backgroundStyle(), LWSelectableTableCellView::BackgroundStyle::Dark);
    EXPECT_EQ(label->foregroundRole(), QPalette::HighlightedText);
}

TEST(LWToolbarImageView, ClickOrKeyTriggersTheAction)
{
    LWToolbarImageView view;
    view.resize(20, 20);
    QAction action;
    QSignalSpy triggered(&action, &QAction::triggered);
    QSignalSpy clicked(&view, &LWToolbarImageView::clicked);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.size(), 1) << "without an action it reports the click";
    // From here on the action takes the place of the signal: the click and the Space key trigger
    // it twice, while the count of clicked stays at 1.
    view.setAction(&action);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(triggered.size(), 2);
    EXPECT_EQ(clicked.size(), 1);
}

TEST(LWCustomBackgroundOutlineView, KeepsItsColourForItsOwnerAndDrawsAsAPlainTreeView)
{
    QStandardItemModel model;
    for (const char* name : { "Topic", "Card" })
        model.appendRow(new QStandardItem(QString::fromLatin1(name)));
    LWCustomBackgroundOutlineView outline;
    EXPECT_FALSE(outline.lwBackgroundColor());
    outline.setLwBackgroundColor(QColor(Qt::red));
    EXPECT_EQ(outline.lwBackgroundColor(), QColor(Qt::red));
    QTreeView plain;
    // Both views get the same model and size, so their pictures can differ only if the outline
    // draws something of its own, such as the red set above.
    for (QTreeView* view : { static_cast<QTreeView*>(&outline), &plain }) {
        view->setModel(&model);
        view->resize(200, 120);
    }
    EXPECT_EQ(outline.grab().toImage(), plain.grab().toImage());
}
