/*
 * Three widgets that keep their pictures as members and paint them in paintEvent(). The image view
 * and the progress bar take ready multi-part images or load them by name, and each setter asks for
 * a repaint. The button works in two steps: name and cap width are only stored, and prepareTiles()
 * must then be called to cut the sprite into nine tiles. Painting picks three of these by the
 * button's state and lets the style draw the title on top.
 */
#include "PMSkinnedControls.h"

#include "PMNamedImages.h"

#include <QPaintEvent>
#include <QStyleOptionButton>
#include <cmath>

PMMultiPartImageView::PMMultiPartImageView(QWidget* parent)
    : QWidget(parent)
{
}

// The image is chosen for the pixel ratio at the time of this call and is not loaded again if the
// ratio changes later. The other setters that take a name work the same way.
void PMMultiPartImageView::setThreePartImageName(const QString& name)
{
    setMultiPartImage(PMMultiPartImage::initThreePartImageWithTiles(pmImageNamed(name, devicePixelRatioF()), false));
}

void PMMultiPartImageView::setNinePartImageName(const QString& name)
{
    setMultiPartImage(PMMultiPartImage::initNinePartImageWithTiles(pmImageNamed(name, devicePixelRatioF())));
}

void PMMultiPartImageView::setMultiPartImage(const std::optional<PMMultiPartImage>& image)
{
    m_image = image;
    update();
}

void PMMultiPartImageView::paintEvent(QPaintEvent*)
{
    if (!m_image)
        return;
    QPainter painter(this);
    // Source mode replaces what is beneath, transparency included, instead of blending with it;
    // the progress bar below blends with SourceOver.
    m_image->drawInRect(painter, QRectF(rect()), QPainter::CompositionMode_Source, 1.0);
}

PMSkinnableProgressBar::PMSkinnableProgressBar(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Progress"));
    // Called although the value is already 0, so that screen readers have a description from the
    // start.
    setPercentComplete(0);
}

void PMSkinnableProgressBar::setPercentComplete(double percent)
{
    m_percentComplete = percent;
    // Only the spoken text is rounded: 99.6 reads "100 %" while the bar is drawn from the exact
    // value.
    setAccessibleDescription(QStringLiteral("%1 %").arg(std::lround(percent)));
    update();
}

void PMSkinnableProgressBar::setBarMargin(double margin)
{
    m_barMargin = margin;
    update();
}

void PMSkinnableProgressBar::setBackgroundThreePartImageName(const QString& name)
{
    setBackgroundImage(PMMultiPartImage::initThreePartImageWithTiles(pmImageNamed(name, devicePixelRatioF()), false));
}

void PMSkinnableProgressBar::setBarThreePartImageName(const QString& name)
{
    setBarImage(PMMultiPartImage::initThreePartImageWithTiles(pmImageNamed(name, devicePixelRatioF()), false));
}

void PMSkinnableProgressBar::setBackgroundImage(const std::optional<PMMultiPartImage>& image)
{
    m_backgroundImage = image;
    update();
}

void PMSkinnableProgressBar::setBarImage(const std::optional<PMMultiPartImage>& image)
{
    m_barImage = image;
    update();
}

// For a width of 200, a margin of 10 and 50 %, the bar is 50 × 180 / 100 = 90 wide. At 1 % that
// would be 1.8, so a bar tile 5 wide raises it to 10. A background 20 high and a bar 14 high give
// y = 3.
QRectF PMSkinnableProgressBar::barRect(
    double width, double percent, double margin, const QSizeF& backgroundTile, const QSizeF& barTile)
{
    // Written as a negation so that NaN gives an empty rectangle too.
    if (!(percent > 0))
        return {};
    const double barWidth = std::round(std::max(percent * (width - 2 * margin) / 100.0, 2 * barTile.width()));
    const double y = std::round((backgroundTile.height() - barTile.height()) / 2.0);
    return { margin, y, barWidth, barTile.height() };
}

void PMSkinnableProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSizeF backgroundTile = m_backgroundImage ? m_backgroundImage->tileSize() : QSizeF();
    if (m_backgroundImage)
        m_backgroundImage->drawInRect(
            painter, QRectF(0, 0, width(), backgroundTile.height()), QPainter::CompositionMode_SourceOver, 1.0);
    if (m_barImage) {
        const QRectF bar = barRect(width(), m_percentComplete, m_barMargin, backgroundTile, m_barImage->tileSize());
        if (!bar.isEmpty())
            m_barImage->drawInRect(painter, bar, QPainter::CompositionMode_SourceOver, 1.0);
    }
}

PMThreePartButton::PMThreePartButton(QWidget* parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

// Works in the sprite's points and returns the rectangles row by row, left cap, middle, right cap,
// so tile (row, column) is at row × 3 + column; paintEvent() uses the same index. A sprite 50 wide
// with caps of 10 has a middle of 30.
std::array<QRectF, 9> PMThreePartButton::tileRects(const QSizeF& sprite, double capWidth)
{
    std::array<QRectF, 9> rects {};
    // Rounding down keeps the rows equally high on whole points. A height of 30 gives rows
    // starting at 0, 10 and 20; a height of 32 gives 2, 12 and 22, with the two spare points above
    // the normal row.
    const double h = std::floor(sprite.height() / 3);
    const double middle = sprite.width() - 2 * capWidth;
    // The normal row is the top row of the sprite: with a height that is not a multiple of 3 the
    // spare pixels stay below the pressed row.
    const double rowTop[] = { sprite.height() - 3 * h, sprite.height() - 2 * h, sprite.height() - h };
    for (int row = 0; row < 3; ++row) {
        rects[size_t(row * 3)] = QRectF(0, rowTop[row], capWidth, h);
        rects[size_t(row * 3 + 1)] = QRectF(capWidth, rowTop[row], middle, h);
        rects[size_t(row * 3 + 2)] = QRectF(capWidth + middle, rowTop[row], capWidth, h);
    }
    return rects;
}

// A press wins over the pointer, which is normally over the button at the same time. The result is
// used as the row number, so the order of Look must stay that of the rows in tileRects().
PMThreePartButton::Look PMThreePartButton::lookFor(bool pressed, bool pointerOver)
{
    if (pressed)
        return Look::Pressed;
    return pointerOver ? Look::PointerOver : Look::Normal;
}

// When the image is missing, tiles from an earlier call stay in place and go on being drawn.
void PMThreePartButton::prepareTiles()
{
    const std::optional<QPixmap> sprite = pmImageNamed(m_spriteImageName, devicePixelRatioF());
    if (!sprite) {
        qWarning("Warning: button sprite image not found: %s", qUtf8Printable(m_spriteImageName));
        return;
    }
    prepareTiles(sprite);
}

void PMThreePartButton::prepareTiles(const std::optional<QPixmap>& sprite)
{
    // Silent, since the overload that looks up the name has already warned.
    if (!sprite)
        return;
    if (m_capWidth == 0) {
        qWarning("Warning: required capWidth property not set.");
        return;
    }
    // The size in points makes capWidth mean the same at every pixel density: a sprite of 100 × 60
    // pixels with a ratio of 2 is cut as 50 × 30.
    const auto rects = tileRects(sprite->deviceIndependentSize(), double(m_capWidth));
    for (size_t i = 0; i < rects.size(); ++i)
        m_tiles[i] = PMMultiPartImage::cutTile(*sprite, rects[i]);
    update();
}

QSize PMThreePartButton::sizeHint() const
{
    const QSize plain = QPushButton::sizeHint();
    // Leaves room for the caps beside the title: a plain width of 80 with caps of 10 becomes 100.
    return { fittingWidth(plain.width(), m_capWidth), plain.height() };
}

// The caps keep their width and the middle stretches between them: a button 100 wide with caps of
// 10 has a middle of 80. All three are stretched to the button's height. The cap width is read
// afresh here, so call prepareTiles() after changing it to keep tiles and targets in step.
void PMThreePartButton::paintEvent(QPaintEvent* event)
{
    if (!hasTiles()) {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
        return;
    }
    Q_UNUSED(event);
    QPainter painter(this);
    const int row = int(lookFor(isDown(), m_isMouseOver));
    const double cap = double(m_capWidth);
    const QRectF bounds(rect());
    const auto draw = [&painter](const QPixmap& tile, const QRectF& target) {
        // A button narrower than two caps has no middle, and its caps overlap with the right one
        // on top. The source is the tile's full pixel area, so its pixel ratio does not matter.
        if (target.width() > 0)
            painter.drawPixmap(target, tile, QRectF(tile.rect()));
    };
    draw(m_tiles[size_t(row * 3)], QRectF(0, 0, cap, bounds.height()));
    draw(m_tiles[size_t(row * 3 + 1)], QRectF(cap, 0, std::max(0.0, bounds.width() - 2 * cap), bounds.height()));
    draw(m_tiles[size_t(row * 3 + 2)], QRectF(bounds.width() - cap, 0, cap, bounds.height()));
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
}

void PMThreePartButton::enterEvent(QEnterEvent* event)
{
    m_isMouseOver = true;
    update();
    QPushButton::enterEvent(event);
}

void PMThreePartButton::leaveEvent(QEvent* event)
{
    m_isMouseOver = false;
    update();
    QPushButton::leaveEvent(event);
}
