#pragma once
// LWTiledGridModel: the rows and the tile selection of the tiled grid (LWTiledOutlineView), without
// widgets. The grid shows client groups as a header row followed by rows of tiles, `columns` tiles
// per row; a group may be collapsed (its tile rows hidden). The selection is a set of filled tile
// positions kept in display order; it holds only filled positions and is emptied by every reload
// and change of the column count.
//
// Clicks follow the grid's rules: a plain click selects one tile; Control (the Command key of other
// desktops) toggles one tile; Shift extends from the last selected tile (backwards it trims what
// lies before the clicked tile, forwards it keeps earlier tiles); Control with Shift, or any other
// mix, is a plain click. Only Shift, Control, Alt and Meta decide the mode, so lock and keypad
// states (Caps Lock included) never change what a click does. The keyboard moves a current tile
// (arrows, in display order across rows and groups); Shift extends from the anchor to it, Control
// moves it alone, Control-Space toggles it.
//
// Visible rows are numbered from 0: every header row, and the tile rows of expanded groups.
//
// A plain value; main thread.

#include "LWTiledOutlineViewGroup.h"

#include <QList>
#include <optional>
#include <vector>

// One tile position.
struct _LWTiledOutlineViewSelection {
    qint64 groupIndex = 0;
    qint64 rowIndexInsideGroup = 0;
    qint64 clientIndexOnRow = 0;

    bool operator==(const _LWTiledOutlineViewSelection&) const = default;
    // Display order: group, then row, then column.
    bool isBefore(const _LWTiledOutlineViewSelection& other) const;
    bool isAfter(const _LWTiledOutlineViewSelection& other) const { return !(*this == other) && !isBefore(other); }
    qint64 hash() const { return groupIndex * 1000 + rowIndexInsideGroup * 12 + clientIndexOnRow; }
};

class LWTiledGridModel {
public:
    using Selection = _LWTiledOutlineViewSelection;
    using SelectionList = QList<Selection>;

    enum class ClickMode { Plain, Toggle, Extend };
    // The mode of a click with these keyboard modifiers (see the class comment).
    static ClickMode clickModeForModifiers(Qt::KeyboardModifiers modifiers);

    // A visible row: its group, and the tile row inside it (-1 for the header row).
    struct Row {
        qint64 groupIndex = -1;
        qint64 rowIndexInsideGroup = -1;
        bool isGroup() const { return rowIndexInsideGroup < 0; }
    };

    // --- Content

    // Shows `groups` (every group collapsed); empties the selection without telling anyone.
    void reload(const LWTiledOutlineViewGroupList& groups);
    const LWTiledOutlineViewGroupList& groups() const { return m_groups; }
    // Changes the column count (at least 1). A change empties the selection, rebuilds the rows and
    // expands every group; answers whether the count changed.
    bool setNumberOfColumns(qint64 columns);
    qint64 numberOfColumns() const { return m_columns; }
    // The column count for a width: floor(width / minimum tile width), at least 1.
    static qint64 numberOfColumnsForWidth(double width, double minimumEntryWidth);
    // Widths of `columns` equal columns over `width`: floor(width / columns) each, the last taking
    // the rest.
    static QList<qint64> columnWidths(qint64 width, qint64 columns);

    // Tile rows of a group: ceil(entries / columns).
    qint64 numberOfRowsInGroup(qint64 groupIndex) const;

    // --- Expansion

    bool isExpanded(qint64 groupIndex) const;
    void setExpanded(qint64 groupIndex, bool expanded);
    void setAllExpanded(bool expanded);

    // --- Visible rows

    qint64 numberOfVisibleRows() const { return qint64(m_rows.size()); }
    Row rowAt(qint64 row) const;
    // The visible row of a group's header, or -1.
    qint64 rowOfGroupHeader(qint64 groupIndex) const;
    // The client object at a visible row and column; nothing for -1, a header row or an unfilled
    // position.
    std::shared_ptr<LWStudyCard> itemAtRow(qint64 row, qint64 column) const;
    std::shared_ptr<LWStudyCard> entryAt(const Selection& position) const;

    // --- Selection

    const SelectionList& selection() const { return m_selection; }
    void setSelection(SelectionList selection);
    bool isSelected(const Selection& position) const { return m_selection.contains(position); }
    // The client objects of the selected tiles, in display order.
    LWStudyCardList selectedEntries() const;
    LWStudyCardList selectedEntriesForGroup(const LWTiledOutlineViewGroup* group) const;
    qint64 numberOfSelectedEntriesInGroup(qint64 groupIndex) const;

    // A mouse-down at a visible row and column (row -1: below the rows). Answers whether the click
    // was on a header row (the selection then stays).
    bool mouseDown(qint64 row, qint64 column, ClickMode mode);

    // Every filled position from `start` to `end` in display order, collapsed groups included; to
    // the end of the grid when `end` never comes after `start`.
    SelectionList _makeSelectionFrom(
        const Selection& start, const Selection& end, bool includeStartSelection, bool includeEndSelection) const;

    // --- Keyboard

    enum class Move { Left, Right, Up, Down, Home, End };
    // Moves the current tile (from the first tile when there is none) and changes the selection by
    // `modifiers`: none selects only it, Shift selects from the anchor to it, Control leaves the
    // selection. Answers whether anything changed.
    bool moveCurrent(Move move, Qt::KeyboardModifiers modifiers);
    // Control-Space: toggles the current tile.
    bool toggleCurrent();
    // Every filled position of every group.
    void selectAll();
    std::optional<Selection> currentTile() const { return m_current; }

private:
    void rebuildRows();
    bool isFilled(const Selection& position) const;
    // Every filled position in display order; with `visibleOnly`, those of expanded groups only.
    SelectionList allPositions(bool visibleOnly) const;
    void sortSelection(SelectionList& selection) const;

    LWTiledOutlineViewGroupList m_groups;
    std::vector<bool> m_expanded;
    std::vector<Row> m_rows;
    qint64 m_columns = 0;
    SelectionList m_selection;
    std::optional<Selection> m_current;
    std::optional<Selection> m_anchor;
};
