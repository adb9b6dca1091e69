#pragma once
// LWRatingsOutlineViewCardCellView: one tile of the ratings grid, painted in place. It is a
// selectable table cell view (selected: dark background style, filled with the selection colour),
// never shown as a widget of its own: the grid keeps one and, for each tile it paints (only the
// tiles on screen), readies it for that tile, lets its client fill it, marks it selected or not, and
// has it draw itself into the grid; nothing is kept per card.
//
// Drawing: a selected tile is filled with the selection colour and its background style is dark.
// With a marker colour, an unselected tile gets a light tint of it and the 3-pixel strip at the
// right edge is filled with it (mixed 30 % toward the selection colour when selected); without one,
// showMarker draws the strip in light grey (mixed the same way). The texts go on top: the title on
// the first line, the detail below it, both cut off with an ellipsis.
//
// Main thread only.

#include "LWSourceListRows.h"
#include "LWStudyCard.h"

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

class QPainter;

class LWRatingsOutlineViewCardCellView : public LWSelectableTableCellView {
    Q_OBJECT
public:
    explicit LWRatingsOutlineViewCardCellView(QWidget* parent = nullptr);

    // Back to a fresh cell before it shows another tile: no card, no texts, no marker, not selected.
    void prepareForReuse();

    bool showMarker() const { return m_showMarker; }
    void setShowMarker(bool showMarker) { m_showMarker = showMarker; }
    const std::optional<QColor>& markerColor() const { return m_markerColor; }
    void setMarkerColor(std::optional<QColor> color) { m_markerColor = std::move(color); }

    // The card shown; null for an unfilled position (whose texts stay empty).
    const std::shared_ptr<LWStudyCard>& objectValue() const { return m_objectValue; }
    void setObjectValue(std::shared_ptr<LWStudyCard> card) { m_objectValue = std::move(card); }

    QString title;
    QString detail;

    // The strip at the right edge of `bounds`.
    static QRect markerRect(const QRect& bounds);

    // Draws into `bounds`, limited to `dirty`, with the palette's selection and text colours.
    void drawRect(QPainter& painter, const QRect& bounds, const QRect& dirty, const QPalette& palette) const;

private:
    bool m_showMarker = false;
    std::optional<QColor> m_markerColor;
    std::shared_ptr<LWStudyCard> m_objectValue;
};
