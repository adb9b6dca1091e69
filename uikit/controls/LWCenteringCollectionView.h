#pragma once
// LWCenteringCollectionView: equally sized item views in a grid of rows, kept centred in the space
// its scroll area offers. The number of columns follows the available width (its width less the
// horizontal margin on both sides); the grid is centred in the whole width and vertically below at
// least the vertical margin. One item at most is selected; a click selects the item under the
// pointer (between items: none), the arrow keys move the selection (left and right run through the
// items in order, up and down by a row; a move past either end is dropped, and with nothing
// selected any arrow selects the first item), Escape leaves full screen or else clears the selection.
//
// Items are made by the item factory, one per content value, and carry a "selected" property that
// the view keeps in step with the selection. A content change that only removes values keeps the
// other items and moves them (animated); any other change makes every item anew. The selection is
// not adjusted by a content change: whoever owns the content sets it again.
//
// Main thread only.

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class LWCenteringCollectionView : public QWidget {
    Q_OBJECT
public:
    using ItemFactory = std::function<QWidget*(const QVariant& representedObject)>;
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();
    enum class Direction { Up, Down, Left, Right };

    struct GridLayout {
        qint64 itemsPerRow = 0;
        qint64 numberOfRows = 0;
        QSizeF viewSize;
        QPointF gridOrigin;
        QSizeF gridSize;
        QList<QPointF> itemOrigins; // inside the grid, Qt's y down
    };
    // Nothing for empty content (then nothing changes).
    static std::optional<GridLayout> layoutFor(qint64 itemCount, const QSizeF& itemSize, double viewWidth,
        const QSizeF& scrollContentSize, double horizontalMargin, double verticalMargin);
    // The positions of the values that `newContent` no longer holds, when the change only removes
    // (and removes something); nothing otherwise.
    static std::optional<QList<qsizetype>> removalOnly(const QVariantList& oldContent, const QVariantList& newContent);
    // The selection after a move; nothing when the move is dropped.
    static std::optional<qint64> moveTarget(
        Direction direction, std::optional<qint64> selection, qint64 itemsPerRow, qint64 itemCount);

    explicit LWCenteringCollectionView(QWidget* parent = nullptr);

    void setItemFactory(ItemFactory factory) { m_itemFactory = std::move(factory); }
    QVariantList content() const { return m_content; }
    void setContent(const QVariantList& content);

    std::optional<qint64> selectionIndex() const { return m_selection; }
    void setSelectionIndex(std::optional<qint64> index);

    double horizontalMargin() const { return m_horizontalMargin; }
    void setHorizontalMargin(double margin);
    double verticalMargin() const { return m_verticalMargin; }
    void setVerticalMargin(double margin);

    qint64 itemsPerRow() const { return m_itemsPerRow; }
    qint64 numberOfRows() const { return m_numberOfRows; }
    QWidget* itemAtIndex(qint64 index) const;
    QWidget* itemAtPoint(const QPoint& point) const;
    QWidget* centeredItemsView() const { return m_centeredItemsView; }

signals:
    // Sent for every new selection, also one set from outside (the owner takes back an equal value
    // without setting it again).
    void selectionChanged(std::optional<qint64> index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _layoutViewItemsAnimated(bool animated);
    void rebuildItems();
    void moveSelection(Direction direction);

    ItemFactory m_itemFactory;
    QVariantList m_content;
    QList<QWidget*> m_items;
    QWidget* m_centeredItemsView = nullptr;
    std::optional<qint64> m_selection;
    double m_horizontalMargin = 0;
    double m_verticalMargin = 0;
    qint64 m_itemsPerRow = 0;
    qint64 m_numberOfRows = 0;
    bool m_ignoreFrameChanges = false;
    bool m_ignoreSelectionUpdates = false;
};
