#pragma once
// PMMultiPartImage: an image cut from one sprite into three tiles (left cap, centre, right cap) or
// nine (corners, edges, centre), drawn stretched over any rectangle with its caps and corners kept.
//
// Cutting: three-part tiles are (W / 3, H), fractions kept, side by side at x = 0, W / 3, 2W / 3 (a
// vertical image is cut side by side too); nine-part tiles are (W / 3, H / 3) with the top row at the
// top of the sprite. A width (or height) not divisible by 3 logs a warning and is cut all the same.
// Every tile keeps the sprite's device pixel ratio, so a double-resolution sprite gives
// double-resolution tiles. A sprite without alpha is cut into tiles with alpha.
//
// Plain value; main thread (QPixmap).

#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <optional>

class PMMultiPartImage {
public:
    enum Tile {
        TopLeftCorner, TopEdgeFill, TopRightCorner,
        LeftEdgeFill, CenterFill, RightEdgeFill,
        BottomLeftCorner, BottomEdgeFill, BottomRightCorner,
        TileCount
    };

    static std::optional<PMMultiPartImage> initThreePartImageWithTiles(const std::optional<QPixmap>& sprite, bool vertical);
    static std::optional<PMMultiPartImage> initNinePartImageWithTiles(const std::optional<QPixmap>& sprite);

    bool isNinePartImage() const { return m_isNinePartImage; }
    bool isVertical() const { return m_isVertical; }
    QSizeF tileSize() const { return m_tileSize; }
    QPixmap tile(Tile tile) const { return m_tiles[tile]; }

    // The rectangles cut from a sprite of that size (device-independent pixels, Qt's y down), in
    // Tile order; three-part images fill only the middle row.
    static std::array<QRectF, TileCount> cutRects(const QSizeF& sprite, bool ninePart);

    // Draws the image stretched over `rect` with the painter's composition mode and `opacity`.
    void drawInRect(QPainter& painter, const QRectF& rect, QPainter::CompositionMode operation, double opacity) const;

    // A tile cut from `sprite` at `source` (device-independent pixels), keeping its pixel ratio.
    static QPixmap cutTile(const QPixmap& sprite, const QRectF& source);

private:
    bool m_isNinePartImage = false;
    bool m_isVertical = false;
    std::array<QPixmap, TileCount> m_tiles;
    QSizeF m_tileSize;
};
