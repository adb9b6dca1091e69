#pragma once
// LWCustomBackgroundOutlineView: an outline (tree view) that carries a background colour for whoever
// lays it out, lwBackgroundColor. The colour changes no drawing: the view paints as any tree view.
// The card editor's table of contents is one.
//
// Main thread only.

#include <QColor>
#include <QTreeView>
#include <optional>

class LWCustomBackgroundOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit LWCustomBackgroundOutlineView(QWidget* parent = nullptr);

    // Nothing until set.
    const std::optional<QColor>& lwBackgroundColor() const { return m_lwBackgroundColor; }
    void setLwBackgroundColor(const std::optional<QColor>& color) { m_lwBackgroundColor = color; }

private:
    std::optional<QColor> m_lwBackgroundColor;
};
