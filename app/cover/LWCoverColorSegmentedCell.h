#pragma once
// LWCoverColorSegmentedCell: how a segment of the cover editor's colour control looks: the colour
// pair of that segment (LWCoverStyle::allHexColors(), in order) as a vertical gradient, start colour
// at the top and end colour at the bottom, turned round while the segment is selected, and faded
// towards light grey while the control is disabled.
//
// Pure drawing on any QPainter; main thread only where the painter's device demands it.

#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QSize>

class LWCoverColorSegmentedCell {
public:
    LWCoverColorSegmentedCell() = delete;

    // Draws segment `segment` into `frame` inset by 4. A segment without a colour pair logs "Number
    // of color segments and cover style colors don't match." and draws nothing.
    static void drawSegment(QPainter& painter, const QRectF& frame, qint64 segment, bool selected, bool enabled);
    // A colour blended towards light grey (two thirds white) by `fraction`, component-wise.
    static QColor blendedWithLightGray(const QColor& color, double fraction);
    // An icon of `size` with the segment's looks for the off, on and disabled states.
    static QIcon iconForSegment(qint64 segment, const QSize& size);
};
