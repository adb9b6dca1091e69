/*
 * Shows the dot in a widget laid over the whole window and plays one entry at a time as a
 * QVariantAnimation. start() records where the dot is, each animation value goes through step(),
 * which changes position, elevation or frame, and paintEvent() turns the result into Qt's
 * coordinates. A finished animation reports its token to the script, which may call start() or
 * close() from within that report. Position and elevation carry over between entries, so each one
 * begins where the last one left the dot.
 */
#include "LWBlueDotOverlay.h"

#include "LWInnerShadow.h"
#include "PMNamedImages.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>

using namespace LWBlueDot;

namespace {
const QString kDotImageName = QStringLiteral("BlueDot");
// The ground shadow: the platform's grey at 40 %, casting a grey shadow of blur radius 4 around
// itself, straight down.
const QColor kShadowColour(128, 128, 128, 102);
constexpr double kShadowBlurRadius = 4;

QEasingCurve easing(Curve curve)
{
    switch (curve) {
    case Curve::EaseInOut:
        return QEasingCurve::InOutCubic;
    case Curve::EaseIn:
        return QEasingCurve::InCubic;
    case Curve::EaseOut:
        return QEasingCurve::OutCubic;
    case Curve::Linear:
        break;
    }
    // Linear leaves the switch to end here, as would a value outside the enumeration.
    return QEasingCurve::Linear;
}
} // namespace

LWBlueDotOverlay::LWBlueDotOverlay(QWidget* window, LWAddDeckDotScript& script, const QPointF& startPoint)
    : QWidget(window)
    , m_script(script)
    , m_origin(startPoint)
{
    // Clicks go through to the window's own widgets, so it stays usable during the tour.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    // The filter keeps the overlay as large as the window, since a child is not resized with its
    // parent by itself.
    window->installEventFilter(this);
    m_frame = QRectF(m_origin, QSizeF(kDotViewSize));
    m_dotImage = pmImageNamed(kDotImageName, devicePixelRatioF());
    m_plop = Sound::named(QStringLiteral("Plop sound"));
    // Played at volume 0 here, the sound is not heard; step() raises the volume when the dot
    // bursts.
    if (m_plop) {
        m_plop->setVolume(0);
        m_plop->play();
    }
    raise();
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    show();
}

bool LWBlueDotOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LWBlueDotOverlay::start(const Entry& entry, int token)
{
    stop();
    m_entry = entry;
    m_token = token;
    m_plopped = false;
    // step() overwrites m_origin on each value, so the start is kept apart for the formulas to
    // work from.
    m_startPoint = m_origin;
    m_startFrame = QRectF(m_origin, QSizeF(kDotViewSize));
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(int(entry.duration * 1000));
    animation->setEasingCurve(easing(entry.curve));
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { step(v.toDouble()); });
    // The token is captured by value because m_token changes as soon as the script starts the next
    // entry. The animation is still emitting its signal here, so it may only be deleted later.
    connect(animation, &QVariantAnimation::finished, this, [this, token, animation] {
        animation->deleteLater();
        m_script.animationDidEnd(token);
    });
    m_animation = animation;
    animation->start();
}

void LWBlueDotOverlay::stop()
{
    if (QVariantAnimation* animation = m_animation) {
        m_animation = nullptr;
        // Disconnected before it is stopped, so a stopped animation reports neither a step nor an
        // end to the script.
        animation->disconnect(this);
        animation->stop();
        animation->deleteLater();
    }
}

void LWBlueDotOverlay::close()
{
    stop();
    parentWidget()->removeEventFilter(this);
    // The call can come from the animation's finished handler, through the script's end(), so the
    // widget has to survive until that handler returns.
    deleteLater();
}

void LWBlueDotOverlay::step(double p)
{
    switch (m_entry.kind) {
    case Kind::Elevate:
        m_elevation = elevateElevation(p);
        break;
    case Kind::UpDown:
        m_elevation = upDownElevation(p);
        break;
    case Kind::Move:
        m_origin = movePosition(m_startPoint, m_entry.endPoint, m_entry.distraction, p);
        break;
    case Kind::Wiggle:
        m_origin = wigglePosition(m_startPoint, p);
        break;
    case Kind::Circle:
        m_origin = circlePosition(m_startPoint, m_entry.circleSize, QSizeF(kDotViewSize), p);
        break;
    case Kind::Exploding:
        // step() runs many times during a burst; the flag, reset by start(), makes the sound play
        // once.
        if (!m_plopped) {
            m_plopped = true;
            if (m_plop) {
                m_plop->setVolume(1);
                m_plop->play();
            }
        }
        m_hideShadow = true;
        m_frame = explodingFrame(m_startFrame, m_entry.explosionRadius, p);
        setWindowOpacity(1 - p);
        break;
    case Kind::Loop:
        break;
    }
    // A burst sets its own growing frame above; the other kinds keep the fixed size and only
    // follow the origin.
    if (m_entry.kind != Kind::Exploding)
        m_frame = QRectF(m_origin, QSizeF(kDotViewSize));
    update();
}

void LWBlueDotOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // y-up dot-window coordinates (window + 50) into this widget's.
    const QRectF frame(
        m_frame.x() - 50, height() - (m_frame.y() - 50) - m_frame.height(), m_frame.width(), m_frame.height());
    const QSizeF size = frame.size();
    // Flips y inside the frame: a rectangle at y = 0 and 10 high in a frame 60 high lands 50 below
    // the frame's top.
    const auto toWidget = [&](const QRectF& r) {
        return QRectF(frame.x() + r.x(), frame.y() + size.height() - r.y() - r.height(), r.width(), r.height());
    };
    // The opacity follows the growth of the frame: with radius 50 it has grown by 25 at half
    // progress, which gives 1 − 25 / 100 = 0.75. The inner maximum keeps a radius of 0 from
    // dividing by zero.
    if (m_entry.kind == Kind::Exploding)
        painter.setOpacity(std::max(
            0.0, 1.0 - (m_frame.width() - kDotViewSize.width()) / (2 * std::max(1.0, m_entry.explosionRadius))));
    if (!m_hideShadow) {
        QPainterPath shadow;
        shadow.addEllipse(toWidget(shadowRect(size, m_elevation)));
        LWDrawShadowOfPath(painter, shadow, kShadowColour, kShadowBlurRadius);
        painter.fillPath(shadow, kShadowColour);
    }
    const qreal ratio = pmPixelRatioOf(painter);
    // The image is fetched again when the pixel ratio changes, for example on another screen, or
    // when none was found before.
    if (!m_dotImage || m_dotImage->devicePixelRatio() != ratio)
        m_dotImage = pmImageNamed(kDotImageName, ratio);
    if (m_dotImage) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The target square is as wide as the frame, so the dot grows with it during the burst.
        painter.drawPixmap(toWidget(dotRect(size, m_elevation)), *m_dotImage, QRectF(m_dotImage->rect()));
    }
}
