#pragma once
// LWTocSplitView: the card editor's container of three panes side by side (outline, card page,
// right sidebar), laid out by LWTOCSplitViewDelegate. The divider between outline and page can be
// dragged within the delegate's limits; the divider before the sidebar cannot, and hides while the
// sidebar is collapsed. toggleRightSidebar collapses or shows the sidebar.
//
// Ownership: the split view takes the three panes as children. Main thread only.

#include "LWTOCSplitViewDelegate.h"

#include <QColor>
#include <QWidget>
#include <array>
#include <optional>

class LWTocSplitView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDividerThickness = 1;
    static constexpr double kInitialOutlineWidth = 220;

    LWTocSplitView(QWidget* outline, QWidget* page, QWidget* sidebar, QWidget* parent = nullptr);
    ~LWTocSplitView() override;

    QWidget* outlinePane() const { return m_panes[0]; }
    QWidget* pagePane() const { return m_panes[1]; }
    QWidget* sidebarPane() const { return m_panes[2]; }

    bool isRightSidebarCollapsed() const { return m_rightSidebarCollapsed; }
    // Collapses the sidebar when it shows, shows it when collapsed, and lays the panes out again.
    void toggleRightSidebar();

    // Moves divider 0 (the outline's right edge) to `position`, kept within the delegate's limits;
    // the page takes or gives the difference. Dragging the divider comes here.
    void moveOutlineDivider(double position);

    // The colour the dividers are drawn with (#9da3a9), made on first use and kept.
    QColor dividerColor();
    const std::optional<QColor>& lwDividerColor() const { return m_lwDividerColor; }
    void setLwDividerColor(const std::optional<QColor>& color) { m_lwDividerColor = color; }

    // What the delegate is told about this split view: its size, divider, sidebar and pane frames.
    LWTOCSplitViewState splitViewState() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Divider;

    void applyFrames(const std::array<QRectF, 3>& frames);

    std::array<QWidget*, 3> m_panes;
    std::array<QRectF, 3> m_frames;
    Divider* m_outlineDivider;
    Divider* m_sidebarDivider;
    bool m_rightSidebarCollapsed = false;
    std::optional<QColor> m_lwDividerColor;
};
