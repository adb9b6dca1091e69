#pragma once
// The application's backgrounds and frames:
//
// LWBorderedBox: filled with the palette's base colour, with a one-pixel line in borderColor
//   (default: the palette's mid colour) along its top edge.
// LWBottomToolbarBox: a strip tiled with the named image "BottomToolbarBG" (anchored to the
//   window, so the tiles stay put while the strip moves), or the palette's button colour without it;
//   dragging it moves the window through the window system, except in full screen.
// LWClickProofBox: swallows every click, so nothing behind it and not the window sees them.
// LWShadowBox: a frame that draws shadowImage stretched across its width, shadowYOffset pixels
//   above its bottom edge.
// LWEditorContentBackgroundView: the card editor's background ("c6cdd5") with a one-pixel line
//   ("c1c8d0") along its left edge; palette colours in a dark palette.
// LWRoundedCornersVisualEffectView: a panel with corners of radius 6 that clip its children.
//
// Main thread only.

#include <QFrame>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class QWindow;

class LWBorderedBox : public QWidget {
    Q_OBJECT
public:
    explicit LWBorderedBox(QWidget* parent = nullptr);
    QColor borderColor() const;
    void setBorderColor(const std::optional<QColor>& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_borderColor;
};

class LWBottomToolbarBox : public QWidget {
    Q_OBJECT
public:
    using SystemMove = std::function<bool(QWindow*)>;
    static inline const QString kBackgroundImageName = QStringLiteral("BottomToolbarBG");

    explicit LWBottomToolbarBox(QWidget* parent = nullptr);
    std::optional<QPixmap> backgroundPattern() const { return m_backgroundPattern; }
    void setBackgroundPattern(const std::optional<QPixmap>& pattern);
    void setSystemMoveForTesting(SystemMove move) { m_systemMove = std::move(move); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::optional<QPixmap> m_backgroundPattern;
    bool m_patternIsNamedImage = false;
    SystemMove m_systemMove;
};

class LWClickProofBox : public QWidget {
    Q_OBJECT
public:
    explicit LWClickProofBox(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class LWShadowBox : public QFrame {
    Q_OBJECT
public:
    explicit LWShadowBox(QWidget* parent = nullptr);
    QString shadowImageName() const { return m_shadowImageName; }
    void setShadowImageName(const QString& name);
    std::optional<QPixmap> shadowImage() const { return m_shadowImage; }
    void setShadowImage(const std::optional<QPixmap>& image);
    qint64 shadowYOffset() const { return m_shadowYOffset; }
    void setShadowYOffset(qint64 offset) { m_shadowYOffset = offset; update(); }
    // Where the image goes in a box of that size (Qt's y grows down).
    static QRectF shadowRect(const QSize& box, const QSizeF& image, qint64 yOffset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_shadowImageName;
    std::optional<QPixmap> m_shadowImage;
    qint64 m_shadowYOffset = 0;
};

class LWEditorContentBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit LWEditorContentBackgroundView(QWidget* parent = nullptr);
    QColor shadowColor() const;
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class LWRoundedCornersVisualEffectView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 6;
    explicit LWRoundedCornersVisualEffectView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
