#pragma once
// LWPieSliceView: the painting core of a circle outline with a filled slice, as used for a deck's
// study progress on its cover and for the ratings view. The widget that shows it in a window wraps
// this class and forwards its paint events to drawRect().
//
// The slice covers the directions from offsetDegrees to offsetDegrees + slizeSizeInDegrees,
// measured clockwise from twelve o'clock. Its radius is half the view's height (not the outline's).
//
// Thread safety: every property accessor is atomic, so one thread may set values while another
// draws. The needs-display handler is called on the thread that calls the setter.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class LWPieSliceView {
public:
    // A view with that frame; every number 0 and no custom colour.
    explicit LWPieSliceView(const QRectF& frame = QRectF());

    QRectF frame() const;
    void setFrame(const QRectF& frame);
    // (0, 0, frame width, frame height).
    QRectF bounds() const;

    // Size of the filled slice, 0 to 360 degrees.
    double slizeSizeInDegrees() const { return m_slizeSizeInDegrees.load(); }
    void setSlizeSizeInDegrees(double degrees) { m_slizeSizeInDegrees.store(degrees); }
    // Where the slice begins, in degrees clockwise from twelve o'clock.
    double offsetDegrees() const { return m_offsetDegrees.load(); }
    void setOffsetDegrees(double degrees) { m_offsetDegrees.store(degrees); }
    // Inset of the outline circle from the bounds.
    double circleBorderInset() const { return m_circleBorderInset.load(); }
    void setCircleBorderInset(double inset) { m_circleBorderInset.store(inset); }
    // Outline width; values below 1 draw 1.
    qint64 borderLineWidth() const { return m_borderLineWidth.load(); }
    void setBorderLineWidth(qint64 width) { m_borderLineWidth.store(width); }
    // Colour of outline and slice; absent draws light grey.
    std::optional<QColor> customColor() const;
    void setCustomColor(std::optional<QColor> color);
    // The view's tag, kept here: tag() and setTag() read and write it.
    qint64 customTag() const { return m_customTag.load(); }
    void setCustomTag(qint64 tag) { m_customTag.store(tag); }
    qint64 tag() const { return customTag(); }
    void setTag(qint64 tag) { setCustomTag(tag); }

    // Sets both angles and asks for a redraw (the plain setters do not).
    void setSlizeSize(double size, double offset);
    // Views made from interface descriptions start with an outline inset of 2.
    void awakeFromNib();

    // Called when the view wants to be redrawn (the wrapping widget schedules a repaint).
    void setNeedsDisplayHandler(std::function<void()> handler);

    // Draws outline and slice within the bounds. The painter's coordinates are Qt's usual ones:
    // origin at the view's top-left corner, y pointing down.
    void drawRect(QPainter& painter) const;

private:
    void setNeedsDisplay() const;

    mutable std::mutex m_mutex; // guards m_frame, m_customColor and m_needsDisplay
    QRectF m_frame;
    std::optional<QColor> m_customColor;
    std::function<void()> m_needsDisplay;
    std::atomic<double> m_slizeSizeInDegrees { 0 };
    std::atomic<double> m_offsetDegrees { 0 };
    std::atomic<double> m_circleBorderInset { 0 };
    std::atomic<qint64> m_borderLineWidth { 0 };
    std::atomic<qint64> m_customTag { 0 };
};
