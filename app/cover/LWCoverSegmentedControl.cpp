/*
 * Builds a row of checkable buttons whose checked states are the only record of the selection.
 * Position in m_segments is the segment number that the other methods use. Clicks and code both
 * select through setSelectedSegment, but only the click handler emits the signal.
 */
#include "LWCoverSegmentedControl.h"

#include <QHBoxLayout>
#include <QToolButton>

LWCoverSegmentedControl::LWCoverSegmentedControl(int segmentCount, const QSize& iconSize, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int index = 0; index < segmentCount; ++index) {
        // The widget is the parent and deletes the buttons; m_segments only refers to them.
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIconSize(iconSize);
        // Exclusivity by hand: a button group in exclusive mode cannot show "no segment selected".
        connect(button, &QToolButton::clicked, this, [this, index] {
            // The click has already toggled the button, so a click on the selected segment has
            // just unchecked it. Checking it again before the signal lets listeners read the right
            // selection.
            setSelectedSegment(index);
            emit segmentClicked();
        });
        layout->addWidget(button);
        m_segments << button;
    }
    layout->addStretch();
}

int LWCoverSegmentedControl::selectedSegment() const
{
    for (int index = 0; index < m_segments.size(); ++index)
        if (m_segments[index]->isChecked())
            return index;
    return -1;
}

void LWCoverSegmentedControl::setSelectedSegment(int segment)
{
    // With three segments, 1 gives off, on, off, while -1 or 3 matches no index and clears the
    // row. setChecked() does not emit clicked(), so no segmentClicked() follows.
    for (int index = 0; index < m_segments.size(); ++index)
        m_segments[index]->setChecked(index == segment);
}

void LWCoverSegmentedControl::setSegmentIcon(int segment, const QIcon& icon)
{
    if (QToolButton* button = segmentButton(segment))
        button->setIcon(icon);
}

void LWCoverSegmentedControl::setSegmentToolTip(int segment, const QString& toolTip)
{
    if (QToolButton* button = segmentButton(segment)) {
        button->setToolTip(toolTip);
        button->setAccessibleName(toolTip);
    }
}

QToolButton* LWCoverSegmentedControl::segmentButton(int segment) const
{
    return segment >= 0 && segment < m_segments.size() ? m_segments[segment] : nullptr;
}
