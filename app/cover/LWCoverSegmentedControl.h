#pragma once
// LWCoverSegmentedControl: a row of segments of which at most one is selected, as the cover editor's
// colour and icon controls need: a click selects its segment (clicking the selected one keeps it),
// and code may select any segment or none (-1). Each segment is a checkable tool button, so the row
// takes the keyboard focus and reads out like other buttons.
//
// segmentClicked() is emitted after a click changed or confirmed the selection, never for
// setSelectedSegment(). Main thread only.

#include <QIcon>
#include <QList>
#include <QWidget>

class QToolButton;

class LWCoverSegmentedControl : public QWidget {
    Q_OBJECT
public:
    // `segmentCount` segments, none selected; each shows an icon of `iconSize`.
    LWCoverSegmentedControl(int segmentCount, const QSize& iconSize, QWidget* parent = nullptr);

    int segmentCount() const { return static_cast<int>(m_segments.size()); }
    // The selected segment, or -1.
    int selectedSegment() const;
    // Selects that segment; -1 or a segment out of range selects none.
    void setSelectedSegment(int segment);

    void setSegmentIcon(int segment, const QIcon& icon);
    void setSegmentToolTip(int segment, const QString& toolTip);
    // The segment's button (for tests and accessibility), or null out of range.
    QToolButton* segmentButton(int segment) const;

signals:
    void segmentClicked();

private:
    QList<QToolButton*> m_segments;
};
