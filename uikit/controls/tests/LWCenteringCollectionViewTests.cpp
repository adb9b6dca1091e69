/*
 * Tests a centred grid of items, first through its static functions for layout, content comparison
 * and key moves, then through a live view driven by mouse and keys. In the live test the steps
 * build on each other: each one starts from the content and selection that the step before it
 * left.
 */
#include "LWCenteringCollectionView.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using View = LWCenteringCollectionView;

TEST(LWCenteringCollectionView, GridColumnsRowsAndCentring)
{
    // The grid of 500 by 80 is centred in 1000 by 400: (1000 − 500) / 2 = 250 and (400 − 80) / 2 =
    // 160.
    const auto five = View::layoutFor(5, QSizeF(100, 80), 1000, QSizeF(1000, 400), 50, 0);
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(five->itemsPerRow, 5);
    EXPECT_EQ(five->numberOfRows, 1);
    EXPECT_EQ(five->gridSize, QSizeF(500, 80));
    EXPECT_EQ(five->gridOrigin, QPointF(250, 160));

    // A width of 450 holds four whole items of 100, so twelve items need three rows.
    const auto twelve = View::layoutFor(12, QSizeF(100, 80), 450, QSizeF(), 0, 0);
    EXPECT_EQ(twelve->itemsPerRow, 4);
    EXPECT_EQ(twelve->numberOfRows, 3);
    EXPECT_EQ(twelve->itemOrigins[3], QPointF(300, 0));
    EXPECT_EQ(twelve->itemOrigins[4], QPointF(0, 80)) << "item 4 starts the second row";
    EXPECT_EQ(twelve->viewSize, QSizeF(400, 240)) << "without a scroll area the grid alone";

    // A row keeps at least one column, even when the width is below that of an item or zero.
    const std::vector<std::tuple<double, double, qint64>> narrow { { 90, 0, 1 }, { 150, 40, 1 }, { 0, 0, 1 } };
    for (const auto& [width, margin, columns] : narrow)
        EXPECT_EQ(View::layoutFor(3, QSizeF(100, 80), width, QSizeF(), margin, 0)->itemsPerRow, columns) << width;
    // Items without a size must not lead to a division by zero; all three share one row.
    EXPECT_EQ(View::layoutFor(3, QSizeF(0, 0), 100, QSizeF(), 0, 0)->itemsPerRow, 3);
    EXPECT_FALSE(View::layoutFor(0, QSizeF(100, 80), 1000, QSizeF(), 0, 0).has_value());
    // One row of 80 with 30 above and below needs 140, more than the 50 of the scroll area, so the
    // grid starts at the margin instead of being centred.
    const auto margins = View::layoutFor(2, QSizeF(100, 80), 300, QSizeF(300, 50), 0, 30);
    EXPECT_EQ(margins->viewSize.height(), 140);
    EXPECT_EQ(margins->gridOrigin.y(), 30);
}

TEST(LWCenteringCollectionView, ContentChangesAndKeyMoves)
{
    const QVariantList abcd { 1, 2, 3, 4 };
    // The result lists the old positions of the removed values: 2 and 3 stood at 1 and 2. Equal
    // lists give no result, which is why equal content is rebuilt in the live test below.
    EXPECT_EQ(View::removalOnly(abcd, { 1, 4 }), (QList<qsizetype> { 1, 2 }));
    EXPECT_EQ(View::removalOnly(abcd, { 1, 2, 4, 5 }), std::nullopt) << "one removed, one added";
    EXPECT_EQ(View::removalOnly(abcd, abcd), std::nullopt);
    EXPECT_EQ(View::removalOnly({}, { 1 }), std::nullopt);

    using D = View::Direction;
    // Six items in four columns: Right from 3 goes on to 4 in the next row, while Down from 3
    // would need item 7 and has no target. Without a selection a move starts at 0.
    const std::vector<std::tuple<D, std::optional<qint64>, std::optional<qint64>>> moves {
        { D::Down, 3, std::nullopt }, { D::Right, 3, 4 }, { D::Left, 0, std::nullopt }, { D::Up, std::nullopt, 0 },
        { D::Down, 1, 5 }, { D::Up, 5, 1 }, { D::Right, 5, std::nullopt } };
    for (const auto& [direction, from, to] : moves)
        EXPECT_EQ(View::moveTarget(direction, from, 4, 6), to);
    EXPECT_EQ(View::moveTarget(D::Right, std::nullopt, 4, 0), std::nullopt);
}

TEST(LWCenteringCollectionView, RemovalKeepsItemsClicksAndItemsSelect)
{
    View view;
    int made = 0;
    view.setItemFactory([&made](const QVariant&) {
        ++made;
        auto* item = new QWidget;
        item->resize(100, 80);
        return item;
    });
    view.resize(450, 300);
    view.setVerticalMargin(20);
    view.setContent({ 1, 2, 3, 4, 5, 6 });
    EXPECT_EQ(made, 6);
    EXPECT_EQ(view.itemsPerRow(), 4);
    // The item for value 6 moves from index 5 to 3 once 4 and 5 are gone; the same pointer there
    // shows that it was kept.
    QWidget* keptItem = view.itemAtIndex(5);
    view.setContent({ 1, 2, 3, 6 });
    EXPECT_EQ(made, 6) << "removing only keeps the items";
    EXPECT_EQ(view.itemAtIndex(3), keptItem);
    view.setContent({ 1, 2, 3, 6 });
    EXPECT_EQ(made, 10) << "an equal content builds them anew";

    QSignalSpy selections(&view, &View::selectionChanged);
    // The item's geometry is relative to the inner items view, so its centre is mapped to the
    // outer view that receives the click.
    const QPoint insideItem1 = view.centeredItemsView()->mapTo(&view, view.itemAtIndex(1)->geometry().center());
    QTest::mouseClick(&view, Qt::LeftButton, {}, insideItem1);
    EXPECT_EQ(view.selectionIndex(), 1);
    EXPECT_TRUE(view.itemAtIndex(1)->property("selected").toBool());
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(view.selectionIndex(), std::nullopt) << "a click between items clears";
    view.itemAtIndex(2)->setProperty("selected", true);
    EXPECT_EQ(view.selectionIndex(), 2) << "an item changing its own flag becomes the selection";
    view.setSelectionIndex(0);
    // Item 0 is the selection at this point; clearing its own flag does not clear the selection of
    // the view.
    view.itemAtIndex(0)->setProperty("selected", false);
    EXPECT_EQ(view.selectionIndex(), 0) << "to either value";
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(view.selectionIndex(), std::nullopt);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.selectionIndex(), 0);
}
