#include "PMMessageBadge.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor kBadgeRed = QColor::fromRgbF(0.76f, 0.05f, 0.11f);

// A blurred copy of a filled disc, standing in for the platform's drop shadow: the disc drawn in
// translucent black, then softened by a box blur of the given radius, run twice.
QImage discShadow(int w, int h, const QRectF& disc, int radius)
{
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 128));
        p.drawEllipse(disc);
    }
    if (radius <= 0)
        return shadow;
    // Box blurs along rows, then columns, twice: close to a Gaussian at a fraction of the cost.
    QList<int> alpha(qsizetype(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha[qsizetype(y) * w + x] = qAlpha(shadow.pixel(x, y));
    QList<int> next(alpha.size());
    for (int pass = 0; pass < 4; ++pass) {
        const bool rows = pass % 2 == 0;
        const int length = rows ? w : h;
        const int lines = rows ? h : w;
        for (int line = 0; line < lines; ++line) {
            const auto at
                = [&](int i) -> qsizetype { return rows ? qsizetype(line) * w + i : qsizetype(i) * w + line; };
            for (int i = 0; i < length; ++i) {
                int sum = 0;
                const int from = std::max(0, i - radius);
                const int to = std::min(length - 1, i + radius);
                for (int j = from; j <= to; ++j)
                    sum += alpha[at(j)];
                next[at(i)] = sum / (2 * radius + 1);
            }
        }
        std::swap(alpha, next);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            shadow.setPixel(x, y, qRgba(0, 0, 0, alpha[qsizetype(y) * w + x]));
    return shadow;
}

} // namespace

QRectF TBShrinkRect(const QRectF& rect, qreal inset)
{
    return QRectF(rect.x() + inset, rect.y() + inset, rect.width() - 2 * inset, rect.height() - 2 * inset);
}

PMMessageBadge PMMessageBadge::makeBadgeInRect(const QRectF& rect, qint64 openTasks)
{
    const qreal w = rect.width();
    const qreal side = w <= 32 ? w : std::floor(0.4 * w);
    return PMMessageBadge(QSizeF(side, side), openTasks, w > 32);
}

PMMessageBadge::PMMessageBadge(const QSizeF& size, qint64 openTasks, bool drawShadow)
    : m_size(size)
    , m_drawShadow(drawShadow)
{
    const int w = int(size.width());
    const int h = int(size.height());
    for (int scale : { 2, 1 }) {
        QImage image = bitmap(w * scale, h * scale, openTasks, drawShadow);
        if (!image.isNull()) {
            image.setDevicePixelRatio(scale);
            m_representations.append(image);
        }
    }
}

QIcon PMMessageBadge::icon() const
{
    QIcon icon;
    for (const QImage& image : m_representations)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

int PMMessageBadge::insetForWidth(int w, bool drawShadow)
{
    return drawShadow ? int(std::floor(0.05 * w)) : 0;
}

int PMMessageBadge::fontPixelSize(int h, qint64 n)
{
    const double f = (h == 16 || n < 10) ? 0.7 : 0.5;
    return int(std::floor(f * h));
}

QImage PMMessageBadge::bitmap(int w, int h, qint64 n, bool drawShadow)
{
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    const int e = insetForWidth(w, drawShadow);
    const QRectF disc(e, e, w - 2 * e, h - 2 * e);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (drawShadow)
        painter.drawImage(0, 0, discShadow(w, h, disc, e));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeRed);
    painter.drawEllipse(disc);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(std::max(1, fontPixelSize(h, n)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString text = QString::number(n);
    const qreal t = QFontMetricsF(font).boundingRect(QRectF(0, 0, w, h), Qt::AlignCenter, text).height();
    const qreal g = std::floor((h - t) * 0.5);
    // The platform draws in y-up coordinates: a box from the bottom of height h - g is, in Qt's
    // y-down coordinates, the box from g to h.
    painter.drawText(QRectF(0, g, w, h - g), Qt::AlignHCenter | Qt::AlignTop, text);

    // The gloss: the upper half of the disc.
    const qreal radius = (w - 2 * e) / 2.0;
    QPainterPath gloss;
    const QRectF circle(w / 2.0 - radius, h / 2.0 - radius, 2 * radius, 2 * radius);
    gloss.moveTo(w / 2.0 + radius, h / 2.0);
    gloss.arcTo(circle, 0, 180);
    gloss.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 51));
    painter.drawPath(gloss);
    return image;
}

void PMMessageBadge::drawAtTopRightOf(QPainter& painter, const QRectF& rect) const
{
    if (m_representations.isEmpty())
        return;
    const QImage& image = painter.device() && painter.device()->devicePixelRatio() > 1 ? m_representations.first()
                                                                                       : m_representations.last();
    painter.drawImage(QRectF(rect.width() - m_size.width(), 0, m_size.width(), m_size.height()), image);
}

QIcon PMMessageBadge::addBadgeTo(const QList<QImage>& icon, qint64 openTasks)
{
    QIcon result;
    for (const QImage& representation : icon) {
        const int w = representation.width();
        const int h = representation.height();
        const PMMessageBadge badge = makeBadgeInRect(QRectF(0, 0, w, h), openTasks);
        QImage combined(w, h, QImage::Format_ARGB32_Premultiplied);
        combined.fill(Qt::transparent);
        QPainter painter(&combined);
        if (w > 32)
            painter.drawImage(0, 0, representation);
        if (!badge.representations().isEmpty())
            painter.drawImage(QRectF(w - badge.size().width(), 0, badge.size().width(), badge.size().height()),
                badge.representations().last());
        painter.end();
        result.addPixmap(QPixmap::fromImage(combined));
    }
    return result;
}
