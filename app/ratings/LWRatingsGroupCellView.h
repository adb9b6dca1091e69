#pragma once
// The header view of a group in the ratings grid ("GroupCellView"): the group title, a pie slice
// showing the group's share of all cards (tag 222) and a Study button (tag 111). The ratings view
// fills it; the grid places it.
//
// LWPieSliceWidget shows an LWPieSliceView (the painting core shared with the deck covers) in a
// widget. Main thread only.

#include "LWPieSliceView.h"

#include <QWidget>

class QLabel;
class QPushButton;

class LWPieSliceWidget : public QWidget {
    Q_OBJECT
public:
    explicit LWPieSliceWidget(QWidget* parent = nullptr);

    LWPieSliceView& pieSliceView() { return m_pie; }
    const LWPieSliceView& pieSliceView() const { return m_pie; }
    // Slice size and offset in degrees (clockwise from twelve o'clock); redraws.
    void setSlizeSize(double size, double offset) { m_pie.setSlizeSize(size, offset); }

    QSize sizeHint() const override { return { 28, 28 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LWPieSliceView m_pie;
};

class LWRatingsGroupCellView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStudyButtonTag = 111;
    static constexpr int kPieSliceTag = 222;

    explicit LWRatingsGroupCellView(QWidget* parent = nullptr);

    // The header's object value: the group title.
    void setObjectValue(const QString& title);
    QString objectValue() const;

    // The child with that tag (111 the button, 222 the pie), or nullptr.
    QWidget* viewWithTag(int tag) const;
    QPushButton* studyButton() const { return m_studyButton; }
    LWPieSliceWidget* pieSliceWidget() const { return m_pie; }

private:
    QLabel* m_title;
    QPushButton* m_studyButton;
    LWPieSliceWidget* m_pie;
};
