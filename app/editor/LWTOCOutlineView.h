#pragma once
// LWTOCOutlineView: the card editor's outline of the deck (topics with their cards), a tree view
// over LWDeckTreeModel with the deck tree controller's selection. It adds what the editor needs of
// a plain tree view:
//
// - Return (or Enter), with or without modifier keys, is reported through returnKeyPressed instead of starting an edit;
// - dragging selected rows starts an outline drag with empty data under kReorderPasteboardType and
//   kCrossDocumentDraggingPasteboardType (the rows travel inside the process as draggedCards, which
//   another deck window's outline reads from the drag's source, this view), and a drag of that type
//   over the outline is turned into a drop place, a target card (null: the top level) and a child
//   index (-1: onto the target, that is after its last card), which the drop handler validates and
//   accepts: a move of the own rows, a copy of another outline's. Drags of anything else (files, text
//   from other programs) are refused. The view itself never moves rows: the handler changes the tree
//   through the card operations.
//
// - typing selects a row (type-to-select): a row whose text begins with the letters typed in quick
//   succession, the same letter again and again stepping through the rows that begin with it. The
//   search goes from the current row down the shown rows (wrapping around) and stops at the first
//   that fits, so it costs the distance to that row; letters that extend a beginning no row has are
//   not searched again while the deck stays unchanged (LWDeckTreeModel::revision).
//
// - scrolling a row into view (scrollTo, which a new current row asks for) happens once per turn of
//   the event loop, before the view paints, for the last row asked: a key that moves the selection
//   reaches the controller without first scrolling the outline's pixels, and rows asked for in
//   between are not scrolled to in vain. A row removed before then is not scrolled to.
//
// Drop places: the upper quarter of a row is the place before it, the lower quarter the place after
// it (the first place inside an expanded topic that shows cards), the middle of a topic row the
// topic itself and the middle of a study card's row the place before or after it by the half; below
// every row, the end of the top level.
//
// Ownership: the handler is not owned. Main thread only.

#include "LWCard.h"
#include "LWCustomBackgroundOutlineView.h"

#include <QElapsedTimer>
#include <QTreeView>
#include <functional>

class LWDeckTreeModel;

class LWTOCOutlineView : public LWCustomBackgroundOutlineView {
    Q_OBJECT
public:
    static inline const QString kReorderPasteboardType = QStringLiteral("com.lernwick.TOCReorderPasteboardType");
    static inline const QString kCrossDocumentDraggingPasteboardType
        = QStringLiteral("com.lernwick.TOCCrossDocumentDraggingPasteboardType");
    static constexpr int kRowHeight = 28;

    // Answers whether a drop of the dragged cards (empty for a drag from elsewhere) at the place is
    // taken; `perform` false only asks. `dragSource`: the object that began the drag in this
    // application (another outline, say), null for a drag from another program.
    using DropHandler = std::function<bool(const LWCardList& draggedCards, QObject* dragSource,
        const std::shared_ptr<LWCard>& target, qint64 childIndex, bool perform)>;

    explicit LWTOCOutlineView(QWidget* parent = nullptr);
    ~LWTOCOutlineView() override;

    void setDropHandler(DropHandler handler) { m_dropHandler = std::move(handler); }
    const DropHandler& dropHandler() const { return m_dropHandler; }
    // The cards of the outline drag in progress (empty when none).
    const LWCardList& draggedCards() const { return m_draggedCards; }
    void setDraggedCards(const LWCardList& cards) { m_draggedCards = cards; }

    struct DropPlace {
        std::shared_ptr<LWCard> target;
        qint64 childIndex = -1;
    };
    // The drop place at a point of the viewport (see the class comment).
    DropPlace dropPlaceAt(const QPoint& viewportPoint) const;

    void keyboardSearch(const QString& search) override;
    // Selects every shown row (the rows of collapsed topics and hidden rows stay out, as in a tree
    // view): one selection range for each run of shown sibling rows, instead of a range made anew for
    // every row, so that selecting all the cards of a big deck costs little more than visiting them.
    void selectAll() override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void returnKeyPressed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    LWDeckTreeModel* deckModel() const;
    // The scroll that scrollTo put off, to the row asked for last (unless it went).
    void scrollToPendingRow();
    DropPlace dropPlaceAt(const QPoint& viewportPoint, QRect* indicator) const;
    // Validates (and with `perform` accepts) the event's drop; keeps the indicator current.
    bool handleDrop(QDropEvent* event, bool perform);
    void setDropIndicator(const QRect& rect);
    // The shown row after the row in the outline's order; after the last row, the first.
    QModelIndex rowAfter(const QModelIndex& row) const;

    DropHandler m_dropHandler;
    LWCardList m_draggedCards;
    QRect m_dropIndicator;
    // Type-to-select: the letters typed in quick succession, when the last came, and a beginning no
    // row had at a revision of the model.
    QString m_typedText;
    QElapsedTimer m_typedTextTime;
    QString m_beginningWithoutRow;
    quint64 m_beginningWithoutRowRevision = 0;
    // The row the next scroll shows, and whether the event that scrolls is on its way.
    QPersistentModelIndex m_pendingScrollRow;
    ScrollHint m_pendingScrollHint = EnsureVisible;
    bool m_scrollIsPosted = false;
};
