#pragma once
// LWPointyButton: a button shaped like an arrow pointing left: a box with rounded right corners
// whose left side ends in a point at x = 0. Its title sits 10 pixels further right than in a plain
// button. For a button W × H: right = W − 0.5, top = 1.5, bottom = H − 2.5 (Qt's y grows down), the
// point at (0, round((H − 2.5) / 2)), corners of radius 3. Colours: face "fcfcfc" ("e4e4e4" while
// pressed), a highlight line above and a "c4c4c4" shadow below; while the application is inactive a
// flat "f6f6f6" face with a "dbdbdb" edge. In a dark palette the palette's button colours.
// Main thread only.

#include <QPainterPath>
#include <QPushButton>

class LWPointyButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kPointWidth = 10;

    explicit LWPointyButton(const QString& title = {}, QWidget* parent = nullptr);

    static QPainterPath outline(const QSizeF& size);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
