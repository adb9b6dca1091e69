// The rows and the tile selection of the tiled grid.
#include "LWRatingsTestSupport.h"
#include "LWTiledGridModel.h"
#include "LWTiledOutlineView.h"

#include <QScrollBar>
#include <gtest/gtest.h>

using namespace lwtest;
using Selection = LWTiledGridModel::Selection;

namespace {

// Every call makes new card objects, so comparing pointers is enough to tell which tile an item
// belongs to. A count of 0 gives an empty list, for groups with a header and no tiles.
LWStudyCardList cards(int count)
{
    LWStudyCardList list;
    for (int i = 0; i < count; ++i)
        list << studyCard(QString::number(i));
    return list;
}

// Groups of the given sizes in a grid of `columns` columns, every group expanded.
LWTiledGridModel grid(const QList<int>& sizes, qint64 columns = 3)
{
    LWTiledOutlineViewGroupList groups;
    for (int size : sizes)
        groups << LWTiledOutlineViewGroup::groupEntryWithRepresentedObject(QStringLiteral("g"), cards(size));
    LWTiledGridModel model;
    model.reload(groups);
    // This must follow the reload, which collapses every group: a new column count is what expands
    // them again.
    model.setNumberOfColumns(columns);
    return model;
}

// Tiles numbered in display order over all groups (the grid's positions).
QList<Selection> numbered(const LWTiledGridModel& model)
{
    QList<Selection> positions;
    for (qint64 g = 0; g < model.groups().size(); ++g) {
        // This walks the cards and not the visible rows, so tiles of collapsed groups keep their
        // numbers. With 3 columns, card 6 of a group is at row 2, position 0.
        for (qint64 i = 0; i < model.groups()[g]->representedEntryObjects().size(); ++i)
            positions.append({ g, i / model.numberOfColumns(), i % model.numberOfColumns() });
    }
    return positions;
}

// The numbers come in the order the model holds its selection, without sorting, so the tests that
// compare them also check that order. A position outside the grid would show up as -1.
QList<int> numbers(const LWTiledGridModel& model)
{
    const QList<Selection> positions = numbered(model);
    QList<int> result;
    for (const Selection& s : model.selection())
        result << int(positions.indexOf(s));
    return result;
}

qint64 visibleRowOf(const LWTiledGridModel& model, const Selection& s)
{
    for (qint64 row = 0; row < model.numberOfVisibleRows(); ++row) {
        const auto r = model.rowAt(row);
        // The position on the row is ignored because all tiles of a row share one visible row. A
        // tile in a collapsed group matches no row and gives -1.
        if (r.groupIndex == s.groupIndex && r.rowIndexInsideGroup == s.rowIndexInsideGroup)
            return row;
    }
    return -1;
}

// Goes through clickModeForModifiers(), so the click tests cover the mapping from keys to modes
// too. The tile must be in an expanded group, or there is no row to click.
void clickTile(LWTiledGridModel& model, int tile, Qt::KeyboardModifiers modifiers)
{
    const Selection s = numbered(model)[tile];
    model.mouseDown(visibleRowOf(model, s), s.clientIndexOnRow, LWTiledGridModel::clickModeForModifiers(modifiers));
}

// Sets the selection directly, without a click, so it also works for tiles in collapsed groups.
void select(LWTiledGridModel& model, const QList<int>& tiles)
{
    QList<Selection> selection;
    for (int tile : tiles)
        selection << numbered(model)[tile];
    model.setSelection(selection);
}

} // namespace

TEST(LWTiledGridModel, RowsColumnsAndItems)
{
    LWTiledGridModel model = grid({ 7, 0, 2 });
    // Seven cards in 3 columns need a third row for the last one; an empty group has no tile rows
    // but still has its header.
    EXPECT_EQ(model.numberOfRowsInGroup(0), 3);
    EXPECT_EQ(model.numberOfRowsInGroup(1), 0);
    // Header, 3 tile rows, header, header, 1 tile row.
    EXPECT_EQ(model.numberOfVisibleRows(), 7);
    EXPECT_TRUE(model.rowAt(0).isGroup());
    // Row 0 is the header, so row 3 is the third tile row and starts with card 6.
    EXPECT_EQ(model.itemAtRow(3, 0), model.groups()[0]->representedEntryObjects()[6]);
    EXPECT_EQ(model.itemAtRow(3, 1), nullptr) << "unfilled";
    EXPECT_EQ(model.itemAtRow(0, 0), nullptr) << "header";
    EXPECT_EQ(model.itemAtRow(-1, 0), nullptr);
    EXPECT_EQ(model.itemAtRow(1, -1), nullptr);

    model.setExpanded(0, false);
    // Collapsing the first group hides its 3 tile rows, 7 - 3 = 4, and leaves headers 0 and 1
    // directly above the header of group 2.
    EXPECT_EQ(model.numberOfVisibleRows(), 4);
    EXPECT_EQ(model.rowOfGroupHeader(2), 2);

    // 800 / 260 is a little over 3, so 3 columns fit. A width smaller than one column still gives
    // 1, never 0.
    EXPECT_EQ(LWTiledGridModel::numberOfColumnsForWidth(800, 260), 3);
    EXPECT_EQ(LWTiledGridModel::numberOfColumnsForWidth(250, 260), 1);
    // The last column takes what the division leaves over, so the widths always add up to the
    // total: 266 + 266 + 268 = 800.
    EXPECT_EQ(LWTiledGridModel::columnWidths(800, 3), QList<qint64>({ 266, 266, 268 }));
    EXPECT_EQ(LWTiledGridModel::columnWidths(785, 3), QList<qint64>({ 261, 261, 263 }));
    EXPECT_EQ(LWTiledGridModel::columnWidths(250, 1), QList<qint64>({ 250 }));

    // A reload collapses every group and drops the selection; a new column count expands them all.
    select(model, { 1 });
    model.reload(model.groups());
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_FALSE(model.isExpanded(0));
    select(model, { 1 });
    // Setting the same count reports no change and keeps the selection. A different count has to
    // drop it, since positions depend on the columns: card 4 is at row 1, position 1 with 3
    // columns, but at row 2, position 0 with 2.
    EXPECT_FALSE(model.setNumberOfColumns(3));
    EXPECT_EQ(model.selection().size(), 1);
    EXPECT_TRUE(model.setNumberOfColumns(2));
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_TRUE(model.isExpanded(0) && model.isExpanded(2));
}

TEST(LWTiledGridModel, ClicksOnTiles)
{
    // Tiles 0-6 in group 0 (rows of 3, 3, 1), tiles 7-11 in group 1.
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, control = Qt::ControlModifier;
    // A plain click replaces the selection and Control toggles one tile. Shift past the last
    // selected tile adds the range, so 2 and 5 with a click on 8 keep the 2; a click on 4, before
    // the last, leaves just 4 and 5. Shift with nothing selected does nothing, and Shift combined
    // with Control or Alt acts as a plain click.
    struct Case {
        QList<int> before;
        int tile;
        Qt::KeyboardModifiers modifiers;
        QList<int> after;
    } cases[] = {
        { {}, 3, none, { 3 } },
        { { 2, 5 }, 3, none, { 3 } },
        { { 2, 5 }, 5, control, { 2 } },
        { { 2 }, 5, control, { 2, 5 } },
        { { 2, 5 }, 8, shift, { 2, 5, 6, 7, 8 } },
        { { 2, 5 }, 4, shift, { 4, 5 } },
        { { 2, 5 }, 5, shift, { 2, 5 } },
        { {}, 4, shift, {} },
        { { 2, 5 }, 4, shift | control, { 4 } },
        { { 2, 5 }, 4, Qt::AltModifier | Qt::ShiftModifier, { 4 } },
        // Lock and keypad states do not change the mode (Qt reports no Caps Lock; these are the
        // states it does report).
        { { 2, 5 }, 8, shift | Qt::KeypadModifier, { 2, 5, 6, 7, 8 } },
        { { 2, 5 }, 8, shift | Qt::GroupSwitchModifier, { 2, 5, 6, 7, 8 } },
        { { 2 }, 3, control | Qt::GroupSwitchModifier, { 2, 3 } },
    };
    for (const Case& c : cases) {
        // A new grid for each case, so no selection or current tile is left over from the one
        // before.
        LWTiledGridModel model = grid({ 7, 5 });
        select(model, c.before);
        clickTile(model, c.tile, c.modifiers);
        EXPECT_EQ(numbers(model), c.after) << "tile " << c.tile << " modifiers " << int(c.modifiers);
    }
}

TEST(LWTiledGridModel, ClicksOutsideTilesAndRangesThroughCollapsedGroups)
{
    LWTiledGridModel model = grid({ 7, 5 });
    select(model, { 2, 5 });
    // A click on a header is reported as handled and leaves the tile selection as it is.
    EXPECT_TRUE(model.mouseDown(0, 0, LWTiledGridModel::ClickMode::Plain)) << "a header row";
    EXPECT_EQ(numbers(model), QList<int>({ 2, 5 }));
    // Row 3 holds only tile 6, at position 0, so position 2 is empty space and a plain click there
    // clears the selection.
    model.mouseDown(3, 2, LWTiledGridModel::ClickMode::Plain);
    EXPECT_TRUE(model.selection().isEmpty()) << "an unfilled position";
    select(model, { 2 });
    // Visible rows count from 0, so this index is the first one past the end.
    model.mouseDown(model.numberOfVisibleRows(), 0, LWTiledGridModel::ClickMode::Plain);
    EXPECT_TRUE(model.selection().isEmpty()) << "below the rows";

    LWTiledGridModel three = grid({ 3, 3, 3 });
    select(three, { 0 });
    three.setExpanded(1, false);
    // The range from tile 0 to tile 7 runs over the collapsed middle group, and its hidden tiles 3
    // to 5 are selected too.
    clickTile(three, 7, Qt::ShiftModifier);
    EXPECT_EQ(numbers(three), QList<int>({ 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ(three.numberOfSelectedEntriesInGroup(1), 3);
    EXPECT_EQ(three.selectedEntriesForGroup(three.groups()[1].get()), three.groups()[1]->representedEntryObjects());
    EXPECT_TRUE(three.selectedEntriesForGroup(nullptr).isEmpty());
    EXPECT_EQ(three.selectedEntries().size(), 8);
    // An end never met collects to the end of the grid.
    EXPECT_EQ(three._makeSelectionFrom(numbered(three)[6], { 9, 9, 9 }, true, true).size(), 3);
}

TEST(LWTiledGridModel, Keyboard)
{
    using M = LWTiledGridModel::Move;
    LWTiledGridModel model = grid({ 7, 5 });
    model.moveCurrent(M::Right, Qt::NoModifier);
    EXPECT_EQ(numbers(model), QList<int>({ 0 })) << "the first arrow starts at the first tile";
    model.moveCurrent(M::Down, Qt::NoModifier);
    EXPECT_EQ(numbers(model), QList<int>({ 3 }));
    // Extends from the anchor, tile 3, to tile 4. The row below has only tile 6, so the next Down
    // goes there instead of staying put for want of a tile in the same column.
    model.moveCurrent(M::Right, Qt::ShiftModifier);
    model.moveCurrent(M::Down, Qt::ShiftModifier);
    EXPECT_EQ(numbers(model), QList<int>({ 3, 4, 5, 6 })) << "down from the middle of a short row";
    model.moveCurrent(M::Down, Qt::ShiftModifier);
    EXPECT_EQ(numbers(model), QList<int>({ 3, 4, 5, 6, 7 })) << "into the next group";
    // Two steps up lead from 7 over 6 back to 3. The group switch state is ignored for keys as it
    // is for clicks.
    model.moveCurrent(M::Up, Qt::ShiftModifier | Qt::GroupSwitchModifier);
    model.moveCurrent(M::Up, Qt::ShiftModifier);
    EXPECT_EQ(numbers(model), QList<int>({ 3 })) << "back to the anchor";
    // The current tile moves from 3 over 4 to 5 while the selection stays, so the toggle below
    // adds 5.
    model.moveCurrent(M::Right, Qt::ControlModifier);
    model.moveCurrent(M::Right, Qt::ControlModifier);
    EXPECT_EQ(numbers(model), QList<int>({ 3 })) << "Control moves the current tile alone";
    model.toggleCurrent();
    EXPECT_EQ(numbers(model), QList<int>({ 3, 5 }));
    model.moveCurrent(M::End, Qt::NoModifier);
    EXPECT_EQ(numbers(model), QList<int>({ 11 }));
    model.selectAll();
    EXPECT_EQ(model.selection().size(), 12);

    LWTiledGridModel empty = grid({ 0 });
    // A group without cards has a header but no tile to move to, so the move reports false.
    EXPECT_FALSE(empty.moveCurrent(M::Right, Qt::NoModifier));
}

TEST(LWTiledOutlineView, PaintsOnlyTheTilesInView)
{
    LWTiledOutlineView view;
    view.setEntryHeight(70);
    view.resize(800, 600);
    // A hidden widget gets its resize event only when it is shown, so the view is shown before its
    // column count is checked.
    view.show();
    const LWStudyCardList many = cards(20000);
    view.reloadTiledData({ LWTiledOutlineViewGroup::groupEntryWithRepresentedObject(QStringLiteral("all"), many) });
    // The tile limit and the position of the last tile below hold only for 3 columns, so the test
    // stops here otherwise.
    ASSERT_EQ(view.gridModel().numberOfColumns(), 3);
    // A reload leaves the group collapsed, and without this there would be no tiles to paint.
    view.setAllGroupsExpanded(true);
    // grab() paints at once, so the tile count can be read right after it.
    view.viewport()->grab();
    // The 2 extra rows allow for rows cut off at the top and bottom edges. A height of 600 would
    // give 8 + 2 = 10 rows, so at most 30 of the 20000 tiles.
    const qint64 rowsInView = view.viewport()->height() / 70 + 2;
    EXPECT_GT(view.numberOfTilesPaintedLast(), 0);
    EXPECT_LE(view.numberOfTilesPaintedLast(), rowsInView * 3);
    // The last tile is reached by scrolling, and is a tile like the first.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // 6666 full rows hold 19998 cards, so the last row, 6666, has two, and card 19999 is at
    // position 1.
    EXPECT_FALSE(view.visualRectOfEntry({ 0, 6666, 1 }).isEmpty());
    EXPECT_EQ(view.itemAtRow(view.gridModel().numberOfVisibleRows() - 1, 1), many.last());
}
