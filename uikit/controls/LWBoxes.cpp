/*
 * Implements plain container widgets that draw a border, a tiled toolbar background, a shadow
 * image or a rounded panel, or that swallow clicks. Setters store a value and request a repaint;
 * the drawing itself happens later in the paint events, which combine the stored values with the
 * current palette. Optional colours and images have a fallback, so a box still paints when none is
 * set.
 */
#include "LWBoxes.h"

#include "LWControlColors.h"
#include "PMLogger.h"
#include "PMNamedImages.h"
#include "PMWindowAdditions.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

LWBorderedBox::LWBorderedBox(QWidget* parent)
    : QWidget(parent)
{
}

// Without a colour of its own the box asks the palette each time, so it follows palette changes.
QColor LWBorderedBox::borderColor() const
{
    return m_borderColor.value_or(palette().color(QPalette::Mid));
}

void LWBorderedBox::setBorderColor(const std::optional<QColor>& color)
{
    m_borderColor = color;
    update();
}

void LWBorderedBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    // Spans the full width at the top edge; Qt clips it to the area being repainted, so a repaint
    // further down leaves it alone.
    painter.fillRect(QRect(0, 0, width(), 1), borderColor());
}

// The move is held in a replaceable function. The null check matters because a widget has no
// window handle until its native window exists.
LWBottomToolbarBox::LWBottomToolbarBox(QWidget* parent)
    : QWidget(parent)
    , m_systemMove([](QWindow* window) { return window && window->startSystemMove(); })
{
    m_backgroundPattern = pmImageNamed(kBackgroundImageName);
    // Remembers that the pattern came from the name, because only then may painting fetch it again
    // for another scale. A pattern set from outside clears the flag and is drawn as given.
    m_patternIsNamedImage = m_backgroundPattern.has_value();
    if (!m_backgroundPattern)
        PMLOG_WARN(QStringLiteral("Bottom toolbar background image is missing."));
}

void LWBottomToolbarBox::setBackgroundPattern(const std::optional<QPixmap>& pattern)
{
    m_backgroundPattern = pattern;
    m_patternIsNamedImage = false;
    update();
}

// The tile offset is the repaint's corner in window coordinates. For a strip at (0, 560), a
// repaint starting at (10, 5) begins at (10, 565) of the pattern, so partial repaints join without
// a seam.
void LWBottomToolbarBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_backgroundPattern || m_backgroundPattern->isNull()) {
        painter.fillRect(event->rect(), palette().color(QPalette::Button));
        return;
    }
    // The named image drawn again for the surface's scale, so the tiles stay sharp.
    const qreal ratio = painter.device()->devicePixelRatioF();
    QPixmap tile = *m_backgroundPattern;
    if (m_patternIsNamedImage && tile.devicePixelRatio() != ratio)
        tile = pmImageNamed(kBackgroundImageName, ratio).value_or(tile);
    // Anchored at the window's origin: the tiles do not move with the strip.
    painter.drawTiledPixmap(event->rect(), tile, event->rect().topLeft() + mapTo(window(), QPoint()));
}

void LWBottomToolbarBox::mousePressEvent(QMouseEvent* event)
{
    // The move is tried last, so it starts only for the left button outside full screen. If it
    // reports false, the press goes to the default handling.
    if (event->button() == Qt::LeftButton && !pmIsFullScreen(window()) && m_systemMove(window()->windowHandle())) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

LWClickProofBox::LWClickProofBox(QWidget* parent)
    : QWidget(parent)
{
    // Also stops mouse events that have no handler below, such as moves, from reaching the parent.
    setAttribute(Qt::WA_NoMousePropagation);
}

void LWClickProofBox::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void LWClickProofBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void LWClickProofBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void LWClickProofBox::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

LWShadowBox::LWShadowBox(QWidget* parent)
    : QFrame(parent)
{
}

void LWShadowBox::setShadowImageName(const QString& name)
{
    m_shadowImageName = name;
    // The image is fetched for the scale at the time of this call. An unknown name leaves no
    // image, and then only the frame is painted.
    setShadowImage(pmImageNamed(name, devicePixelRatioF()));
}

void LWShadowBox::setShadowImage(const std::optional<QPixmap>& image)
{
    m_shadowImage = image;
    update();
}

QRectF LWShadowBox::shadowRect(const QSize& box, const QSizeF& image, qint64 yOffset)
{
    // The shadow is stretched to the box's width, and a positive offset lifts it from the bottom:
    // with height 100, offset 5 and image height 12, it starts at y 83.
    return { 0, box.height() - double(yOffset) - image.height(), double(box.width()), image.height() };
}

void LWShadowBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_shadowImage || m_shadowImage->isNull())
        return;
    QPainter painter(this);
    // The target is in logical units but the source in image pixels, so an image at scale 2 is
    // drawn at half its pixel size and still used whole.
    painter.drawPixmap(shadowRect(size(), m_shadowImage->deviceIndependentSize(), m_shadowYOffset), *m_shadowImage,
        QRectF(m_shadowImage->rect()));
}

LWEditorContentBackgroundView::LWEditorContentBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

QColor LWEditorContentBackgroundView::shadowColor() const
{
    return lwControlColor(palette(), QStringLiteral("c1c8d0"), QPalette::Shadow, 0.4);
}

QColor LWEditorContentBackgroundView::backgroundColor() const
{
    return lwControlColor(palette(), QStringLiteral("c6cdd5"), QPalette::Window, 0);
}

void LWEditorContentBackgroundView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), backgroundColor());
    // The edge line is one unit wide at x 0, so a repaint that starts further right can skip it.
    if (event->rect().x() == 0)
        painter.fillRect(QRect(0, event->rect().y(), 1, event->rect().height()), shadowColor());
}

LWRoundedCornersVisualEffectView::LWRoundedCornersVisualEffectView(QWidget* parent)
    : QWidget(parent)
{
}

void LWRoundedCornersVisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(rounded, palette().color(QPalette::Window));
}

void LWRoundedCornersVisualEffectView::resizeEvent(QResizeEvent* event)
{
    // The children are clipped to the rounded outline as well.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // A mask has hard, whole-pixel edges and does not follow the widget's size, so it is rebuilt
    // on each resize. Its radius has to match the one used for painting, or the mask would cut
    // into the drawn corners.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
}
