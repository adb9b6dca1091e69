#include "LWInnerShadow.h"

#include <QPaintDevice>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kDefaultInsetYOffset = -1.0;
constexpr double kDefaultInsetBlurRadius = 5.0;
constexpr double kLightEdgeOpacity = 0.15;
constexpr double kInnerShadowOpacity = 0.3;
// Where the inner shadow falls, as on a surface whose y axis points up.
constexpr double kInnerShadowYOffset = -1.0;

// One alpha value (0 to 1) per device pixel, row by row.
struct AlphaPlane {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    float& at(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    float at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

AlphaPlane alphaPlaneOf(const QImage& premultiplied)
{
    AlphaPlane plane { premultiplied.width(), premultiplied.height(), {} };
    plane.values.resize(size_t(plane.width) * size_t(plane.height));
    for (int y = 0; y < plane.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        for (int x = 0; x < plane.width; ++x)
            plane.at(x, y) = float(qAlpha(line[x])) / 255.0f;
    }
    return plane;
}

// A premultiplied image of `color` with the plane as its coverage.
QImage colourised(const AlphaPlane& plane, const QColor& color)
{
    QImage image(plane.width, plane.height, QImage::Format_ARGB32_Premultiplied);
    const float red = float(color.redF()), green = float(color.greenF()), blue = float(color.blueF());
    const float alpha = float(color.alphaF());
    for (int y = 0; y < plane.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < plane.width; ++x) {
            const float a = std::clamp(plane.at(x, y) * alpha, 0.0f, 1.0f);
            line[x] = qRgba(qRound(red * a * 255), qRound(green * a * 255), qRound(blue * a * 255), qRound(a * 255));
        }
    }
    return image;
}

std::vector<float> gaussianKernel(double sigma, int radius)
{
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float weight = float(std::exp(-(double(i) * i) / (2 * sigma * sigma)));
        kernel[size_t(i + radius)] = weight;
        sum += weight;
    }
    for (float& weight : kernel)
        weight /= sum;
    return kernel;
}

// A separable Gaussian blur; everything beyond the plane counts as transparent.
void blur(AlphaPlane& plane, double sigma)
{
    if (sigma < 0.05 || plane.values.empty())
        return;
    const int radius = int(std::ceil(3 * sigma));
    const std::vector<float> kernel = gaussianKernel(sigma, radius);
    AlphaPlane pass { plane.width, plane.height, std::vector<float>(plane.values.size()) };
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            float sum = 0;
            const int from = std::max(-radius, -x), to = std::min(radius, plane.width - 1 - x);
            for (int i = from; i <= to; ++i)
                sum += kernel[size_t(i + radius)] * plane.at(x + i, y);
            pass.at(x, y) = sum;
        }
    }
    for (int y = 0; y < plane.height; ++y) {
        const int from = std::max(-radius, -y), to = std::min(radius, plane.height - 1 - y);
        for (int x = 0; x < plane.width; ++x) {
            float sum = 0;
            for (int i = from; i <= to; ++i)
                sum += kernel[size_t(i + radius)] * pass.at(x, y + i);
            plane.at(x, y) = sum;
        }
    }
}

// The plane moved down by `rows` device pixels (up for negative values), transparent where it left.
AlphaPlane shiftedVertically(const AlphaPlane& plane, int rows)
{
    AlphaPlane shifted { plane.width, plane.height, std::vector<float>(plane.values.size(), 0.0f) };
    for (int y = 0; y < plane.height; ++y) {
        const int source = y - rows;
        if (source < 0 || source >= plane.height)
            continue;
        for (int x = 0; x < plane.width; ++x)
            shifted.at(x, y) = plane.at(x, source);
    }
    return shifted;
}

// How the painter's logical coordinates reach device pixels.
struct DeviceSpace {
    QTransform toDevice; // logical coordinates to device pixels
    QTransform baseToDevice; // coordinates under an identity world transform to device pixels
    double scale = 1; // device pixels per logical unit
    QRect extent; // an upper bound of the device's pixel area
};

DeviceSpace deviceSpaceOf(const QPainter& painter)
{
    DeviceSpace space;
    space.toDevice = painter.deviceTransform();
    space.baseToDevice = painter.worldTransform().inverted() * space.toDevice;
    space.scale = std::sqrt(
        std::abs(space.toDevice.m11() * space.toDevice.m22() - space.toDevice.m12() * space.toDevice.m21()));
    if (const QPaintDevice* device = painter.device())
        space.extent = space.baseToDevice.mapRect(QRectF(0, 0, device->width(), device->height())).toAlignedRect();
    return space;
}

// Draws an image made in device pixels with its top-left corner at a device position.
void drawInDeviceSpace(
    QPainter& painter, const DeviceSpace& space, const QPointF& devicePosition, const QImage& image, double opacity)
{
    painter.save();
    painter.setWorldTransform(space.baseToDevice.inverted());
    painter.setOpacity(painter.opacity() * opacity);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(devicePosition, image);
    painter.restore();
}

} // namespace

void pmDrawInsetInRect(const QImage& image, QPainter& painter, const QRectF& rect)
{
    pmDrawInsetInRect(image, painter, rect, kDefaultInsetYOffset, kDefaultInsetBlurRadius);
}

void pmDrawInsetInRect(
    const QImage& image, QPainter& painter, const QRectF& rect, double shadorYOffset, double blurRadius)
{
    if (image.isNull() || !rect.isValid() || !painter.isActive())
        return;
    const DeviceSpace space = deviceSpaceOf(painter);
    const QRectF deviceRect = space.toDevice.mapRect(rect);
    const QRect area = deviceRect.toAlignedRect() & space.extent;
    if (area.isEmpty())
        return;

    // The image as a bitmap for the rectangle, upright as it appears on the device.
    QImage shape(area.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter shapePainter(&shape);
        shapePainter.setRenderHint(QPainter::SmoothPixmapTransform);
        shapePainter.drawImage(deviceRect.translated(-QPointF(area.topLeft())), image);
    }
    const AlphaPlane shapeAlpha = alphaPlaneOf(shape);

    // A faint light edge where the surface rises again below the shape.
    const QPointF lightEdgeShift(0, -shadorYOffset * space.scale);
    drawInDeviceSpace(
        painter, space, QPointF(area.topLeft()) + lightEdgeShift, colourised(shapeAlpha, Qt::white), kLightEdgeOpacity);
    drawInDeviceSpace(painter, space, QPointF(area.topLeft()), shape, kLightEdgeOpacity);

    // The surroundings of the shape (white where the image is transparent) cast a dark shadow into
    // it; only the part over the shape is kept, weighted by the shape's own alpha.
    AlphaPlane surroundings = shapeAlpha;
    for (float& value : surroundings.values)
        value = 1.0f - value;
    AlphaPlane shadow = shiftedVertically(surroundings, qRound(-kInnerShadowYOffset * space.scale));
    blur(shadow, std::max(0.0, blurRadius) / 2 * space.scale);

    QImage inner(area.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < inner.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(inner.scanLine(y));
        for (int x = 0; x < inner.width(); ++x) {
            const float light = surroundings.at(x, y);
            const float dark = std::clamp(shadow.at(x, y), 0.0f, 1.0f);
            const float mask = shapeAlpha.at(x, y);
            // White surroundings over the black shadow, then masked by the shape.
            const float alpha = (light + dark * (1 - light)) * mask;
            const int white = qRound(light * mask * 255);
            line[x] = qRgba(white, white, white, qRound(alpha * 255));
        }
    }
    drawInDeviceSpace(painter, space, QPointF(area.topLeft()), inner, kInnerShadowOpacity);
}

void LWDrawShadowOfPath(QPainter& painter, const QPainterPath& path, const QColor& color, double blurRadius)
{
    if (path.isEmpty() || !color.isValid() || color.alpha() == 0 || !painter.isActive())
        return;
    const DeviceSpace space = deviceSpaceOf(painter);
    const double sigma = std::max(0.0, blurRadius) / 2 * space.scale;
    const int margin = int(std::ceil(3 * sigma)) + 1;
    const QPainterPath devicePath = space.toDevice.map(path);
    // Parts of the shape just beyond the device still darken its edge, so the margin stays.
    const QRect area = devicePath.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin)
        & space.extent.adjusted(-margin, -margin, margin, margin);
    if (area.isEmpty())
        return;

    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.translate(-QPointF(area.topLeft()));
        maskPainter.fillPath(devicePath, Qt::black);
    }
    AlphaPlane plane = alphaPlaneOf(mask);
    blur(plane, sigma);
    drawInDeviceSpace(painter, space, QPointF(area.topLeft()), colourised(plane, color), 1.0);
}
