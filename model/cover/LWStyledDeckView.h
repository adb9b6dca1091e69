#pragma once
// LWStyledDeckView: the painting core of a deck cover: a card-shaped rectangle filled with a
// two-colour gradient (start colour at the bottom, end colour at the top) with an icon, or the
// user's own cover picture, in the middle. Outside thumbnail style the cover sits 12 units inside
// the bounds with a drop shadow, and up to two tilted grey cards lie behind it; a pale "add deck"
// card can be drawn instead. The widget that shows it in a window wraps this class and forwards its
// paint events to drawRect(); the document draws thumbnails with it directly (no widgets needed).
//
// Geometry is that of a y-up surface (origin at the bottom-left corner); drawRect() flips the
// painter itself, so callers paint with Qt's usual coordinates. Images are drawn at their logical
// size (pixel size divided by the image's device pixel ratio); a picture is scaled for a cover by
// lowering its device pixel ratio.
//
// Ownership: the view holds its own copies of colours and images (implicitly shared QImages).
// Thread safety: useThumbnailStyle, cardAngles and addDeckIcon have atomic accessors; the other
// properties are set by one thread at a time, not while another thread draws. Drawing changes no
// state, so a view configured once may be drawn from any thread. The needs-display handler is
// called on the thread that calls the setter.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class LWStyledDeckView {
public:
    // A view with that frame: one background card, card angles [6, 3], everything else absent/off.
    explicit LWStyledDeckView(const QRectF& frame = QRectF());

    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame) { m_frame = frame; }
    // (0, 0, frame width, frame height).
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_frame.size()); }

    // Setters marked "redraws" call the needs-display handler.
    qint64 numberOfBackgroundCards() const { return m_numberOfBackgroundCards; }
    void setNumberOfBackgroundCards(qint64 count); // redraws
    const std::optional<QColor>& startColor() const { return m_startColor; }
    void setStartColor(std::optional<QColor> color); // redraws
    const std::optional<QColor>& endColor() const { return m_endColor; }
    void setEndColor(std::optional<QColor> color); // redraws
    const std::optional<QImage>& icon() const { return m_icon; }
    void setIcon(std::optional<QImage> icon); // redraws
    // Drawn instead of the icon, at its own logical size.
    const std::optional<QImage>& customIcon() const { return m_customIcon; }
    void setCustomIcon(std::optional<QImage> icon) { m_customIcon = std::move(icon); }
    bool drawAsAddDeckCover() const { return m_drawAsAddDeckCover; }
    void setDrawAsAddDeckCover(bool flag); // redraws
    // Thumbnail style: no margin, no shadows, no frame inset, and an icon 0.9 of the view's height.
    bool useThumbnailStyle() const { return m_useThumbnailStyle.load(); }
    void setUseThumbnailStyle(bool flag) { m_useThumbnailStyle.store(flag); }
    // Tilts of the background cards in degrees, counter-clockwise; only the first two are used.
    QList<double> cardAngles() const;
    void setCardAngles(QList<double> angles);
    std::optional<QImage> addDeckIcon() const;
    void setAddDeckIcon(std::optional<QImage> icon);

    void setNeedsDisplayHandler(std::function<void()> handler) { m_needsDisplay = std::move(handler); }

    // Draws the cover within the bounds. The painter's coordinates are Qt's usual ones: origin at
    // the view's top-left corner, y pointing down.
    void drawRect(QPainter& painter) const;

    // A path of `rect`, rotated counter-clockwise (on a y-up surface) by `angle` degrees about the
    // point (width / 2, height / 2) of the rectangle's size: the rectangle's centre only when it
    // lies at the origin, as every cover's does. Angles closer to 0 than single precision's epsilon
    // leave the path unrotated.
    static QPainterPath _rotateRect(const QRectF& rect, double angle);

private:
    // Steps of drawRect(); the painter is flipped to y-up coordinates.
    void _drawSpecialNewDeckCoverInRect(QPainter& painter, const QRectF& rect) const;
    void _drawCardInRect(QPainter& painter, const QRectF& rect, const QColor& color, double angle, double offset) const;
    void _drawGradientStyleCoverCardInRect(QPainter& painter, const QRectF& rect,
        const std::optional<QColor>& startColor, const std::optional<QColor>& endColor,
        const std::optional<QImage>& icon, const std::optional<QImage>& customIcon, bool isEmpty, bool useInnerShadow,
        double iconHeight) const;
    void setNeedsDisplay() const;

    QRectF m_frame;
    qint64 m_numberOfBackgroundCards = 1;
    std::optional<QColor> m_startColor;
    std::optional<QColor> m_endColor;
    std::optional<QImage> m_icon;
    std::optional<QImage> m_customIcon;
    bool m_drawAsAddDeckCover = false;
    std::atomic<bool> m_useThumbnailStyle { false };
    mutable std::mutex m_mutex; // guards m_cardAngles and m_addDeckIcon
    QList<double> m_cardAngles { 6, 3 };
    std::optional<QImage> m_addDeckIcon;
    std::function<void()> m_needsDisplay;
};
