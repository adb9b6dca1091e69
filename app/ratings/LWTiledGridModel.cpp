/*
 * Keeps the state of a tile grid in collapsible groups: which groups are open, which rows show and
 * which tiles are selected. The flat row list is derived from the groups, their expansion and the
 * column count, and is rebuilt when one of these changes. A tile is addressed by group, row inside
 * the group and column, so positions survive collapsing, while a new column count or new groups
 * clear them. Mouse and keyboard changes go through setSelection, which keeps the selection sorted
 * and free of duplicates; other methods rely on that order when they take its last element.
 */
#include "LWTiledGridModel.h"

#include <algorithm>
#include <cmath>

// Reading order, by group, then row, then column: (0, 5, 2) comes before (1, 0, 0). Sorting and
// range selection both depend on it, and equal positions must not count as before each other, or
// std::sort would lose its precondition.
bool _LWTiledOutlineViewSelection::isBefore(const _LWTiledOutlineViewSelection& other) const
{
    if (groupIndex != other.groupIndex)
        return groupIndex < other.groupIndex;
    if (rowIndexInsideGroup != other.rowIndexInsideGroup)
        return rowIndexInsideGroup < other.rowIndexInsideGroup;
    return clientIndexOnRow < other.clientIndexOnRow;
}

LWTiledGridModel::ClickMode LWTiledGridModel::clickModeForModifiers(Qt::KeyboardModifiers modifiers)
{
    // Other flags, such as the keypad one, are masked out first. The match is then exact, so
    // Control with Shift counts as a plain click.
    const Qt::KeyboardModifiers relevant
        = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (relevant == Qt::ControlModifier)
        return ClickMode::Toggle;
    if (relevant == Qt::ShiftModifier)
        return ClickMode::Extend;
    return ClickMode::Plain;
}

// --- Content ---------------------------------------------------------------------------------------

void LWTiledGridModel::reload(const LWTiledOutlineViewGroupList& groups)
{
    // Old positions would point at other cards in the new groups, so they go first. The groups
    // start collapsed, and m_expanded needs one flag per group before rebuildRows indexes it.
    m_selection.clear();
    m_current.reset();
    m_anchor.reset();
    m_groups = groups;
    m_expanded.assign(size_t(groups.size()), false);
    rebuildRows();
}

bool LWTiledGridModel::setNumberOfColumns(qint64 columns)
{
    columns = std::max<qint64>(columns, 1);
    if (columns == m_columns)
        return false;
    m_columns = columns;
    // Row and column depend on the column count: the card at index 7 sits at row 2, column 1 with
    // 3 columns, but at row 1, column 3 with 4. Stored positions therefore can't be kept. A real
    // change also expands all groups.
    m_selection.clear();
    m_current.reset();
    m_anchor.reset();
    m_expanded.assign(m_groups.size(), true);
    rebuildRows();
    return true;
}

qint64 LWTiledGridModel::numberOfColumnsForWidth(double width, double minimumEntryWidth)
{
    // The negated test catches NaN along with zero and negative widths.
    if (!(minimumEntryWidth > 0))
        return 1;
    // Only whole tiles count, with at least one column: 250 / 100 gives 2, and 80 / 100 still
    // gives 1.
    const double n = std::floor(width / minimumEntryWidth);
    return n < 1 ? 1 : qint64(n);
}

QList<qint64> LWTiledGridModel::columnWidths(qint64 width, qint64 columns)
{
    columns = std::max<qint64>(columns, 1);
    const qint64 w = qint64(std::floor(double(width) / double(columns)));
    QList<qint64> widths(columns, w);
    // The last column takes the rounding remainder, so the widths add up to the full width: 100
    // over 3 columns gives 33, 33 and 34.
    widths.last() = width - w * (columns - 1);
    return widths;
}

qint64 LWTiledGridModel::numberOfRowsInGroup(qint64 groupIndex) const
{
    if (groupIndex < 0 || groupIndex >= m_groups.size())
        return 0;
    const qint64 columns = std::max<qint64>(m_columns, 1);
    const qint64 entries = m_groups[groupIndex]->representedEntryObjects().size();
    // Rounds up so that a partly filled last row counts: 7 cards in 3 columns give (7 + 2) / 3 = 3
    // rows, and an empty group gives 0.
    return (entries + columns - 1) / columns;
}

// A header row carries the row index -1, and tile rows follow only while the group is expanded.
// With group 0 open on 3 tile rows, its header is row 0, its tiles are rows 1 ... 3 and the next
// header is row 4.
void LWTiledGridModel::rebuildRows()
{
    m_rows.clear();
    for (qint64 g = 0; g < m_groups.size(); ++g) {
        m_rows.push_back({ g, -1 });
        if (!m_expanded[size_t(g)])
            continue;
        const qint64 rows = numberOfRowsInGroup(g);
        for (qint64 r = 0; r < rows; ++r)
            m_rows.push_back({ g, r });
    }
}

// --- Expansion -------------------------------------------------------------------------------------

bool LWTiledGridModel::isExpanded(qint64 groupIndex) const
{
    return groupIndex >= 0 && size_t(groupIndex) < m_expanded.size() && m_expanded[size_t(groupIndex)];
}

// The selection is left alone, so tiles in a collapsed group stay selected and selectedEntries
// still returns them.
void LWTiledGridModel::setExpanded(qint64 groupIndex, bool expanded)
{
    if (groupIndex < 0 || size_t(groupIndex) >= m_expanded.size() || m_expanded[size_t(groupIndex)] == expanded)
        return;
    m_expanded[size_t(groupIndex)] = expanded;
    rebuildRows();
}

void LWTiledGridModel::setAllExpanded(bool expanded)
{
    m_expanded.assign(m_groups.size(), expanded);
    rebuildRows();
}

// --- Visible rows ----------------------------------------------------------------------------------

LWTiledGridModel::Row LWTiledGridModel::rowAt(qint64 row) const
{
    if (row < 0 || row >= numberOfVisibleRows())
        return {};
    return m_rows[size_t(row)];
}

qint64 LWTiledGridModel::rowOfGroupHeader(qint64 groupIndex) const
{
    // Searched for rather than computed, because a header's row shifts with the expanded groups
    // above it.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].groupIndex == groupIndex && m_rows[i].isGroup())
            return qint64(i);
    }
    return -1;
}

std::shared_ptr<LWStudyCard> LWTiledGridModel::entryAt(const Selection& position) const
{
    if (position.groupIndex < 0 || position.groupIndex >= m_groups.size() || position.rowIndexInsideGroup < 0
        || position.clientIndexOnRow < 0)
        return nullptr;
    const qint64 columns = std::max<qint64>(m_columns, 1);
    // Without this test, column 3 of a 3-column grid would read the first tile of the next row.
    if (position.clientIndexOnRow >= columns)
        return nullptr;
    const LWStudyCardList& entries = m_groups[position.groupIndex]->representedEntryObjects();
    const qint64 index = position.rowIndexInsideGroup * columns + position.clientIndexOnRow;
    // An index past the last card is an empty cell: 7 cards in 3 columns leave columns 1 and 2 of
    // row 2 unfilled, at index 7 and 8.
    return index < entries.size() ? entries[index] : nullptr;
}

bool LWTiledGridModel::isFilled(const Selection& position) const
{
    return entryAt(position) != nullptr;
}

std::shared_ptr<LWStudyCard> LWTiledGridModel::itemAtRow(qint64 row, qint64 column) const
{
    if (row < 0 || column < 0 || row >= numberOfVisibleRows())
        return nullptr;
    const Row r = m_rows[size_t(row)];
    if (r.isGroup())
        return nullptr;
    return entryAt({ r.groupIndex, r.rowIndexInsideGroup, column });
}

// --- Selection -------------------------------------------------------------------------------------

void LWTiledGridModel::sortSelection(SelectionList& selection) const
{
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(selection.begin(), selection.end(), [](const Selection& a, const Selection& b) { return a.isBefore(b); });
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
}

void LWTiledGridModel::setSelection(SelectionList selection)
{
    sortSelection(selection);
    m_selection = std::move(selection);
}

// Cards come out in reading order, not in the order they were clicked.
LWStudyCardList LWTiledGridModel::selectedEntries() const
{
    LWStudyCardList entries;
    for (const Selection& position : m_selection) {
        if (auto entry = entryAt(position))
            entries << entry;
    }
    return entries;
}

LWStudyCardList LWTiledGridModel::selectedEntriesForGroup(const LWTiledOutlineViewGroup* group) const
{
    LWStudyCardList entries;
    // Matched by identity, not by title, so a group object the model no longer holds gives an
    // empty list.
    const auto it
        = std::find_if(m_groups.cbegin(), m_groups.cend(), [group](const auto& g) { return g.get() == group; });
    if (!group || it == m_groups.cend())
        return entries;
    const qint64 groupIndex = it - m_groups.cbegin();
    for (const Selection& position : m_selection) {
        if (position.groupIndex == groupIndex) {
            if (auto entry = entryAt(position))
                entries << entry;
        }
    }
    return entries;
}

qint64 LWTiledGridModel::numberOfSelectedEntriesInGroup(qint64 groupIndex) const
{
    return std::count_if(m_selection.cbegin(), m_selection.cend(),
        [groupIndex](const Selection& s) { return s.groupIndex == groupIndex; });
}

LWTiledGridModel::SelectionList LWTiledGridModel::allPositions(bool visibleOnly) const
{
    SelectionList positions;
    const qint64 columns = std::max<qint64>(m_columns, 1);
    for (qint64 g = 0; g < m_groups.size(); ++g) {
        if (visibleOnly && !isExpanded(g))
            continue;
        const qint64 entries = m_groups[g]->representedEntryObjects().size();
        // Reverses the index sum in entryAt: with 3 columns, index 7 becomes row 2, column 1, and
        // 2 * 3 + 1 is 7 again. Positions come out already in reading order.
        for (qint64 i = 0; i < entries; ++i)
            positions.append({ g, i / columns, i % columns });
    }
    return positions;
}

// The walk starts collecting at start, so start must not come after end; otherwise it would run on
// to the last tile. Tiles of collapsed groups inside the range are included.
LWTiledGridModel::SelectionList LWTiledGridModel::_makeSelectionFrom(
    const Selection& start, const Selection& end, bool includeStartSelection, bool includeEndSelection) const
{
    SelectionList result;
    bool collecting = false;
    for (const Selection& position : allPositions(false)) {
        if (!collecting) {
            if (position == start) {
                collecting = true;
                if (includeStartSelection)
                    result << position;
                // With start and end equal the walk has to stop here, since end won't come up
                // again. Only includeStartSelection counts in that case.
                if (position == end)
                    break;
            }
            continue;
        }
        if (position == end) {
            if (includeEndSelection)
                result << position;
            break;
        }
        result << position;
    }
    return result;
}

// Returns true only for a group header, which leaves the selection alone. A click outside the rows
// or on an empty cell clears the selection but keeps m_current and m_anchor, so the keyboard
// carries on from the earlier tile.
bool LWTiledGridModel::mouseDown(qint64 row, qint64 column, ClickMode mode)
{
    if (row < 0 || row >= numberOfVisibleRows()) {
        setSelection({});
        return false;
    }
    const Row r = m_rows[size_t(row)];
    if (r.isGroup())
        return true;
    const Selection s { r.groupIndex, r.rowIndexInsideGroup, column };
    if (column < 0 || !isFilled(s)) {
        setSelection({});
        return false;
    }
    SelectionList copy = m_selection;
    switch (mode) {
    case ClickMode::Toggle:
        if (copy.contains(s))
            copy.removeAll(s);
        else
            copy << s;
        // The tile becomes the anchor even when this click deselected it, so a later Shift move
        // starts its range here.
        m_anchor = s;
        break;
    case ClickMode::Extend:
        if (!copy.isEmpty()) {
            // The range runs to the last selected tile, not to the anchor. With tiles 2, 5 and 9
            // of a group selected, a click on 4 drops 2 and adds 4 ... 8, giving 4 ... 9; a click
            // on 12 instead keeps all three and adds 10 ... 12. setSelection removes the doubled
            // 5.
            const Selection last = copy.last();
            if (s.isBefore(last)) {
                copy.removeIf([&s](const Selection& e) { return e.isBefore(s); });
                copy << _makeSelectionFrom(s, last, true, false);
            } else if (s.isAfter(last)) {
                copy.removeIf([&s](const Selection& e) { return e.isAfter(s); });
                copy << _makeSelectionFrom(last, s, false, true);
            }
        }
        if (!m_anchor)
            m_anchor = s;
        break;
    case ClickMode::Plain:
        copy = { s };
        m_anchor = s;
        break;
    }
    m_current = s;
    setSelection(std::move(copy));
    return false;
}

// --- Keyboard --------------------------------------------------------------------------------------

bool LWTiledGridModel::moveCurrent(Move move, Qt::KeyboardModifiers modifiers)
{
    const SelectionList visible = allPositions(true);
    if (visible.isEmpty())
        return false;
    // A current tile hidden in a collapsed group can't be moved from, so the last selected tile
    // takes over if it is visible. With neither, End goes to the last visible tile and the other
    // moves to the first.
    std::optional<Selection> from = m_current;
    if (from && !visible.contains(*from))
        from.reset();
    if (!from && !m_selection.isEmpty() && visible.contains(m_selection.last()))
        from = m_selection.last();

    Selection to;
    if (!from) {
        to = move == Move::End ? visible.last() : visible.first();
    } else {
        const qint64 index = visible.indexOf(*from);
        switch (move) {
        case Move::Left:
            to = visible[std::max<qint64>(index - 1, 0)];
            break;
        case Move::Right:
            to = visible[std::min<qint64>(index + 1, visible.size() - 1)];
            break;
        case Move::Home:
            to = visible.first();
            break;
        case Move::End:
            to = visible.last();
            break;
        case Move::Up:
        case Move::Down: {
            // The tile in the same column of the tile row above or below, or the last tile of a
            // shorter row.
            to = *from;
            const qint64 step = move == Move::Up ? -1 : 1;
            qint64 rowNumber = -1;
            for (size_t i = 0; i < m_rows.size(); ++i) {
                if (m_rows[i].groupIndex == from->groupIndex
                    && m_rows[i].rowIndexInsideGroup == from->rowIndexInsideGroup) {
                    rowNumber = qint64(i);
                    break;
                }
            }
            // Headers are skipped, so the move crosses into neighbouring groups, and the first
            // tile row met decides. From column 3 into a row of two tiles, the inner loop steps
            // back to column 1. With no tile row that way, to stays where it was.
            for (qint64 i = rowNumber + step; rowNumber >= 0 && i >= 0 && i < numberOfVisibleRows(); i += step) {
                const Row r = m_rows[size_t(i)];
                if (r.isGroup())
                    continue;
                for (qint64 c = from->clientIndexOnRow; c >= 0; --c) {
                    const Selection candidate { r.groupIndex, r.rowIndexInsideGroup, c };
                    if (isFilled(candidate)) {
                        to = candidate;
                        break;
                    }
                }
                break;
            }
            break;
        }
        }
    }

    const Qt::KeyboardModifiers relevant
        = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const SelectionList before = m_selection;
    const std::optional<Selection> currentBefore = m_current;
    m_current = to;
    // The anchor stays put while Shift moves go on, so a range can shrink again: from anchor 5,
    // Right twice selects 5 ... 7 and Left then gives 5 ... 6. Control alone moves only the
    // current tile and leaves selection and anchor unchanged.
    if (relevant == Qt::ShiftModifier) {
        if (!m_anchor)
            m_anchor = from.value_or(to);
        // Put in order first, because _makeSelectionFrom needs its start before its end.
        const Selection first = m_anchor->isBefore(to) ? *m_anchor : to;
        const Selection last = m_anchor->isBefore(to) ? to : *m_anchor;
        setSelection(_makeSelectionFrom(first, last, true, true));
    } else if (relevant != Qt::ControlModifier) {
        m_anchor = to;
        setSelection({ to });
    }
    // A move at the edge that changes neither selection nor current tile returns false.
    return m_selection != before || m_current != currentBefore;
}

bool LWTiledGridModel::toggleCurrent()
{
    if (!m_current || !isFilled(*m_current))
        return false;
    SelectionList copy = m_selection;
    if (copy.contains(*m_current))
        copy.removeAll(*m_current);
    else
        copy << *m_current;
    m_anchor = m_current;
    setSelection(std::move(copy));
    return true;
}

void LWTiledGridModel::selectAll()
{
    // Takes in the tiles of collapsed groups too, and leaves the current tile and the anchor as
    // they were.
    setSelection(allPositions(false));
}
