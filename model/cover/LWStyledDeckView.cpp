/*
 * Paints a deck cover in layers, back to front: up to two tilted cards, the front card's shadow
 * and base colour, its gradient, then a picture or icon. drawRect flips the painter to y-up
 * coordinates once; the drawing helpers rely on that, and images are flipped back as they are
 * drawn. The add-deck variant replaces the whole stack but shares the front-card routine.
 * Redrawing setters store their value before calling the handler, while the card angles and
 * add-deck icon sit behind a mutex and call no handler.
 */
#include "LWStyledDeckView.h"

#include "LWInnerShadow.h"
#include "PMColorAdditions.h"
#include "PMGeometry.h"

#include <QLinearGradient>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kWindowMargin = 12.0;
constexpr double kFrontCardInset = 1.0;
constexpr double kThumbnailIconHeightFraction = 0.9;
constexpr double kWindowIconHeight = 76.0;
constexpr double kAddDeckIconHeight = 80.0;
constexpr double kAddDeckColorAlpha = 0.045;
constexpr double kBackgroundCardShadowBlur = 4.0;
constexpr double kCoverShadowBlur = 4.0;
constexpr double kEmptyCoverShadowBlur = 8.0;
constexpr double kEmptyCoverShadowAlpha = 0.6;
constexpr double kInsetIconYOffset = -1.0;
constexpr double kInsetIconBlur = 2.0;
// Single precision's epsilon: smaller angles are not worth a rotation.
constexpr double kSmallestRotation = 1.1920928955078125e-7;

QColor colorFromHex(const QString& hex)
{
    // Text that does not parse as a colour gives black, so callers always have something to paint
    // with.
    return pmColorWithRGBColorSpaceHexString(hex).value_or(QColor(Qt::black));
}

QColor darkGrey()
{
    return QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
}

QPainterPath rectPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// Draws an image upright into a rectangle given in the flipped (y-up) coordinates.
void drawImageUpright(QPainter& painter, const QRectF& rect, const QImage& image)
{
    painter.save();
    // Moves the origin to the edge that is uppermost on screen, then flips y again so the two
    // flips cancel. For a rectangle from y 10 with height 80, the image's first row lies at y 90
    // and its last at y 10.
    painter.translate(rect.left(), rect.top() + rect.height());
    painter.scale(1, -1);
    painter.drawImage(QRectF(QPointF(0, 0), rect.size()), image);
    painter.restore();
}

} // namespace

LWStyledDeckView::LWStyledDeckView(const QRectF& frame)
    : m_frame(frame)
{
}

void LWStyledDeckView::setNumberOfBackgroundCards(qint64 count)
{
    m_numberOfBackgroundCards = count;
    setNeedsDisplay();
}

void LWStyledDeckView::setStartColor(std::optional<QColor> color)
{
    m_startColor = std::move(color);
    setNeedsDisplay();
}

void LWStyledDeckView::setEndColor(std::optional<QColor> color)
{
    m_endColor = std::move(color);
    setNeedsDisplay();
}

void LWStyledDeckView::setIcon(std::optional<QImage> icon)
{
    m_icon = std::move(icon);
    setNeedsDisplay();
}

void LWStyledDeckView::setDrawAsAddDeckCover(bool flag)
{
    m_drawAsAddDeckCover = flag;
    setNeedsDisplay();
}

QList<double> LWStyledDeckView::cardAngles() const
{
    std::lock_guard lock(m_mutex);
    return m_cardAngles;
}

void LWStyledDeckView::setCardAngles(QList<double> angles)
{
    std::lock_guard lock(m_mutex);
    m_cardAngles = std::move(angles);
}

std::optional<QImage> LWStyledDeckView::addDeckIcon() const
{
    // The copy is made under the lock, so the caller can draw with it while another thread
    // replaces the icon.
    std::lock_guard lock(m_mutex);
    return m_addDeckIcon;
}

void LWStyledDeckView::setAddDeckIcon(std::optional<QImage> icon)
{
    std::lock_guard lock(m_mutex);
    m_addDeckIcon = std::move(icon);
}

void LWStyledDeckView::setNeedsDisplay() const
{
    if (m_needsDisplay)
        m_needsDisplay();
}

void LWStyledDeckView::drawRect(QPainter& painter) const
{
    const QRectF viewBounds = bounds();
    const bool thumbnailStyle = useThumbnailStyle();

    painter.save();
    // The layout is that of a y-up surface: origin at the bottom-left corner.
    painter.translate(0, viewBounds.height());
    // With the translation this maps y to height - y: in a view 150 high, y 12 lands at 138 in the
    // caller's coordinates. The translation must come first, or it would be flipped too.
    painter.scale(1, -1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF drawingRect = thumbnailStyle
        ? viewBounds
        : viewBounds.adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin);
    if (m_drawAsAddDeckCover) {
        _drawSpecialNewDeckCoverInRect(painter, drawingRect);
        // This early exit needs its own restore to balance the save above; otherwise the caller
        // would get back a flipped painter.
        painter.restore();
        return;
    }

    painter.save();
    const QColor backgroundCardColor = colorFromHex(QStringLiteral("EEEEEE"));
    const QList<double> angles = cardAngles();
    // A count of 5 still draws two cards, by default tilted 6 and then 3 degrees, the second over
    // the first. Zero or a negative count skips the loop.
    const qint64 cardCount = std::min<qint64>(m_numberOfBackgroundCards, 2);
    for (qint64 i = 0; i < cardCount; ++i) {
        // A single card lies at the smaller, last tilt; a missing entry counts as no tilt.
        const double angle = m_numberOfBackgroundCards == 1 ? (angles.isEmpty() ? 0.0 : angles.last())
                                                            : angles.value(qsizetype(i), 0.0);
        _drawCardInRect(painter, drawingRect, backgroundCardColor, angle, 0);
    }
    painter.restore();

    const QRectF frontRect = thumbnailStyle
        ? drawingRect
        : drawingRect.adjusted(kFrontCardInset, kFrontCardInset, -kFrontCardInset, -kFrontCardInset);
    // A thumbnail 100 high gets an icon 90 high, while the window style keeps 76 whatever the
    // view's size. A height that rounds to 0 draws no icon.
    const double iconHeight
        = thumbnailStyle ? std::round(kThumbnailIconHeightFraction * viewBounds.height()) : kWindowIconHeight;
    _drawGradientStyleCoverCardInRect(painter, frontRect, m_startColor, m_endColor, m_icon, m_customIcon,
        m_numberOfBackgroundCards == 0, false, iconHeight);
    painter.restore();
}

QPainterPath LWStyledDeckView::_rotateRect(const QRectF& rect, double angle)
{
    QPainterPath path = rectPath(rect);
    if (std::abs(angle) < kSmallestRotation)
        return path;
    const double halfWidth = rect.width() / 2;
    const double halfHeight = rect.height() / 2;
    // Transform calls reach a point in reverse order: it is shifted by minus half the size,
    // rotated, then shifted back. Positive angles turn counter-clockwise on screen only because
    // drawRect has flipped the y axis.
    QTransform transform;
    transform.translate(halfWidth, halfHeight);
    transform.rotate(angle);
    transform.translate(-halfWidth, -halfHeight);
    return transform.map(path);
}

void LWStyledDeckView::_drawSpecialNewDeckCoverInRect(QPainter& painter, const QRectF& rect) const
{
    // Using one colour for both gradient ends gives an even, almost transparent tint. Passing true
    // for isEmpty selects the wider black shadow in window style, and a missing add-deck icon
    // simply leaves the card without one.
    QColor color = colorFromHex(QStringLiteral("c2c5cf"));
    color.setAlphaF(kAddDeckColorAlpha);
    _drawGradientStyleCoverCardInRect(
        painter, rect, color, color, addDeckIcon(), std::nullopt, true, false, kAddDeckIconHeight);
}

void LWStyledDeckView::_drawCardInRect(
    QPainter& painter, const QRectF& rect, const QColor& color, double angle, double offset) const
{
    const auto cardPath
        = [angle](const QRectF& cardRect) { return angle != 0 ? _rotateRect(cardRect, angle) : rectPath(cardRect); };
    // The shadow helper does not fill the path itself, so the white card has to be painted after
    // it. A positive offset moves the card up the screen.
    const QPainterPath rim = cardPath(rect.translated(0, offset));
    LWDrawShadowOfPath(painter, rim, darkGrey(), kBackgroundCardShadowBlur);
    painter.fillPath(rim, Qt::white);
    // The rectangle is shrunk before it is tilted, so the white fill beneath stays visible as a
    // thin rim.
    painter.fillPath(cardPath(rect.adjusted(1, 1, -1, -1).translated(0, offset)), color);
}

void LWStyledDeckView::_drawGradientStyleCoverCardInRect(QPainter& painter, const QRectF& rect,
    const std::optional<QColor>& startColor, const std::optional<QColor>& endColor, const std::optional<QImage>& icon,
    const std::optional<QImage>& customIcon, bool isEmpty, bool useInnerShadow, double iconHeight) const
{
    const QPainterPath cardPath = rectPath(rect);
    if (!useThumbnailStyle()) {
        QColor shadowColor = darkGrey();
        if (isEmpty) {
            shadowColor = QColor(Qt::black);
            shadowColor.setAlphaF(kEmptyCoverShadowAlpha);
        }
        LWDrawShadowOfPath(painter, cardPath, shadowColor, isEmpty ? kEmptyCoverShadowBlur : kCoverShadowBlur);
        // The shadow also darkens the area under the card. This base colour covers it, so that a
        // translucent gradient, such as the add-deck tint, shows grey rather than shadow.
        painter.fillPath(cardPath, colorFromHex(QStringLiteral("797e89")));
    }
    // Both colours are needed; with one missing there is no gradient, and a thumbnail then keeps
    // whatever was already painted behind the icon.
    if (startColor && endColor) {
        // In y-up coordinates rect.top() is the bottom edge: the start colour lies at the bottom.
        QLinearGradient gradient(QPointF(rect.left(), rect.top()), QPointF(rect.left(), rect.top() + rect.height()));
        gradient.setColorAt(0, *startColor);
        gradient.setColorAt(1, *endColor);
        painter.fillPath(cardPath, gradient);
    }

    // A custom picture that is present but null falls through to the ordinary icon. No clip is set
    // here, so a picture larger than the card is painted beyond its edges.
    if (customIcon && !customIcon->isNull()) {
        const QSizeF size = customIcon->deviceIndependentSize();
        // Centred in the card's size but measured from the view's origin, as covers lie at the origin.
        const QPointF origin(
            std::round((rect.width() - size.width()) / 2), std::round((rect.height() - size.height()) / 2));
        drawImageUpright(painter, QRectF(origin, size), *customIcon);
    } else if (icon && !icon->isNull() && iconHeight > 0) {
        const QSizeF size = icon->deviceIndependentSize();
        // The width keeps the icon's proportions and is rounded to a whole unit: a 100 by 50 icon
        // at height 76 becomes 152 by 76.
        const QSizeF iconSize(std::round(size.width() * iconHeight / size.height()), iconHeight);
        const QRectF iconRect = PMGeometry::centerInParent(QRectF(QPointF(0, 0), iconSize), rect);
        // The inset helper works in device pixels and draws the image upright by itself, so only
        // the plain branch has to undo the flip.
        if (useInnerShadow)
            pmDrawInsetInRect(*icon, painter, iconRect, kInsetIconYOffset, kInsetIconBlur);
        else
            drawImageUpright(painter, iconRect, *icon);
    }
}
