/*
 * Writes an interpolated number to a target's property on every tick of a QVariantAnimation.
 * updateCurrentTime turns elapsed time into progress, and setValueForKeyPath walks the path to the
 * object that takes the value.
 */
#include "PMKeyPathAnimation.h"

#include <QWidget>

PMKeyPathAnimation::PMKeyPathAnimation(QObject* parent)
    : QVariantAnimation(parent)
{
    setStartValue(0.0);
    setEndValue(1.0);
}

PMKeyPathAnimation* PMKeyPathAnimation::animationForTarget(
    QObject* target, const QString& keyPath, double fromFloat, double toFloat, QObject* parent)
{
    auto* animation = new PMKeyPathAnimation(parent);
    animation->setTarget(target);
    animation->setKeyPath(keyPath);
    animation->setFromFloat(fromFloat);
    animation->setToFloat(toFloat);
    return animation;
}

bool PMKeyPathAnimation::setValueForKeyPath(QObject* target, const QString& keyPath, double value)
{
    // "a.b" leaves the step "a" and the last name "b"; a plain "b" leaves no steps, so the target
    // itself is set.
    QStringList steps = keyPath.split(QLatin1Char('.'));
    const QString last = steps.takeLast();
    QObject* object = target;
    for (const QString& step : steps) {
        if (!object)
            return false;
        object = object->property(step.toUtf8().constData()).value<QObject*>();
    }
    if (!object || last.isEmpty())
        return false;
    // For a name the class does not declare, Qt stores a dynamic property and still returns false.
    return object->setProperty(last.toUtf8().constData(), value);
}

void PMKeyPathAnimation::updateCurrentTime(int msecs)
{
    QVariantAnimation::updateCurrentTime(msecs);
    if (!m_target)
        return;
    // At 50 of 200 ms, progress is 0.25, so 10 to 20 gives 12.5. A zero duration goes straight to
    // the end value.
    const double progress = duration() > 0 ? double(currentTime()) / duration() : 1.0;
    setValueForKeyPath(m_target, m_keyPath, valueAtProgress(progress));
    if (auto* widget = qobject_cast<QWidget*>(m_target.data()))
        widget->update();
}
