#pragma once
// LWShadowView: a soft window shadow around a rounded rectangle 10 pixels inside the view's edges.
// The canvas window lays it under its content, so that the frameless, translucent window shows a
// shadow of its own (a second window stacked below it is not possible on Wayland).
//
// The outline is the bounds inset by 10 on every side, with its top edge one pixel lower, rounded
// with radius 5. Everything inside the outline stays transparent; outside it a black halo fades out
// over 10 pixels around a one-pixel line in the palette's window-frame colour (QPalette::Mid).
//
// Main thread only (a widget); drawShadow() may be used on any painter.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QWidget>

class LWShadowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShadowMargin = 10;
    static constexpr double kCornerRadius = 5;

    explicit LWShadowView(QWidget* parent = nullptr);

    // The outline for a view of that size, in Qt's (y-down) coordinates.
    static QRectF outlineRectForSize(const QSizeF& size);
    // Replaces everything in (0, 0, size) with the shadow.
    static void drawShadow(QPainter& painter, const QSizeF& size, const QColor& frameColor);

protected:
    void paintEvent(QPaintEvent* event) override;
};
