#pragma once
// LWTableOfContentsCellDelegate: paints the rows of the card editor's outline. Two kinds of cell: a
// topic card shows its title in bold; a study card shows a dot in the colour of its average
// confidence (an outlined grey dot while it is not studied) before its text. Every row is
// LWTOCOutlineView::kRowHeight high.
//
// The colour of a confidence level comes from LWConfidenceLevelToColorTransformer; a negative level
// (not studied) has none.
//
// Ownership: the model is not owned and must outlive the delegate. Main thread only.

#include <QStyledItemDelegate>
#include <optional>

class LWDeckTreeModel;

class LWTableOfContentsCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LWTableOfContentsCellDelegate(LWDeckTreeModel* model, QObject* parent = nullptr);
    ~LWTableOfContentsCellDelegate() override;

    // Nothing for a negative level.
    static std::optional<QColor> colorForConfidenceLevel(double level);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    LWDeckTreeModel* m_model;
};
