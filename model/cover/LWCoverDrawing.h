#pragma once
// LWCoverDrawing: a deck document's cover drawn natively, for the thumbnail written with each save,
// the cover of PDF exports, the thumbnailer and the developer tools. The document makes one for a
// drawing from what it holds: the deck's cover style, the deck's study progress in percent and a
// way to read an attachment's bytes by name (for the user's own cover picture).
//
// A cover is laid out for a card of 455 by 320; other sizes keep that ratio and scale a custom
// picture by width / 455. Only checked values are drawn: the colours and icon come from the
// style's usable...() accessors (defaults in place of invalid values), and a custom image name that
// is not a single safe file name is never looked up.
//
// Needs QtGui only (QImage and QPainter, no widgets, no QPixmap), so it runs on the document's
// saving thread and in a thumbnailer without a display; drawing the check mark needs a
// QGuiApplication (the offscreen platform will do). Thread safety: the object is immutable after
// construction and may be used from any thread, provided the attachment reader may be called from
// that thread and nobody changes the style in place meanwhile (styles in use are only replaced).

#include "LWCoverStyle.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The bytes of the document's attachment with that file name, or nothing when there is none.
using LWAttachmentDataReader = std::function<std::optional<QByteArray>(const QString& name)>;

class LWCoverDrawing {
public:
    // A null style draws the default style; an empty reader finds no attachments.
    LWCoverDrawing(std::shared_ptr<const LWCoverStyle> coverStyle, double studyProgress,
        LWAttachmentDataReader dataForAttachmentWithName);

    // Draws the cover into (0, 0, width, height) of `rect`'s size, in the painter's usual (y-down)
    // coordinates; callers pass rectangles at the origin. With the flag, the progress pie follows.
    void drawCoverInRect(QPainter& painter, const QRectF& rect, bool includeDeckProgressPieChart) const;
    // Draws the progress pie in the top-left corner of a cover of `rect`'s size: a white slice over
    // the studied share, nothing at all at 0 %, and a check mark in the end colour from 100 %.
    void _drawDeckProgressInRect(QPainter& painter, const QRectF& rect) const;
    // A premultiplied ARGB bitmap of the cover without the pie, `width` pixels wide and
    // thumbnailHeightForWidth(width) high (both truncated to whole pixels), device pixel ratio 1.
    // Nothing when no such bitmap can be made (no positive finite size, or out of memory).
    std::optional<QImage> makeThumbnailImageOfSize(double width) const;

    // --- Layout, rounded half away from zero

    // 320 * width / 455, rounded.
    static double thumbnailHeightForWidth(double width);
    // The pie's diameter on a cover of that width: 0.125 * width, rounded in single precision.
    static double pieDiameterForCoverWidth(double coverWidth);
    // Distance of the pie from the cover's left and top edges: 0.25 * diameter, rounded in single precision.
    static double pieMarginForDiameter(double diameter);
    // The pie's outline width: 2 on covers wider than 300, else 1.
    static qint64 pieBorderLineWidthForCoverWidth(double coverWidth);

private:
    std::optional<QImage> customCoverImageForWidth(double width) const;
    std::optional<QImage> coverIcon() const;

    std::shared_ptr<const LWCoverStyle> m_coverStyle;
    double m_studyProgress;
    LWAttachmentDataReader m_dataForAttachmentWithName;
};
