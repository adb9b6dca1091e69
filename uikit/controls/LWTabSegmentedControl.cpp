/*
 * Draws a row of tabs and turns mouse and keyboard input into one selected index. Mouse releases
 * and keys both end in chooseSegment, which stores the selection before it emits segmentClicked,
 * so a connected slot already reads the new index. Painting and hit testing take their rectangles
 * from rectForSegment, so the area drawn is the area that reacts. Labels, icons and enabled flags
 * are parallel lists sized by setLabels, which therefore has to run before setSegmentIcon and
 * setSegmentEnabled: those ignore an index at or beyond the label count.
 */
#include "LWTabSegmentedControl.h"

#include "LWControlColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

LWTabSegmentedControl::LWTabSegmentedControl(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void LWTabSegmentedControl::setLabels(const QStringList& labels)
{
    m_labels = labels;
    // Icons and flags belong to a position, not to a label: resizing keeps those of the indexes
    // that remain, and new positions start without an icon and enabled.
    m_icons.resize(labels.size());
    m_enabled.resize(labels.size(), true);
    // A selection past the new end is dropped, not moved to the last segment: with segment 2
    // selected and two labels left it becomes −1.
    if (m_selectedSegment >= segmentCount())
        m_selectedSegment = -1;
    updateGeometry();
    updateAccessibleDescription();
    update();
}

void LWTabSegmentedControl::setSelectedSegment(int segment)
{
    // An index out of range deselects instead of being clamped: with three segments, 3 gives −1.
    m_selectedSegment = segment >= 0 && segment < segmentCount() ? segment : -1;
    updateAccessibleDescription();
    update();
}

void LWTabSegmentedControl::setSegmentIcon(int segment, const QIcon& icon)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    m_icons[segment] = icon;
    update();
}

void LWTabSegmentedControl::setSegmentEnabled(int segment, bool enabled)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    m_enabled[segment] = enabled;
    update();
}

QRect LWTabSegmentedControl::rectForSegment(int segment, int segmentCount, const QSize& size)
{
    // Guards the division below; the empty rectangle contains no point.
    if (segmentCount <= 0)
        return {};
    // The division drops the remainder, which stays unused at the right: 100 pixels for 7 segments
    // give slots of 14, and segment 6 covers x 86 to 95.
    const int slot = size.width() / segmentCount;
    return { 2 + segment * slot, 0, slot - 4, size.height() };
}

LWTabSegmentedControl::SegmentLook LWTabSegmentedControl::segmentLook(bool selected, bool pressed)
{
    if (selected)
        return pressed ? SegmentLook::SelectedPressed : SegmentLook::Selected;
    return pressed ? SegmentLook::Pressed : SegmentLook::Plain;
}

int LWTabSegmentedControl::segmentAt(const QPoint& point) const
{
    for (int i = 0; i < segmentCount(); ++i)
        if (rectForSegment(i, segmentCount(), size()).contains(point))
            return i;
    return -1;
}

QSize LWTabSegmentedControl::sizeHint() const
{
    int widest = 0;
    for (const QString& label : m_labels)
        widest = std::max(widest, fontMetrics().horizontalAdvance(label));
    // Slots are equal, so each must fit the widest label. Of the 20 extra pixels 4 are the gap,
    // which leaves 8 on each side of that label. Without labels the width is still 20.
    return { std::max(1, segmentCount()) * (widest + 20), fontMetrics().height() + 8 };
}

void LWTabSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    for (int i = 0; i < segmentCount(); ++i) {
        const QRect frame = rectForSegment(i, segmentCount(), size());
        const SegmentLook look = segmentLook(i == m_selectedSegment, i == m_mouseDownSegment);
        QColor fill = Qt::transparent;
        switch (look) {
        case SegmentLook::SelectedPressed:
            fill = lwControlColor(colors, QStringLiteral("BFCEDC"), QPalette::Highlight, 0.35);
            break;
        case SegmentLook::Selected:
            fill = lwControlColor(colors, QStringLiteral("d1e3f7"), QPalette::Highlight, 0.55);
            break;
        case SegmentLook::Pressed:
            fill = lwControlColor(colors, QStringLiteral("DFDFDF"), QPalette::Midlight, 0.3);
            break;
        case SegmentLook::Plain:
            break;
        }
        if (fill.alpha() > 0) {
            QPainterPath rounded;
            rounded.addRoundedRect(frame, 4, 4);
            painter.fillPath(rounded, fill);
        }
        const bool selected = i == m_selectedSegment;
        QColor text = selected ? lwControlColor(colors, QStringLiteral("1d66b1"), QPalette::HighlightedText)
                               : lwControlColor(colors, QStringLiteral("404040"), QPalette::WindowText);
        if (!isSegmentEnabled(i) || !isEnabled())
            text.setAlphaF(0.4f);
        painter.setPen(text);
        // The label's line centred in the segment, one pixel higher, after its icon if it has one.
        const int lineHeight = fontMetrics().height();
        // For a segment 24 high and a line of 16 this is 4 − 1 = 3.
        const int y = int(std::lround((frame.height() - lineHeight) * 0.5)) - 1;
        QRect labelRect(frame.x(), y, frame.width(), lineHeight);
        if (!m_icons.value(i).isNull()) {
            const int iconSize = std::min(16, lineHeight);
            const int textWidth = fontMetrics().horizontalAdvance(m_labels[i]);
            // Icon, 4-pixel gap and text are centred as one group: in a frame at x 2, 96 wide,
            // with a 16-pixel icon and 40 pixels of text, left is 2 + 36 / 2 = 20 and the text
            // starts at 40.
            const int left = frame.x() + (frame.width() - iconSize - 4 - textWidth) / 2;
            m_icons[i].paint(&painter, QRect(left, frame.y() + (frame.height() - iconSize) / 2, iconSize, iconSize),
                Qt::AlignCenter, isSegmentEnabled(i) ? QIcon::Normal : QIcon::Disabled);
            labelRect.setLeft(left + iconSize + 4);
            painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, m_labels[i]);
        } else {
            painter.drawText(labelRect, Qt::AlignCenter, m_labels[i]);
        }
        if (selected && hasFocus()) {
            painter.setPen(QPen(colors.color(QPalette::Highlight), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }
}

void LWTabSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    const int pressed = segmentAt(event->position().toPoint());
    // In a gap segmentAt gives −1, for which isSegmentEnabled answers true by its default; the
    // stored value is −1 either way.
    m_mouseDownSegment = isSegmentEnabled(pressed) ? pressed : -1;
    update();
    QWidget::mousePressEvent(event);
}

void LWTabSegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    // The mark is cleared before chooseSegment emits, so a slot sees no pressed segment. A release
    // over another segment or a gap selects nothing.
    const int pressed = std::exchange(m_mouseDownSegment, -1);
    const int released = segmentAt(event->position().toPoint());
    update();
    if (pressed >= 0 && pressed == released)
        chooseSegment(released);
    QWidget::mouseReleaseEvent(event);
}

void LWTabSegmentedControl::keyPressEvent(QKeyEvent* event)
{
    const int count = segmentCount();
    int target = -2;
    switch (event->key()) {
    case Qt::Key_Left:
        // With nothing selected (−1), both Left and Right arrive at segment 0.
        target = std::max(0, m_selectedSegment - 1);
        break;
    case Qt::Key_Right:
        target = std::min(count - 1, m_selectedSegment + 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The count check covers Home on an empty control, where the target is 0. A disabled target is
    // not skipped over: the selection stays where it is.
    if (count > 0 && target >= 0 && target != m_selectedSegment && isSegmentEnabled(target))
        chooseSegment(target);
}

void LWTabSegmentedControl::chooseSegment(int segment)
{
    setSelectedSegment(segment);
    emit segmentClicked(segment);
}

void LWTabSegmentedControl::updateAccessibleDescription()
{
    setAccessibleDescription(m_selectedSegment >= 0 ? m_labels.value(m_selectedSegment) : QString());
}
