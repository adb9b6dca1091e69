/*
 * Paints the pairing animation from elapsed time. The outer view makes the inner one, passes on
 * the start call and keeps it at its own size; the inner view's timer merely asks for repaints,
 * while paintEvent() turns the clock into a fraction of the cycle and looks up each track there.
 * No position is carried from frame to frame, so late frames cause no drift. On the outer view,
 * setupAnimations() does nothing before awakeFromNib().
 */
#include "RCAnimationImageView.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

LWKeyframeTrack LWKeyframeTrack::fromSteps(QList<double> values, const QList<double>& steps, double cycleSeconds)
{
    LWKeyframeTrack track;
    track.values = std::move(values);
    double time = 0;
    track.keyTimes.append(time);
    for (double step : steps) {
        // Steps 1.1 and 0.5 in a 7-second cycle give the key times 0, 0.157 and 0.229; n values
        // need n - 1 steps.
        time += step / cycleSeconds;
        track.keyTimes.append(time);
    }
    return track;
}

double LWKeyframeTrack::valueAt(double fraction) const
{
    if (values.isEmpty())
        return 0;
    // The last key at or before the time: of two keys at the same time the later one counts.
    qsizetype index = -1;
    // Runs on past the first match, so that the last of equal keys wins; the key times have to
    // ascend.
    for (qsizetype i = 0; i < keyTimes.size() && i < values.size(); ++i)
        if (keyTimes[i] <= fraction)
            index = i;
    if (index < 0)
        return values.first();
    if (index + 1 >= values.size() || index + 1 >= keyTimes.size())
        return values[index];
    const double span = keyTimes[index + 1] - keyTimes[index];
    const double progress = span > 0 ? (fraction - keyTimes[index]) / span : 1.0;
    return values[index] + (values[index + 1] - values[index]) * progress;
}

const LWKeyframeTrack& Animation_RCAnimationImageView::ringScaleTrack()
{
    // In seconds: grows from 0 to 1 in the first, holds until 2, jumps to 0, grows again until 3
    // and stays at 1.
    static const LWKeyframeTrack track = LWKeyframeTrack::fromSteps({ 0, 1, 1, 0, 1 }, { 1, 1, 0, 1 }, kCycleSeconds);
    return track;
}

const LWKeyframeTrack& Animation_RCAnimationImageView::ringOpacityTrack()
{
    // In seconds: full until 0.5, gone at 1.1, full again at 2 as the scale jumps to 0, gone from
    // 3.1 to the end of the cycle.
    static const LWKeyframeTrack track
        = LWKeyframeTrack::fromSteps({ 1, 1, 0, 0, 1, 1, 0 }, { 0.5, 0.6, 0.9, 0, 0.5, 0.6 }, kCycleSeconds);
    return track;
}

const LWKeyframeTrack& Animation_RCAnimationImageView::cardPositionYTrack()
{
    // In seconds: rests at 37 until 1.1, is down at 60 by 1.6, stays until 3.1 and is back at 37
    // by 3.6.
    static const LWKeyframeTrack track
        = LWKeyframeTrack::fromSteps({ 37, 37, 60, 60, 37 }, { 1.1, 0.5, 1.5, 0.5 }, kCycleSeconds);
    return track;
}

Animation_RCAnimationImageView::Animation_RCAnimationImageView(QWidget* parent)
    : QWidget(parent)
{
    m_frameTimer.setInterval(16);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void Animation_RCAnimationImageView::awakeFromNib()
{
    m_didSetup = true;
}

void Animation_RCAnimationImageView::setupAnimations()
{
    m_clock.restart();
    m_frameTimer.start();
    update();
}

void Animation_RCAnimationImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QColor grey = colours.color(QPalette::Mid);
    const QColor darkGrey = colours.color(QPalette::Dark);
    const QColor lightGrey = colours.color(QPalette::Midlight);
    const bool running = m_frameTimer.isActive() && m_clock.isValid();
    // An elapsed time of 9500 ms is 2.5 s into the second cycle, a fraction of about 0.357.
    const double fraction = running ? std::fmod(m_clock.elapsed() / 1000.0, kCycleSeconds) / kCycleSeconds : 0.0;

    // The card window clips the card that slides out of it.
    painter.save();
    painter.setClipRect(kCardWindowFrame);
    const double positionY = running ? cardPositionYTrack().valueAt(fraction) : 37.0;
    // At rest the centre is (72.5, 43), so the card spans y 29 to 57 before its slight tilt,
    // inside the window's 6 to 66. At 60 it spans 52 to 80, and the clip cuts off what lies below
    // 66.
    const QPointF centre = kCardWindowFrame.topLeft() + QPointF(kCoverFrame.center().x(), positionY);
    painter.translate(centre);
    painter.rotate(kCoverRotationRadians * 180.0 / M_PI);
    painter.setPen(QPen(darkGrey, 1));
    painter.setBrush(lightGrey);
    painter.drawRect(
        QRectF(-kCoverFrame.width() / 2, -kCoverFrame.height() / 2, kCoverFrame.width(), kCoverFrame.height()));
    painter.restore();

    // The rings: invisible except while the animation shows them.
    if (running) {
        const double scale = ringScaleTrack().valueAt(fraction);
        const double opacity = ringOpacityTrack().valueAt(fraction);
        for (double grow : { 8.0, 4.0 }) {
            // The dot is 6 wide, so the full radii are 11 and 7.
            const QRectF ring = kCircleFrame.adjusted(-grow, -grow, grow, grow);
            const double radius = ring.width() / 2 * scale;
            painter.setOpacity(opacity);
            painter.setPen(QPen(grey, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(ring.center(), radius, radius);
        }
        painter.setOpacity(1);
    }
    painter.setPen(QPen(Qt::black, 0.5));
    painter.setBrush(grey);
    painter.drawEllipse(kCircleFrame);
}

RCAnimationImageView::RCAnimationImageView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(190, 90);
}

void RCAnimationImageView::awakeFromNib()
{
    if (m_didSetup)
        return;
    m_animationView = new Animation_RCAnimationImageView(this);
    m_animationView->setGeometry(rect());
    m_animationView->awakeFromNib();
    m_animationView->show();
    m_didSetup = true;
}

void RCAnimationImageView::setupAnimations()
{
    if (m_animationView)
        m_animationView->setupAnimations();
}

void RCAnimationImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize may come before awakeFromNib() has made the inner view, and no layout sizes that
    // view.
    if (m_animationView)
        m_animationView->setGeometry(rect());
}
