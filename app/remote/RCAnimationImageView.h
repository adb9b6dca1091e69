#pragma once
// The pairing animation of the pairing sheet: a grey dot sends out two expanding, fading rings twice
// per 7-second cycle, and a light-grey card slides partly out of a clipping frame and back.
//
// RCAnimationImageView is the view the sheet places; it makes its inner view once (awakeFromNib).
// Animation_RCAnimationImageView draws every layer from one elapsed time through LWKeyframeTrack, so
// that the tracks' values can be checked without painting. Geometry in points, top-left origin.
// Main thread.

#include <QElapsedTimer>
#include <QList>
#include <QRectF>
#include <QTimer>
#include <QWidget>

// A key-frame track: values at key times (fractions of the cycle), linear in between; before the
// first key time the first value, after the last one the last value. Two keys at the same time make
// a jump: from that time on the later key counts.
struct LWKeyframeTrack {
    QList<double> values;
    QList<double> keyTimes;

    // Key times from steps in seconds: 0, then each step divided by the cycle added to the previous.
    static LWKeyframeTrack fromSteps(QList<double> values, const QList<double>& steps, double cycleSeconds);
    double valueAt(double fraction) const;
};

class Animation_RCAnimationImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCycleSeconds = 7.0;
    static constexpr QRectF kCircleFrame { 163.5, 70, 6, 6 };
    static constexpr QRectF kCardWindowFrame { 22, 6, 101, 60 };
    static constexpr QRectF kCoverFrame { 30, 23, 41, 28 };
    static constexpr double kCoverRotationRadians = -0.03490658503988659;

    explicit Animation_RCAnimationImageView(QWidget* parent = nullptr);

    bool isFlipped() const { return true; }
    void awakeFromNib();
    // Starts (or restarts) the endless animations.
    void setupAnimations();
    bool isAnimating() const { return m_frameTimer.isActive(); }

    // The tracks of the rings ("transform.scale", "opacity") and the card ("position.y").
    static const LWKeyframeTrack& ringScaleTrack();
    static const LWKeyframeTrack& ringOpacityTrack();
    static const LWKeyframeTrack& cardPositionYTrack();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_didSetup = false;
    QElapsedTimer m_clock;
    QTimer m_frameTimer;
};

class RCAnimationImageView : public QWidget {
    Q_OBJECT
public:
    explicit RCAnimationImageView(QWidget* parent = nullptr);

    // Makes the inner view, once.
    void awakeFromNib();
    void setupAnimations();
    Animation_RCAnimationImageView* animationView() const { return m_animationView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_didSetup = false;
    Animation_RCAnimationImageView* m_animationView = nullptr;
};
