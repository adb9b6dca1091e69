#pragma once
// LWTiledOutlineView: a grid of tiles under group headers. Each group is a full-width header row
// followed by rows of tiles, as many per row as fit the width (at least minimumEntryWidth each).
// The client (the ratings view) hands over LWTiledOutlineViewGroups, makes and prepares the header
// views, fills the tiles as they are painted, and reads the tile selection back through the
// LWTiledOutlineViewSelectionDelegate. Rows and selection live in an LWTiledGridModel.
//
// Only what is on screen costs anything: tiles are painted in place for the rows in view (no
// widget per tile), and a header view exists per group but is shown only while its row is in view.
// So a grid of 20,000 cards scrolls like a small one.
//
// Mouse: a click selects as LWTiledGridModel says; a click on a header row folds or unfolds that
// group (with Control: every group, all folded when the clicked one was unfolded); a double click
// on a tile tells the delegate. Keyboard: arrows move the current tile (Shift extends, Control
// moves alone, Control-Space toggles), Home and End, Select All; Return emits returnPressed. After
// every mouse-down, key that changes the selection and column-count change, the delegate hears of
// every group's selected count, with the group's header view or nullptr while it is not in view.
//
// A reload shows every group folded and empties the selection without telling the delegate; a
// resize that changes the column count empties the selection and unfolds every group (the first
// layout always does).
//
// Ownership: the delegate is not owned and must outlive the view; header views are children of the
// view. Main thread only.

#include "LWRatingsOutlineViewCardCellView.h"
#include "LWTiledGridModel.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <vector>

class LWTiledOutlineView;

class LWTiledOutlineViewSelectionDelegate {
public:
    virtual ~LWTiledOutlineViewSelectionDelegate() = default;
    // A new header view ("GroupCellView"); the grid owns it.
    virtual QWidget* outlineViewMakeGroupView(LWTiledOutlineView* outlineView) = 0;
    // Each time a header view is handed out for a group.
    virtual void outlineViewPrepareViewForGroup(
        LWTiledOutlineView* outlineView, QWidget* view, const std::shared_ptr<LWTiledOutlineViewGroup>& group)
        = 0;
    // Each time a tile is painted; a null entry for an unfilled position.
    virtual void outlineViewPrepareViewForEntry(LWTiledOutlineView* outlineView, LWRatingsOutlineViewCardCellView& view,
        const std::shared_ptr<LWStudyCard>& entry)
        = 0;
    virtual void outlineViewSelectionDidChangeInGroupWithView(
        LWTiledOutlineView* outlineView, QWidget* view, qint64 selectedItems)
        = 0;
    virtual void outlineViewDidDoubleClickOnEntry(
        LWTiledOutlineView* outlineView, const std::shared_ptr<LWStudyCard>& entry)
        = 0;
};

class LWTiledOutlineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LWTiledOutlineView(QWidget* parent = nullptr);
    ~LWTiledOutlineView() override;

    LWTiledOutlineViewSelectionDelegate* selectionDelegate() const { return m_selectionDelegate; }
    void setSelectionDelegate(LWTiledOutlineViewSelectionDelegate* delegate) { m_selectionDelegate = delegate; }

    qint64 groupHeight() const { return m_groupHeight; }
    void setGroupHeight(qint64 height);
    qint64 entryHeight() const { return m_entryHeight; }
    void setEntryHeight(qint64 height);
    qint64 minimumEntryWidth() const { return m_minimumEntryWidth; }
    void setMinimumEntryWidth(qint64 width);

    void reloadTiledData(const LWTiledOutlineViewGroupList& groups);
    const LWTiledOutlineViewGroupList& originalClientGroups() const { return m_model.groups(); }

    LWStudyCardList selectedEntries() const { return m_model.selectedEntries(); }
    LWStudyCardList selectedEntriesForGroup(const LWTiledOutlineViewGroup* group) const
    {
        return m_model.selectedEntriesForGroup(group);
    }
    // The group whose header view holds `view`; null for anything else.
    std::shared_ptr<LWTiledOutlineViewGroup> groupEntryForView(const QWidget* view) const;
    // The client object at a visible row and column (see LWTiledGridModel::itemAtRow).
    std::shared_ptr<LWStudyCard> itemAtRow(qint64 row, qint64 column) const { return m_model.itemAtRow(row, column); }

    const LWTiledGridModel& gridModel() const { return m_model; }
    // The header view of a group while its row is in view; nullptr otherwise.
    QWidget* existingGroupView(qint64 groupIndex) const;
    // Where a tile is, in viewport coordinates (for tests and scrolling); null when not in view.
    QRect visualRectOfEntry(const LWTiledGridModel::Selection& position) const;
    // Repaints the tiles (after their cards changed).
    void reloadEntries();

    // Folding: one group, or every group as the clicked one goes (a header click).
    void toggleGroup(qint64 groupIndex, bool allGroups);
    void setAllGroupsExpanded(bool expanded);

    // How many tiles the last paint drew (for tests of painting only what is in view).
    qint64 numberOfTilesPaintedLast() const { return m_tilesPainted; }

signals:
    void selectionChanged();
    void returnPressed();
    // A context menu is wanted at `globalPosition` (the clicked tile is selected first).
    void contextMenuRequested(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Row and column under a viewport point; row -1 below the rows, column -1 outside the columns.
    std::pair<qint64, qint64> rowAndColumnAt(const QPoint& point) const;
    qint64 rowHeight(qint64 row) const;
    void rowsChanged();
    void adjustNumberOfColumnsAsNeeded();
    void layoutGroupViews();
    void notifyDelegateOfGroupSelectionChanges();
    void selectionDidChange();
    void scrollToCurrentTile();
    QList<qint64> columnWidths() const;

    LWTiledGridModel m_model;
    LWTiledOutlineViewSelectionDelegate* m_selectionDelegate = nullptr;
    qint64 m_groupHeight = 32;
    qint64 m_entryHeight = 32;
    qint64 m_minimumEntryWidth = 260;
    std::vector<qint64> m_rowTops; // one per visible row, then the total height
    std::vector<QPointer<QWidget>> m_groupViews; // one per group
    std::vector<bool> m_groupViewShown;
    std::vector<qint64> m_headerRows; // the visible row of each group header
    qint64 m_tilesPainted = 0;
    // The cell that paints every tile in turn; never shown by itself.
    std::unique_ptr<LWRatingsOutlineViewCardCellView> m_cell;
};
