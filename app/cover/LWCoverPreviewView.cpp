/*
 * Paints a deck cover in layers: the card's gradient, the disc, then either the user's picture or
 * the icon. setCoverStyle only stores the style and the attachment reader and asks for a repaint;
 * paintEvent works everything out from those two members. The picture is therefore fetched and
 * decoded again at each paint that needs it.
 */
#include "LWCoverPreviewView.h"

#include "PMColorAdditions.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The disc behind the icon: white at 16 % (".inner-icon-frame").
QColor iconFrameColor()
{
    QColor color(Qt::white);
    color.setAlphaF(0.16);
    return color;
}

// For the preferred size of 273 by 192 the centre is (136.5, 96), so a side of 108 puts the
// square's corner at (82.5, 42).
QRectF centredSquare(const QRectF& bounds, double side)
{
    return QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
}

} // namespace

LWCoverPreviewView::LWCoverPreviewView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kPreferredSize);
}

void LWCoverPreviewView::setCoverStyle(
    std::shared_ptr<const LWCoverStyle> coverStyle, LWAttachmentDataReader dataForAttachmentWithName)
{
    m_coverStyle = std::move(coverStyle);
    m_dataForAttachmentWithName = std::move(dataForAttachmentWithName);
    // update() only schedules the paint, which runs after both members have been replaced.
    update();
}

// Density is reduced to two cases: a scale of 3 still loads the "_2x.png" file, and 1 or less
// loads "_1x.png".
QImage LWCoverPreviewView::pageIconImage(const QString& iconName, int scale)
{
    // The files the build writes for the card page (":/web/cards/cover/<image name>_<n>x.png").
    return QImage(QStringLiteral(":/web/cards/cover/%1_%2x.png")
                      .arg(LWCoverStyle::fileNameForIconName(iconName))
                      .arg(scale > 1 ? 2 : 1));
}

void LWCoverPreviewView::paintEvent(QPaintEvent*)
{
    const std::shared_ptr<const LWCoverStyle> style = m_coverStyle ? m_coverStyle : LWCoverStyle::defaultStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(QPointF(0, 0), QSizeF(size()));

    QPainterPath card;
    card.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    // A colour string that gives no colour falls back to light grey at the top and grey at the
    // bottom, so the card is filled in either case.
    gradient.setColorAt(0, pmColorWithRGBColorSpaceHexString(style->usableEndHexColor()).value_or(Qt::lightGray));
    gradient.setColorAt(1, pmColorWithRGBColorSpaceHexString(style->usableStartHexColor()).value_or(Qt::gray));
    painter.fillPath(card, gradient);

    const QRectF frame = centredSquare(bounds, kIconFrameDiameter);
    QPainterPath disc;
    disc.addEllipse(frame);
    painter.fillPath(disc, iconFrameColor());

    if (const std::optional<QString> name = style->usableCustomImageName()) {
        // As the page's "background-size: cover" on the disc: filled, cut at the longer side.
        const std::optional<QByteArray> data
            = m_dataForAttachmentWithName ? m_dataForAttachmentWithName(*name) : std::nullopt;
        // A missing reader, missing data and bytes that do not decode all end as a null image, so
        // one test below covers the three.
        const QImage picture = data ? QImage::fromData(*data) : QImage();
        if (!picture.isNull()) {
            // A picture of 400 by 200 expands to 216 by 108 over the disc's square of 108, so 54
            // pixels are cut off on the left and on the right.
            const QSizeF fitted = QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            painter.save();
            painter.setClipPath(disc);
            painter.drawImage(QRectF(QPointF(frame.center().x() - fitted.width() / 2,
                                         frame.center().y() - fitted.height() / 2),
                                  fitted),
                picture);
            painter.restore();
        }
        // This return also covers a picture that failed to load: a style that names a picture
        // never falls back to its icon.
        return;
    }

    // As the page's "background-size: contain" in the icon box, from the picture for this density.
    const QImage icon = pageIconImage(style->usableIconName(), devicePixelRatio() > 1 ? 2 : 1);
    if (icon.isNull())
        return;
    const QRectF box = centredSquare(bounds, kIconBoxSize);
    // An icon of 100 by 50 becomes 84 by 42. The box is in logical pixels, so the 2x file fills
    // the same area with finer detail.
    const QSizeF fitted = QSizeF(icon.size()).scaled(box.size(), Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF(QPointF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2), fitted), icon);
}
