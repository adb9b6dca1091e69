#pragma once
// Display-only progress views for the deck window: none handles mouse or keyboard; their owners set
// their properties.
//
//   LWRectangularProgressView   a grey bar whose coloured part grows from the middle into the left
//                               or right half, with a white label in that half
//   LWBigProgressIndicatorView  a dimming cover with a spinning indicator in its centre; shown and
//                               hidden through setAlphaValue(1) and setAlphaValue(0)
//   LWConfidenceIndicatorView   a strip fading from green to clear over grey, left to right
//   LWCircularColorView         a small disc, paler while its window is not the active window
//
// Geometry in the comments below is given with y growing upwards from the bottom edge, as the
// designs are drawn; the views convert to Qt's y-down coordinates. Main thread only.

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

class QGraphicsOpacityEffect;
class QTimer;

// `color` mixed `fraction` of the way toward `other`, component by component (alpha too).
QColor lwBlendedColor(const QColor& color, const QColor& other, double fraction);

class LWRectangularProgressView : public QWidget {
    Q_OBJECT
public:
    explicit LWRectangularProgressView(QWidget* parent = nullptr);

    const std::optional<QColor>& progressColor() const { return m_progressColor; }
    void setProgressColor(std::optional<QColor> color);
    // Percent (0 ... 100) of the half that the bar fills.
    double relativeProgress() const { return m_relativeProgress; }
    void setRelativeProgress(double progress);
    const std::optional<QString>& label() const { return m_label; }
    void setLabel(std::optional<QString> label);
    // Above 0 the right half, below 0 the left half, 0 or missing neither.
    const std::optional<qint64>& direction() const { return m_direction; }
    void setDirection(std::optional<qint64> direction);

    struct Layout {
        QRect bar; // empty when no bar is drawn
        QRect label; // the text rectangle; empty when no label is drawn
    };
    // Bar and label rectangles in Qt coordinates for a view of `size`: half = round(width / 2);
    // p = round(progress / 100 * half); right: bar (half, 0, p, h), label (half + 1, -2, w - half - 2, h);
    // left: bar (half - p, 0, p, h), label (1, -2, half - 2, h) (the label raised by 2).
    static Layout layoutFor(const QSize& size, qint64 direction, double relativeProgress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_progressColor;
    double m_relativeProgress = 0;
    std::optional<QString> m_label;
    std::optional<qint64> m_direction;
};

// A spinning indicator drawn with twelve ticks; turns while started.
class LWSpinningIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LWSpinningIndicator(QWidget* parent = nullptr);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

class LWBigProgressIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit LWBigProgressIndicatorView(QWidget* parent = nullptr);

    // Makes the 32 x 32 indicator (once); a view made without this step has none.
    void awakeFromNib();
    LWSpinningIndicator* progressIndicator() const { return m_progressIndicator; }

    // Applies the opacity; exactly 0 also stops and hides the indicator, exactly 1 shows and starts
    // it; other values change nothing more.
    void setAlphaValue(double alpha);
    double alphaValue() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centreIndicator();

    QPointer<LWSpinningIndicator> m_progressIndicator;
    QGraphicsOpacityEffect* m_opacity;
};

class LWConfidenceIndicatorView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class LWCircularColorView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    const std::optional<QColor>& color() const { return m_color; }
    void setColor(std::optional<QColor> color);
    qint64 customTag() const { return m_customTag; }
    void setCustomTag(qint64 tag) { m_customTag = tag; }
    qint64 tag() const { return m_customTag; }

    // The fill: 20 % toward white while the window is active, else 90 % toward light grey.
    static QColor fillColor(const QColor& color, bool windowIsActive);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<QColor> m_color;
    qint64 m_customTag = 0;
};
