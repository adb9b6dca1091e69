/*
 * Shows a percentage as a knob on a scale image. The setter stores the value, refreshes the
 * accessible text and asks for a repaint; paintEvent then fetches both images for the current
 * pixel ratio and places the knob with knobX.
 */
#include "LWTemperatureSlider.h"

#include "PMGeometry.h"
#include "PMNamedImages.h"

#include <QPainter>
#include <cmath>

namespace {
const QString kBackgroundName = QStringLiteral("TemperatureSliderBackground");
const QString kKnobName = QStringLiteral("TemperatureSliderKnob");
} // namespace

LWTemperatureSlider::LWTemperatureSlider(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Temperature"));
    // The member already holds 100; going through the setter also fills the accessible
    // description.
    setTemperatureInPercent(100);
}

void LWTemperatureSlider::setTemperatureInPercent(double percent)
{
    m_temperatureInPercent = percent;
    setAccessibleDescription(QStringLiteral("%1 %").arg(std::lround(percent)));
    update();
}

int LWTemperatureSlider::knobX(double percent, double backgroundWidth)
{
    // The result is not clamped: on a scale 209 wide the range is 200 pixels, so 50 percent gives
    // 100 and −10 percent gives −20.
    return int(std::lround(percent / 100.0 * (backgroundWidth - kBackgroundX)));
}

QSize LWTemperatureSlider::sizeHint() const
{
    const std::optional<QPixmap> background = pmImageNamed(kBackgroundName);
    const QSizeF size = background ? background->deviceIndependentSize() : QSizeF(100, 16);
    return { int(size.width()) + kBackgroundX, int(size.height()) };
}

void LWTemperatureSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn for the pixels of the surface painted on (a window at scale 2, or a picture).
    const qreal ratio = painter.device()->devicePixelRatioF();
    const std::optional<QPixmap> background = pmImageNamed(kBackgroundName, ratio);
    const std::optional<QPixmap> knob = pmImageNamed(kKnobName, ratio);
    const QSizeF backgroundSize = background ? background->deviceIndependentSize() : QSizeF();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto centred = [this](const QPointF& origin, const QSizeF& size) {
        return PMGeometry::centerVerticallyIn(PMMakeRectWithSize(origin, size), QRectF(rect()));
    };
    // The target is in logical units and the source in the pixmap's own pixels, so an image with
    // twice the pixels at ratio 2 covers the same area.
    if (background)
        painter.drawPixmap(centred(QPointF(kBackgroundX, 0), backgroundSize), *background, QRectF(background->rect()));
    if (knob)
        painter.drawPixmap(centred(QPointF(knobX(m_temperatureInPercent, backgroundSize.width()), 0),
                               knob->deviceIndependentSize()),
            *knob, QRectF(knob->rect()));
}
