#pragma once
// LWUnderlineButton: a checkable button that draws one of two titles: while off its title, bold
// 12 pixels, centred, with a single underline in "95a5a6"; while on its alternate title, bold,
// white (the palette's highlighted text) with a soft shadow, on a rounded highlight. The scope bar
// is made of these. Main thread only.

#include <QPushButton>

class LWUnderlineButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kFontPixelSize = 12;

    explicit LWUnderlineButton(const QString& title = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
