#pragma once
// The selection of the card editor's outline and of tiled lists:
//
// LWSourceListTableRowView: paints a selected row of an item view: a gradient from "69b0e5" at
//   the top to "3486d2" at the bottom over (0, 2, W, H − 3), a top line "5ba4df" at y 0, a light
//   line "70b9ea" at y 1 and a bottom line "317ac2" at y H − 1, while the view has the focus in the
//   active window ("emphasized"); otherwise the grey-blue set ("bdc7dd" to "9caac6", "bbc5d7",
//   "c3cce0", "93a0ba"). The labels of a selected row turn white. Used as the view's item delegate.
//   In a dark palette the palette's highlight colours.
// LWSelectableTableCellView: a cell with up to four labels whose isSelected fills it with the
//   palette's highlight and turns its labels to the highlighted text colour; setBackgroundStyle
//   ignores what it is given and follows isSelected. A cell that paints into another view (a tile
//   of a grid) draws its selection with drawSelectionBackground.
// LWOverlayScroller: a scroll bar whose groove is a plain "e7eaf1" (the palette's base colour in a
//   dark palette); the handle is the style's.
//
// Main thread only.

#include <QLabel>
#include <QList>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWidget>

class LWSourceListTableRowView : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Colors {
        QColor top, topLight, bottom, gradientTop, gradientBottom;
    };
    // One fill of the selection: a rectangle and a colour, or a gradient when gradientTo is valid.
    struct Fill {
        QRect rect;
        QColor color;
        QColor gradientTo;
    };

    explicit LWSourceListTableRowView(QObject* parent = nullptr);

    static Colors colors(bool emphasized, const QPalette& palette);
    // The fills of a selected row of that size, in painting order.
    static QList<Fill> selectionFills(const QSize& row, bool emphasized, const QPalette& palette);

    // Paints the selection of a selected row (nothing for another); true when it did. For delegates
    // that draw their own cells over it.
    static bool drawSelection(QPainter* painter, const QStyleOptionViewItem& option);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class LWSelectableTableCellView : public QWidget {
    Q_OBJECT
public:
    enum class BackgroundStyle { Light, Dark };

    explicit LWSelectableTableCellView(QWidget* parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    BackgroundStyle backgroundStyle() const { return m_backgroundStyle; }
    void setBackgroundStyle(BackgroundStyle ignored);
    // The labels whose colours follow the selection (textField, textField2 ... 4); may be null.
    void setTextFields(const QList<QLabel*>& fields);

    // Fills `dirty` with `selection` while the background style is dark; nothing otherwise.
    void drawSelectionBackground(QPainter& painter, const QRect& dirty, const QColor& selection) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSelected = false;
    BackgroundStyle m_backgroundStyle = BackgroundStyle::Light;
    QList<QLabel*> m_textFields;
};

class LWOverlayScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit LWOverlayScroller(Qt::Orientation orientation, QWidget* parent = nullptr);
    QColor slotColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
