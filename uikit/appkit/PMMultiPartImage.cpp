/*
 * Cuts a sprite into tiles once and stretches them over rectangles later. Both init methods take
 * the sprite's device-independent size, get the source rectangles from cutRects, cut the pixmaps
 * with cutTile and keep the centre tile's size. drawInRect works from that stored state alone and
 * uses the tile size as the thickness of caps and corners.
 */
#include "PMMultiPartImage.h"

#include <QtGlobal>
#include <cmath>

namespace {

QString sizeText(const QSizeF& size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

} // namespace

// The index row * 3 + column has to match the order of Tile. A nine-part sprite of 30 by 30 gives
// CenterFill, index 4, the rectangle (10, 10, 10, 10). A three-part one of 30 by 20 runs row 1
// only, filling indexes 3 to 5 with tiles 10 wide and 20 high at y = 0; the other rectangles stay
// empty.
std::array<QRectF, PMMultiPartImage::TileCount> PMMultiPartImage::cutRects(const QSizeF& sprite, bool ninePart)
{
    std::array<QRectF, TileCount> rects {};
    const double w = sprite.width() / 3;
    const double h = ninePart ? sprite.height() / 3 : sprite.height();
    const int firstRow = ninePart ? 0 : 1;
    const int lastRow = ninePart ? 2 : 1;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 0; column < 3; ++column)
            rects[size_t(row * 3 + column)] = QRectF(column * w, ninePart ? row * h : 0, w, h);
    return rects;
}

QPixmap PMMultiPartImage::cutTile(const QPixmap& sprite, const QRectF& source)
{
    const qreal ratio = sprite.devicePixelRatio();
    // Whole pixels only, rounded down: a third of 31 at ratio 2 is 20.67 pixels and gives a tile
    // 20 pixels wide.
    QPixmap tile(QSize(int(source.width() * ratio), int(source.height() * ratio)));
    tile.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined; filling it with transparent also gives it an alpha
    // channel.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The target is in device-independent units because the tile already carries its ratio, while
    // the source is in the sprite's pixels. At ratio 2 a tile at x = 10, 10 wide, is read from
    // pixel 20, 20 wide.
    painter.drawPixmap(QRectF(QPointF(0, 0), source.size()), sprite,
        QRectF(source.topLeft() * ratio, source.size() * ratio));
    return tile;
}

std::optional<PMMultiPartImage> PMMultiPartImage::initThreePartImageWithTiles(const std::optional<QPixmap>& sprite, bool vertical)
{
    if (!sprite || sprite->isNull())
        return std::nullopt;
    const QSizeF size = sprite->deviceIndependentSize();
    // Tested on the device-independent width: 62 pixels at ratio 2 count as 31 and warn.
    if (qint64(size.width()) % 3 != 0)
        qWarning("Warning: Three part image width not divisible by 3 without fraction. Size: %s", qUtf8Printable(sizeText(size)));
    PMMultiPartImage image;
    image.m_isVertical = vertical;
    const auto rects = cutRects(size, false);
    for (const Tile tile : { LeftEdgeFill, CenterFill, RightEdgeFill })
        image.m_tiles[tile] = cutTile(*sprite, rects[tile]);
    image.m_tileSize = rects[CenterFill].size();
    return image;
}

std::optional<PMMultiPartImage> PMMultiPartImage::initNinePartImageWithTiles(const std::optional<QPixmap>& sprite)
{
    if (!sprite || sprite->isNull())
        return std::nullopt;
    const QSizeF size = sprite->deviceIndependentSize();
    if (qint64(size.width()) % 3 != 0 || qint64(size.height()) % 3 != 0)
        qWarning("Warning: Nine part image size not divisible by 3 without fraction. Size: %s", qUtf8Printable(sizeText(size)));
    PMMultiPartImage image;
    image.m_isNinePartImage = true;
    const auto rects = cutRects(size, true);
    for (int tile = 0; tile < TileCount; ++tile)
        image.m_tiles[size_t(tile)] = cutTile(*sprite, rects[size_t(tile)]);
    image.m_tileSize = rects[CenterFill].size();
    return image;
}

void PMMultiPartImage::drawInRect(QPainter& painter, const QRectF& rect, QPainter::CompositionMode operation, double opacity) const
{
    painter.save();
    painter.setCompositionMode(operation);
    // Multiplied into the painter's own opacity, so 0.5 on a painter already at 0.5 draws at 0.25.
    // The save and restore around the drawing undo this and the composition mode.
    painter.setOpacity(painter.opacity() * opacity);
    const auto draw = [&painter](const QPixmap& tile, const QRectF& target) {
        // Leaves out a centre or edge that has shrunk to nothing, and a tile too small to have a
        // pixel.
        if (!tile.isNull() && target.width() > 0 && target.height() > 0)
            painter.drawPixmap(target, tile, QRectF(tile.rect()));
    };
    const double tw = m_tileSize.width();
    const double th = m_tileSize.height();
    if (m_isNinePartImage) {
        // For a rectangle from 0 to 100 and tiles 10 wide, the columns start at 0, 10 and 90 with
        // widths 10, 80 and 10. At a width of 15 the middle is 0 and the right column starts at 5,
        // overlapping the left one.
        const double xs[] = { rect.left(), rect.left() + tw, rect.right() - tw };
        const double ws[] = { tw, std::max(0.0, rect.width() - 2 * tw), tw };
        const double ys[] = { rect.top(), rect.top() + th, rect.bottom() - th };
        const double hs[] = { th, std::max(0.0, rect.height() - 2 * th), th };
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                draw(m_tiles[size_t(row * 3 + column)], QRectF(xs[column], ys[row], ws[column], hs[row]));
    } else if (m_isVertical) {
        // The caps at the top and the bottom, each as tall as a tile is wide.
        draw(m_tiles[LeftEdgeFill], QRectF(rect.left(), rect.top(), rect.width(), tw));
        // The centre takes what the two caps leave, and never less than 0.
        draw(m_tiles[CenterFill], QRectF(rect.left(), rect.top() + tw, rect.width(), std::max(0.0, rect.height() - 2 * tw)));
        draw(m_tiles[RightEdgeFill], QRectF(rect.left(), rect.bottom() - tw, rect.width(), tw));
    } else {
        // The caps keep their width but are stretched to the full height, so the tile height plays
        // no part here.
        draw(m_tiles[LeftEdgeFill], QRectF(rect.left(), rect.top(), tw, rect.height()));
        draw(m_tiles[CenterFill], QRectF(rect.left() + tw, rect.top(), std::max(0.0, rect.width() - 2 * tw), rect.height()));
        draw(m_tiles[RightEdgeFill], QRectF(rect.right() - tw, rect.top(), tw, rect.height()));
    }
    painter.restore();
}
