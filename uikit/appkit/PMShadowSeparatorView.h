#pragma once
// PMShadowSeparatorView: a one-pixel horizontal line that fades in and out towards its ends (clear at
// 5 % and 95 %, the palette's shadow colour at 30 % in the middle), with a soft shadow of 8 pixels
// falling from the line into the view. isFlipped puts the line at the bottom edge instead of the top.
// Follows the palette, so it reads in light and dark themes. Main thread only.

#include <QWidget>

class PMShadowSeparatorView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool isFlipped READ isFlipped WRITE setIsFlipped)
public:
    static constexpr int kShadowBlurRadius = 8;

    explicit PMShadowSeparatorView(QWidget* parent = nullptr);

    bool isFlipped() const { return m_isFlipped; }
    void setIsFlipped(bool flipped) { m_isFlipped = flipped; update(); }

    QSize sizeHint() const override { return { 100, kShadowBlurRadius }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isFlipped = false;
};
