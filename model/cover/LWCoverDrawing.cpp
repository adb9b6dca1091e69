#include "LWCoverDrawing.h"

#include "LWPieSliceView.h"
#include "LWStyledDeckView.h"
#include "PMColorAdditions.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <climits>
#include <cmath>

namespace {

constexpr double kCoverCardWidth = 455.0;
constexpr double kCoverCardHeight = 320.0;
constexpr float kPieDiameterFraction = 0.125f;
constexpr float kPieMarginFraction = 0.25f;
constexpr double kWidePieCoverWidth = 300.0;
constexpr double kCheckMarkXFraction = 0.16;
constexpr double kCheckMarkSizeFraction = 0.84;
constexpr double kCompleteProgress = 100.0;

QColor green()
{
    return QColor::fromRgbF(0, 1, 0);
}

// The picture's format from its first bytes, for the formats cover pictures come in, so that decoding
// need not load every image plug-in to find one that recognises the bytes (a thumbnailer starts for each
// deck). Anything else is left to Qt's own recognition.
const char* pictureFormatOf(const QByteArray& data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (data.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "gif";
    return nullptr;
}

QImage decodePicture(const QByteArray& data)
{
    if (const char* format = pictureFormatOf(data)) {
        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        QImage image;
        if (reader.read(&image))
            return image;
    }
    return QImage::fromData(data);
}

} // namespace

LWCoverDrawing::LWCoverDrawing(std::shared_ptr<const LWCoverStyle> coverStyle, double studyProgress,
    LWAttachmentDataReader dataForAttachmentWithName)
    : m_coverStyle(coverStyle ? std::move(coverStyle) : LWCoverStyle::defaultStyle())
    , m_studyProgress(studyProgress)
    , m_dataForAttachmentWithName(std::move(dataForAttachmentWithName))
{
}

double LWCoverDrawing::thumbnailHeightForWidth(double width)
{
    return std::round(kCoverCardHeight * width / kCoverCardWidth);
}

double LWCoverDrawing::pieDiameterForCoverWidth(double coverWidth)
{
    return double(std::round(float(double(kPieDiameterFraction) * coverWidth)));
}

double LWCoverDrawing::pieMarginForDiameter(double diameter)
{
    return double(std::round(float(double(kPieMarginFraction) * diameter)));
}

qint64 LWCoverDrawing::pieBorderLineWidthForCoverWidth(double coverWidth)
{
    return coverWidth > kWidePieCoverWidth ? 2 : 1;
}

void LWCoverDrawing::drawCoverInRect(QPainter& painter, const QRectF& rect, bool includeDeckProgressPieChart) const
{
    LWStyledDeckView view(rect);
    view.setNumberOfBackgroundCards(0);
    view.setUseThumbnailStyle(true);
    view.setStartColor(pmColorWithRGBColorSpaceHexString(m_coverStyle->usableStartHexColor()));
    view.setEndColor(pmColorWithRGBColorSpaceHexString(m_coverStyle->usableEndHexColor()));
    view.setCustomIcon(customCoverImageForWidth(rect.width()));
    if (!view.customIcon())
        view.setIcon(coverIcon());

    painter.save();
    view.drawRect(painter);
    if (includeDeckProgressPieChart)
        _drawDeckProgressInRect(painter, rect);
    painter.restore();
}

void LWCoverDrawing::_drawDeckProgressInRect(QPainter& painter, const QRectF& rect) const
{
    const double coverWidth = rect.width();
    const double diameter = pieDiameterForCoverWidth(coverWidth);
    LWPieSliceView pie(QRectF(0, 0, diameter, diameter));
    pie.setCustomColor(QColor(Qt::white));
    pie.setCircleBorderInset(0);
    const double slice = m_studyProgress / 100 * 360;
    pie.setSlizeSize(slice, 0);
    pie.setBorderLineWidth(pieBorderLineWidthForCoverWidth(coverWidth));

    const double margin = pieMarginForDiameter(diameter);
    painter.save();
    // In y-down coordinates: `margin` from the cover's left and top edges.
    painter.translate(margin, margin);
    // No progress shows no pie at all, not even its outline.
    if (slice > 0)
        pie.drawRect(painter);

    if (m_studyProgress >= kCompleteProgress) {
        const int fontSize = int(std::round(kCheckMarkSizeFraction * diameter));
        if (fontSize > 0) {
            // fontconfig stands in a metric-compatible family, or the default one, when Arial is missing.
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(fontSize);
            const QColor color = pmColorWithRGBColorSpaceHexString(m_coverStyle->usableEndHexColor()).value_or(green());
            painter.setFont(font);
            painter.setPen(color);
            // The text's line box stands on the pie's bottom edge.
            const QFontMetricsF metrics(font, painter.device());
            painter.drawText(QPointF(std::round(kCheckMarkXFraction * diameter), diameter - metrics.descent()),
                QString(QChar(0x2713)));
        }
    }
    painter.restore();
}

std::optional<QImage> LWCoverDrawing::makeThumbnailImageOfSize(double width) const
{
    const double height = thumbnailHeightForWidth(width);
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 || width > INT_MAX
        || height > INT_MAX)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawCoverInRect(painter, QRectF(0, 0, width, height), false);
    }
    return image;
}

std::optional<QImage> LWCoverDrawing::customCoverImageForWidth(double width) const
{
    const std::optional<QString> name = m_coverStyle->usableCustomImageName();
    if (!name || !m_dataForAttachmentWithName)
        return std::nullopt;
    const std::optional<QByteArray> data = m_dataForAttachmentWithName(*name);
    if (!data)
        return std::nullopt;
    // Decoding through QImageReader keeps its allocation limit for hostile files; pixel dimensions
    // count, resolution metadata does not.
    QImage image = decodePicture(*data);
    if (image.isNull())
        return std::nullopt;
    const double scale = LWCoverStyle::coverImageScaleFactorForCardWidth(width);
    if (scale != 1) {
        if (!std::isfinite(scale) || scale <= 0)
            return std::nullopt;
        // The picture keeps its pixels and is drawn at a logical size `scale` times its own.
        image.setDevicePixelRatio(image.devicePixelRatio() / scale);
    }
    return image;
}

std::optional<QImage> LWCoverDrawing::coverIcon() const
{
    if (LWCoverStyle::isValidIconName(m_coverStyle->iconName())) {
        if (std::optional<QImage> icon = m_coverStyle->icon())
            return icon;
    }
    // An unknown or missing name shows the default icon, as the card page does.
    LWCoverStyle usable;
    usable.setIconName(m_coverStyle->usableIconName());
    return usable.icon();
}
