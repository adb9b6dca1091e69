#pragma once
// LWTabSegmentedControl: flat tabs with rounded backgrounds. The width is shared out in whole slots
// of floor(width / count); segment i covers (2 + i × slot, 0, slot − 4, height), so there are 4
// pixels between segments and 2 at each end. A segment is filled while the mouse is down on it
// ("DFDFDF", or "BFCEDC" when it is also the selected one) and while selected ("d1e3f7"); its label
// is "1d66b1" when selected, else "404040" (palette colours in a dark palette).
//
// mouseDownSegment is the pressed segment from the press until the release, −1 otherwise. A click
// selects the segment under the release point and emits segmentClicked. Keyboard: Left/Right move
// the selection, Home/End go to the ends; each move emits segmentClicked. Screen readers get the
// control's name and the selected segment as its description. Main thread only.

#include <QIcon>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

class LWTabSegmentedControl : public QWidget {
    Q_OBJECT
public:
    enum class SegmentLook { Plain, Pressed, Selected, SelectedPressed };

    explicit LWTabSegmentedControl(QWidget* parent = nullptr);

    QStringList labels() const { return m_labels; }
    void setLabels(const QStringList& labels);
    int segmentCount() const { return int(m_labels.size()); }
    int selectedSegment() const { return m_selectedSegment; }
    void setSelectedSegment(int segment); // −1 selects none; sends nothing
    int mouseDownSegment() const { return m_mouseDownSegment; }
    // An icon before a segment's label (none: a null icon).
    void setSegmentIcon(int segment, const QIcon& icon);
    // A disabled segment is drawn dimmed and takes no clicks or keys.
    void setSegmentEnabled(int segment, bool enabled);
    bool isSegmentEnabled(int segment) const { return m_enabled.value(segment, true); }

    static QRect rectForSegment(int segment, int segmentCount, const QSize& size);
    static SegmentLook segmentLook(bool selected, bool pressed);
    // The first segment whose rectangle holds the point; −1 for none.
    int segmentAt(const QPoint& point) const;

    QSize sizeHint() const override;

signals:
    void segmentClicked(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseSegment(int segment);
    void updateAccessibleDescription();

    QStringList m_labels;
    QList<QIcon> m_icons;
    QList<bool> m_enabled;
    int m_selectedSegment = -1;
    int m_mouseDownSegment = -1;
};
