#pragma once
// PMKeyPathAnimation: drives one floating-point property of an object from one value to another. At
// every step the value is from + progress × (to − from) with the animation's plain progress (its
// easing curve is not applied), set on the target's property, and a widget target redraws.
//
// The key path may name a property of a child: "a.b" sets property "b" of the object held in
// property "a" (a QObject*). The target is watched, not owned: a deleted target ends the updates.
// Main thread only.

#include <QPointer>
#include <QVariantAnimation>

class PMKeyPathAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    explicit PMKeyPathAnimation(QObject* parent = nullptr);
    static PMKeyPathAnimation* animationForTarget(QObject* target, const QString& keyPath, double fromFloat,
        double toFloat, QObject* parent = nullptr);

    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    QString keyPath() const { return m_keyPath; }
    void setKeyPath(const QString& keyPath) { m_keyPath = keyPath; }
    double fromFloat() const { return m_fromFloat; }
    void setFromFloat(double value) { m_fromFloat = value; }
    double toFloat() const { return m_toFloat; }
    void setToFloat(double value) { m_toFloat = value; }

    // The value at a plain progress from 0 to 1.
    double valueAtProgress(double progress) const { return m_fromFloat + progress * (m_toFloat - m_fromFloat); }
    // Sets `value` along the key path; false when a step of the path is missing.
    static bool setValueForKeyPath(QObject* target, const QString& keyPath, double value);

protected:
    void updateCurrentTime(int msecs) override;

private:
    QPointer<QObject> m_target;
    QString m_keyPath;
    double m_fromFloat = 0;
    double m_toFloat = 0;
};
