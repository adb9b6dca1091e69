/*
 * Paints a segment's colour pair as a vertical gradient and packs such pictures into icons.
 * iconForSegment renders four pixmaps through segmentPixmap, which points a painter at a
 * transparent image and calls drawSegment, so icons and direct drawing share one painting routine.
 * Nothing is stored between calls: the colour table is looked up at each draw.
 */
#include "LWCoverColorSegmentedCell.h"

#include "LWCoverStyle.h"
#include "PMArrayAdditions.h"
#include "PMColorAdditions.h"
#include "PMLogger.h"

#include <QImage>
#include <QLinearGradient>
#include <QPixmap>

namespace {

// Disabled segments are shown this far on the way to light grey.
constexpr double kDisabledBlendFraction = 0.6;

QPixmap segmentPixmap(qint64 segment, const QSize& size, bool selected, bool enabled)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would show through the margin that
    // drawSegment leaves, or everywhere when the segment has no colour pair.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    LWCoverColorSegmentedCell::drawSegment(painter, QRectF(QPointF(0, 0), QSizeF(size)), segment, selected, enabled);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

void LWCoverColorSegmentedCell::drawSegment(
    QPainter& painter, const QRectF& frame, qint64 segment, bool selected, bool enabled)
{
    const auto pair = pmBoundsSafeObjectAtIndex(LWCoverStyle::allHexColors(), segment);
    if (!pair) {
        PMLOG_WARN(QStringLiteral("Number of color segments and cover style colors don't match."));
        return;
    }
    QColor start = pmColorWithHexString(pair->value(0));
    // Taking the last entry lets a one-colour list give the same colour at both ends.
    QColor end = pmColorWithHexString(pair->value(pair->size() - 1));
    if (!enabled) {
        start = blendedWithLightGray(start, kDisabledBlendFraction);
        end = blendedWithLightGray(end, kDisabledBlendFraction);
    }
    // A frame of 40 by 30 at the origin becomes a rectangle of 32 by 22 at (4, 4).
    const QRectF rect = frame.adjusted(4, 4, -4, -4);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, selected ? end : start);
    gradient.setColorAt(1, selected ? start : end);
    painter.fillRect(rect, gradient);
}

QColor LWCoverColorSegmentedCell::blendedWithLightGray(const QColor& color, double fraction)
{
    const double gray = 2.0 / 3.0;
    // With fraction 0.6 a full component becomes 1 * 0.4 + 2/3 * 0.6 = 0.8 and a zero one becomes
    // 0.4, so contrast shrinks to 40 %. Alpha is passed on unmixed.
    const auto mix = [&](double component) { return component * (1 - fraction) + gray * fraction; };
    return QColor::fromRgbF(static_cast<float>(mix(color.redF())), static_cast<float>(mix(color.greenF())),
        static_cast<float>(mix(color.blueF())), color.alphaF());
}

QIcon LWCoverColorSegmentedCell::iconForSegment(qint64 segment, const QSize& size)
{
    QIcon icon;
    icon.addPixmap(segmentPixmap(segment, size, false, true), QIcon::Normal, QIcon::Off);
    icon.addPixmap(segmentPixmap(segment, size, true, true), QIcon::Normal, QIcon::On);
    icon.addPixmap(segmentPixmap(segment, size, false, false), QIcon::Disabled, QIcon::Off);
    icon.addPixmap(segmentPixmap(segment, size, true, false), QIcon::Disabled, QIcon::On);
    return icon;
}
