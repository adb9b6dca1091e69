/*
 * Rasterises an SVG resource at the pixel ratio of the device being painted on and keeps the
 * result in m_backgroundImage, which paintEvent reuses until the ratio differs. m_isOwnPicture
 * tells the two sources of that member apart: while it is set, painting never reloads, so a
 * caller's picture survives a move to another screen. slideBackground keeps no state and renders
 * anew at each call.
 */
#include "PMDPBackgroundBox.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace {
const QString kSlideBackgroundPath = QStringLiteral(":/dawnpane/SlideBackground.svg");
}

PMDPBackgroundBox::PMDPBackgroundBox(QWidget* parent)
    : QWidget(parent)
{
    // The picture is light in light and dark themes alike: text on the slides stays dark over it.
    QPalette onPicture = palette();
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text })
        onPicture.setColor(role, QColor(0x1d, 0x1d, 0x1f));
    setPalette(onPicture);
}

QImage PMDPBackgroundBox::slideBackground(qreal devicePixelRatio)
{
    if (!QFile::exists(kSlideBackgroundPath))
        return {};
    QSvgRenderer svg(kSlideBackgroundPath);
    if (!svg.isValid())
        return {};
    const QSize points = svg.defaultSize();
    // Rounded up so that a fractional ratio cannot cut the last column or row: 560 × 360 at 1.5
    // takes 840 × 540 pixels.
    QImage image(
        QSize(int(std::ceil(points.width() * devicePixelRatio)), int(std::ceil(points.height() * devicePixelRatio))),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void PMDPBackgroundBox::setBackgroundImage(const QImage& image)
{
    m_backgroundImage = image;
    m_isOwnPicture = !image.isNull();
    update();
}

void PMDPBackgroundBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Loaded when first drawn, and again when drawn for another pixel ratio (another screen).
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (!m_isOwnPicture && (m_backgroundImage.isNull() || m_backgroundImage.devicePixelRatio() != ratio))
        m_backgroundImage = slideBackground(ratio);
    if (m_backgroundImage.isNull())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QSizeF size = m_backgroundImage.deviceIndependentSize();
    // In a box 400 high, a picture 360 high starts at y = 40; a picture taller than the box gets a
    // negative y and loses its top.
    painter.drawImage(QPointF(0, height() - size.height()), m_backgroundImage);
}
