/*
 * Paints a push button as a left-pointing arrow, using one path built from the button's size. The
 * fills, the edge and the focus line all follow that path, so changing outline changes them
 * together. The size hint and the label rectangle both allow for kPointWidth, which keeps the
 * title clear of the point. Colours depend on whether the application is active, the button is
 * down and the palette is dark.
 */
#include "LWPointyButton.h"

#include "LWControlColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionButton>
#include <cmath>

namespace {

// The arc that rounds the corner at `corner` between the current point and `towards` (the tangent
// arc of a canvas's arcTo).
void arcThroughCorner(QPainterPath& path, const QPointF& corner, const QPointF& towards, double radius)
{
    // The path must already have a current point, and neither it nor `towards` may lie on the
    // corner, or the unit vectors would divide by zero. The two sides must meet at a right angle
    // for the curve to be round.
    const QPointF from = path.currentPosition();
    const auto unit = [](QPointF v) { return v / std::hypot(v.x(), v.y()); };
    const QPointF a = unit(from - corner);
    const QPointF b = unit(towards - corner);
    const QPointF start = corner + a * radius;
    const QPointF end = corner + b * radius;
    path.lineTo(start);
    // A quarter circle: the control points of a cubic approximation.
    const double k = 0.5522847498 * radius;
    // Both control points lie on the sides, moved from the arc's ends towards the corner; for
    // radius 3 that is about 1.66.
    path.cubicTo(start - a * k, end - b * k, end);
}

} // namespace

LWPointyButton::LWPointyButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
}

QPainterPath LWPointyButton::outline(const QSizeF& size)
{
    // The half pixels centre a 1 pixel pen on whole pixels. Example: 100 × 24 gives right 99.5,
    // bottom 21.5 and the point at y = 11.
    const double right = size.width() - 0.5;
    const double bottom = size.height() - 2.5; // the top edge on a surface whose y grows upwards
    const double top = 1.5;
    const double mid = std::round(bottom * 0.5);
    QPainterPath path;
    path.moveTo(kPointWidth, bottom);
    path.lineTo(right - 3, bottom);
    arcThroughCorner(path, QPointF(right, bottom), QPointF(right, bottom - 3), 3);
    // 4.5 is top + 3, where the upper arc begins; it has to change with `top` or the radius.
    path.lineTo(right, 4.5);
    arcThroughCorner(path, QPointF(right, top), QPointF(right - 3, top), 3);
    path.lineTo(kPointWidth, top);
    path.lineTo(0, mid);
    path.closeSubpath();
    return path;
}

QSize LWPointyButton::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    return { base.width() + kPointWidth, base.height() };
}

void LWPointyButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QPainterPath shape = outline(size());
    const bool pressed = isDown();
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QPen edge(Qt::NoPen);
    if (active) {
        // Order matters: the shadow one pixel down and the highlight one pixel up are painted
        // first, then the face covers all but a thin line of each.
        painter.fillPath(shape.translated(0, 1), lwControlColor(colors, QStringLiteral("c4c4c4"), QPalette::Shadow));
        painter.fillPath(shape.translated(0, -1),
            lwControlColor(colors, pressed ? QStringLiteral("f1f1f1") : QStringLiteral("ffffff"), QPalette::Midlight));
        const QColor face = lwControlColor(
            colors, pressed ? QStringLiteral("e4e4e4") : QStringLiteral("fcfcfc"), pressed ? QPalette::Mid : QPalette::Button);
        painter.fillPath(shape, face);
        edge = QPen(face, 1);
    } else {
        painter.fillPath(shape, lwControlColor(colors, QStringLiteral("f6f6f6"), QPalette::Button));
        edge = QPen(lwControlColor(colors, QStringLiteral("dbdbdb"), QPalette::Mid), 1);
    }
    // A mitred join would stretch the sharp left tip beyond x = 0, where the widget cuts it off.
    edge.setJoinStyle(Qt::BevelJoin);
    painter.strokePath(shape, edge);

    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = rect().adjusted(kPointWidth, 0, 0, 0);
    // The style is not told of the focus, which is drawn below along the arrow's outline instead.
    option.state &= ~QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
    if (hasFocus()) {
        painter.setPen(QPen(colors.color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawPath(shape);
    }
}
