/*
 * Helpers that act on a widget from outside. The fades animate the opacity of a graphics effect
 * attached to the view and switch its visibility from the animation's signals; the rest derive a
 * point, a centred position or a picture from the view's geometry.
 */
#include "PMViewAdditions.h"

#include "PMGeometry.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSinglePointEvent>
#include <QWidget>
#include <cmath>

namespace {

QGraphicsOpacityEffect* opacityEffect(QWidget* view)
{
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect()))
        return effect;
    // A widget holds one graphics effect at a time, so installing this one deletes an effect of
    // another type.
    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(1.0);
    view->setGraphicsEffect(effect);
    return effect;
}

void runFade(QWidget* view, PMViewAnimationEffect effect, double seconds)
{
    if (!view)
        return;
    QPropertyAnimation* animation = pmAnimationWithTarget(view, effect);
    // 0.25 seconds becomes 250 ms; a negative duration becomes 0.
    animation->setDuration(std::max(0, int(std::lround(seconds * 1000))));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

QPropertyAnimation* pmAnimationWithTarget(QWidget* view, PMViewAnimationEffect effect)
{
    QGraphicsOpacityEffect* opacity = opacityEffect(view);
    auto* animation = new QPropertyAnimation(opacity, "opacity", view);
    animation->setDuration(250);
    const bool fadeIn = effect == PMViewAnimationEffect::FadeIn;
    // A fade-out begins at the opacity the view has now, so it does not jump when a fade-in was
    // cut short.
    animation->setStartValue(fadeIn ? 0.0 : opacity->opacity());
    animation->setEndValue(fadeIn ? 1.0 : 0.0);
    QObject::connect(animation, &QAbstractAnimation::stateChanged, view,
        [view, fadeIn](QAbstractAnimation::State state, QAbstractAnimation::State) {
            if (state == QAbstractAnimation::Running && fadeIn)
                view->show();
        });
    // A fade-out stopped before its end does not emit finished, so the view stays visible.
    QObject::connect(animation, &QAbstractAnimation::finished, view, [view, fadeIn] {
        if (!fadeIn)
            view->hide();
    });
    return animation;
}

void pmFadeInWithDuration(QWidget* view, double seconds)
{
    runFade(view, PMViewAnimationEffect::FadeIn, seconds);
}

void pmFadeOutWithDuration(QWidget* view, double seconds)
{
    runFade(view, PMViewAnimationEffect::FadeOut, seconds);
}

QPoint pmLocalPointForEvent(const QWidget* view, const QSinglePointEvent& event)
{
    return view->mapFromGlobal(event.globalPosition()).toPoint();
}

int pmCenteredOrigin(double parentExtent, double childExtent)
{
    // Only x is read, so the heights can be 0 and the same rule serves both axes.
    return int(PMGeometry::centerHorizontallyIn(QRectF(0, 0, childExtent, 0), QRectF(0, 0, parentExtent, 0)).x());
}

void pmCenterInParentHorizontally(QWidget* view)
{
    if (!view || !view->parentWidget())
        return;
    view->move(pmCenteredOrigin(view->parentWidget()->width(), view->width()), view->y());
}

void pmCenterInParentVerticallyWithOffset(QWidget* view, double offset)
{
    if (!view || !view->parentWidget())
        return;
    view->move(view->x(), pmCenteredOrigin(view->parentWidget()->height(), view->height()) + int(std::lround(offset)));
}

bool pmSaveAsPNG(QWidget* view, const QString& path)
{
    if (!view)
        return false;
    const QRect capture = view->rect().adjusted(-kPMSaveAsPNGMargin, -kPMSaveAsPNGMargin, kPMSaveAsPNGMargin, kPMSaveAsPNGMargin);
    const qreal ratio = view->devicePixelRatioF();
    // At ratio 2, a 100 by 50 view gives a capture of 500 by 450 and an image of 1000 by 900
    // pixels.
    QImage image((capture.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The capture starts at (-200, -200), so the negated corner moves the view's origin inside the
    // margin. DrawChildren alone leaves out the window background.
    view->render(&painter, -capture.topLeft(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image.save(path, "PNG");
}
