#pragma once
// Controls drawn from sprites instead of the style:
//
// PMMultiPartImageView: shows a multi-part image over its whole area (copy compositing).
// PMSkinnableProgressBar: a background three-part image across its width, and when percentComplete
//   is above 0 a bar three-part image of width max(percent × (W − 2 × margin) / 100, 2 × bar tile
//   width), rounded, at x = barMargin, centred vertically on the background. The percentage is not
//   limited to 100. Screen readers read "<percent> %".
// PMThreePartButton: a button whose sprite holds three rows: normal (top), pointer over (middle) and
//   pressed (bottom); each row is cut into a left cap, a middle and a right cap of capWidth. No sprite
//   ("Warning: button sprite image not found: <name>") or a capWidth of 0 ("Warning: required
//   capWidth property not set.") leaves it without tiles: it draws only its title. Its fitting width
//   is the plain button's plus 2 × capWidth, keeping its height.
//
// Images are named images (PMNamedImages). Main thread only.

#include "PMMultiPartImage.h"

#include <QPushButton>
#include <QWidget>
#include <array>
#include <optional>

class PMMultiPartImageView : public QWidget {
    Q_OBJECT
public:
    explicit PMMultiPartImageView(QWidget* parent = nullptr);
    void setThreePartImageName(const QString& name);
    void setNinePartImageName(const QString& name);
    const std::optional<PMMultiPartImage>& multiPartImage() const { return m_image; }
    void setMultiPartImage(const std::optional<PMMultiPartImage>& image); // redraws

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PMMultiPartImage> m_image;
};

class PMSkinnableProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit PMSkinnableProgressBar(QWidget* parent = nullptr);

    double percentComplete() const { return m_percentComplete; }
    void setPercentComplete(double percent); // redraws
    double barMargin() const { return m_barMargin; }
    void setBarMargin(double margin); // redraws
    void setBackgroundThreePartImageName(const QString& name);
    void setBarThreePartImageName(const QString& name);
    void setBackgroundImage(const std::optional<PMMultiPartImage>& image);
    void setBarImage(const std::optional<PMMultiPartImage>& image);

    // The bar's rectangle (Qt's y down); empty at 0 % or below.
    static QRectF barRect(double width, double percent, double margin, const QSizeF& backgroundTile, const QSizeF& barTile);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_percentComplete = 0;
    double m_barMargin = 0;
    std::optional<PMMultiPartImage> m_backgroundImage;
    std::optional<PMMultiPartImage> m_barImage;
};

class PMThreePartButton : public QPushButton {
    Q_OBJECT
public:
    enum class Look { Normal, PointerOver, Pressed };

    explicit PMThreePartButton(QWidget* parent = nullptr);

    QString spriteImageName() const { return m_spriteImageName; }
    void setSpriteImageName(const QString& name) { m_spriteImageName = name; }
    qint64 capWidth() const { return m_capWidth; }
    void setCapWidth(qint64 width) { m_capWidth = width; }
    // Cuts the tiles from the sprite (once per call; later changes of name or cap wait for the next).
    void prepareTiles();
    void prepareTiles(const std::optional<QPixmap>& sprite);
    bool hasTiles() const { return !m_tiles[0].isNull(); }

    // The rows and caps cut from a sprite of that size (Qt's y down): row 0 normal, 1 pointer over,
    // 2 pressed; three rectangles each.
    static std::array<QRectF, 9> tileRects(const QSizeF& sprite, double capWidth);
    static Look lookFor(bool pressed, bool pointerOver);
    static int fittingWidth(int plainWidth, qint64 capWidth) { return plainWidth + 2 * int(capWidth); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_spriteImageName;
    qint64 m_capWidth = 0;
    bool m_isMouseOver = false;
    std::array<QPixmap, 9> m_tiles;
};
