/*
 * Draws one line of centred text with an optional square after it, and opens a menu from that
 * square by mouse or keyboard. Painting, hit testing and menu placement all take their rectangles
 * from currentLayout, which is worked out afresh from the font and the width, so a click is tested
 * against the square as it is drawn. The menu is held by a guarded pointer: if it is destroyed,
 * the square disappears with it.
 */
#include "LWIndicatorTextField.h"

#include "PMNamedImages.h"
#include "PMViewAdditions.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

LWIndicatorTextField::Layout LWIndicatorTextField::layoutFor(
    int fieldWidth, const QSize& textSize, bool showIndicator, const std::function<int(int)>& measure)
{
    // The origin comes from the full text and is kept when the text is narrowed, so the left edge
    // does not jump.
    const int x0 = pmCenteredOrigin(fieldWidth, textSize.width());
    Layout layout { QRect(x0, 0, textSize.width(), textSize.height()), QRect() };
    if (!showIndicator)
        return layout;
    const int h = textSize.height();
    const int room = fieldWidth - (x0 + textSize.width());
    // Example: field 100, text 80 × 16. The text starts at 10, the room is 10, so 6 pixels are
    // missing and the text is measured again within 74. If that gives 70, the square runs from 80
    // to 96.
    const int overlap = std::max(0, h - room);
    if (overlap > 0)
        layout.text.setWidth(measure ? measure(std::max(0, textSize.width() - overlap)) : textSize.width() - overlap);
    layout.indicator = QRect(layout.text.x() + layout.text.width(), 0, h, h);
    return layout;
}

LWIndicatorTextField::LWIndicatorTextField(QWidget* parent)
    : QWidget(parent)
    , m_openMenu([](QMenu* menu, QPoint at) { menu->popup(at); })
{
    // Tab alone gives the focus; a click on the label does not take it from another control.
    setFocusPolicy(Qt::TabFocus);
}

void LWIndicatorTextField::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the parent layout has to ask for it again.
    updateGeometry();
    update();
}

void LWIndicatorTextField::setIndicatorMenu(QMenu* menu)
{
    m_indicatorMenu = menu;
}

void LWIndicatorTextField::setShowIndicator(bool show)
{
    m_showIndicator = show;
    update();
}

void LWIndicatorTextField::setIndicatorImageName(const QString& name)
{
    m_indicatorImageName = name;
}

QSize LWIndicatorTextField::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The square's side (the font height) is counted whether or not it shows, so turning the
    // indicator on needs a repaint but no new layout.
    return { metrics.horizontalAdvance(m_text) + metrics.height() + 4, metrics.height() };
}

LWIndicatorTextField::Layout LWIndicatorTextField::currentLayout() const
{
    const QFontMetrics metrics = fontMetrics();
    const QSize textSize(metrics.horizontalAdvance(m_text), metrics.height());
    return layoutFor(width(), textSize, isIndicatorVisible(), [&](int within) {
        return metrics.horizontalAdvance(metrics.elidedText(m_text, Qt::ElideRight, within));
    });
}

QRect LWIndicatorTextField::indicatorRect() const
{
    return currentLayout().indicator;
}

void LWIndicatorTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const Layout layout = currentLayout();
    const QRect indicator = layout.indicator;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(m_text, Qt::ElideRight, layout.text.width()));
    if (!isIndicatorVisible())
        return;
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (const std::optional<QPixmap> image = pmImageNamed(m_indicatorImageName, ratio)) {
        const QIcon icon(*image);
        icon.paint(&painter, indicator, Qt::AlignCenter, m_highlighted ? QIcon::Selected : QIcon::Normal);
    } else {
        // No image: a small disclosure triangle, so the indicator is still seen and clicked.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(m_highlighted ? QPalette::Highlight : QPalette::WindowText));
        // In a 16 pixel square this leaves a triangle 8 wide and 6 high, pointing down.
        const QRectF r = QRectF(indicator).adjusted(4, 5, -4, -5);
        painter.drawPolygon(QPolygonF({ r.topLeft(), r.topRight(), QPointF(r.center().x(), r.bottom()) }));
    }
}

void LWIndicatorTextField::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (isIndicatorVisible() && indicatorRect().contains(event->position().toPoint())) {
        m_highlighted = true;
        update();
    }
}

void LWIndicatorTextField::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Tests the flag alone, not the menu, so the highlight is still cleared if the menu was
    // destroyed between press and release.
    if (!m_showIndicator)
        return;
    m_highlighted = false;
    update();
    if (m_indicatorMenu && indicatorRect().contains(event->position().toPoint()))
        openMenu();
}

void LWIndicatorTextField::keyPressEvent(QKeyEvent* event)
{
    if (isIndicatorVisible() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Menu))
        openMenu();
    else
        QWidget::keyPressEvent(event);
}

void LWIndicatorTextField::openMenu()
{
    if (m_indicatorMenu)
        m_openMenu(m_indicatorMenu, mapToGlobal(indicatorRect().bottomLeft()));
}
