/*
 * Paints several small indicator widgets: a bar growing from the middle to either side, a
 * twelve-tick spinner, a dimming overlay that carries the spinner, a green gradient and a coloured
 * disc. Setters that change a look store the value and ask for a repaint, and the paint events
 * work from that state and the current size. The overlay drives its spinner through its opacity
 * and show events, but has none until awakeFromNib() has run.
 */
#include "LWProgressViews.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>
#include <QTimer>
#include <cmath>

namespace {

// The platform's grey (half white).
const QColor kGrey(0x80, 0x80, 0x80);

} // namespace

// Mixes each channel linearly, alpha included: 0 gives `color`, 1 gives `other`, and black mixed
// with white at 0.2 gives a grey of 0.2. Keep the fraction within 0 ... 1 so that the channels
// stay in range.
QColor lwBlendedColor(const QColor& color, const QColor& other, double fraction)
{
    const auto mix = [fraction](float a, float b) { return float(a + (b - a) * fraction); };
    return QColor::fromRgbF(mix(color.redF(), other.redF()), mix(color.greenF(), other.greenF()),
        mix(color.blueF(), other.blueF()), mix(color.alphaF(), other.alphaF()));
}

// --- LWRectangularProgressView ---------------------------------------------------------------------

LWRectangularProgressView::LWRectangularProgressView(QWidget* parent)
    : QWidget(parent)
{
}

void LWRectangularProgressView::setProgressColor(std::optional<QColor> color)
{
    m_progressColor = std::move(color);
    update();
}

void LWRectangularProgressView::setRelativeProgress(double progress)
{
    m_relativeProgress = progress;
    update();
}

void LWRectangularProgressView::setLabel(std::optional<QString> label)
{
    m_label = std::move(label);
    update();
}

void LWRectangularProgressView::setDirection(std::optional<qint64> direction)
{
    m_direction = direction;
    update();
}

// Splits the view at its rounded middle and lets the bar grow outwards from there. With width 101
// and progress 50, half is 51 and the bar 26 wide: it starts at x = 51 for a positive direction
// and at x = 25 for a negative one, ending at the middle. Direction 0 leaves both rectangles
// empty.
LWRectangularProgressView::Layout LWRectangularProgressView::layoutFor(
    const QSize& size, qint64 direction, double relativeProgress)
{
    const int width = size.width();
    const int height = size.height();
    const int half = int(std::lround(width * 0.5));
    const int p = int(std::lround(relativeProgress / 100.0 * half));
    Layout layout;
    QRect label;
    if (direction > 0) {
        label = QRect(half, 0, width - half, height);
        layout.bar = QRect(half, 0, p, height);
    } else if (direction < 0) {
        label = QRect(0, 0, half, height);
        layout.bar = QRect(half - p, 0, p, height);
    }
    // Inset by 1 on the left and right, raised by 2.
    if (!label.isEmpty())
        layout.label = label.adjusted(1, 0, -1, 0).translated(0, -2);
    return layout;
}

void LWRectangularProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An unset direction counts as 0, so just the background is painted.
    const qint64 d = m_direction.value_or(0);
    const Layout layout = layoutFor(size(), d, m_relativeProgress);
    QColor background = kGrey;
    background.setAlphaF(0.8f);
    painter.fillRect(rect(), background);
    if (m_progressColor && m_relativeProgress > 0 && !layout.bar.isEmpty())
        painter.fillRect(layout.bar, *m_progressColor);
    if (m_label && !layout.label.isEmpty()) {
        // The font is complete before the text is measured: eliding with other metrics than those
        // used for drawing could cut too much or too little.
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(Qt::white);
        QTextOption option(Qt::AlignVCenter | (d < 0 ? Qt::AlignRight : Qt::AlignLeft));
        if (d < 0)
            option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::NoWrap);
        // Too long a label loses its beginning.
        const QString text = QFontMetrics(font).elidedText(*m_label, Qt::ElideLeft, layout.label.width());
        painter.drawText(QRectF(layout.label), text, option);
    }
}

// --- LWSpinningIndicator ---------------------------------------------------------------------------

LWSpinningIndicator::LWSpinningIndicator(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    // Twelve steps of 80 ms make one turn in 0.96 s.
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

// Calling this while the timer runs only restarts the current interval. The step survives a stop,
// so the animation resumes where it stood.
void LWSpinningIndicator::startAnimation()
{
    m_timer->start();
}

void LWSpinningIndicator::stopAnimation()
{
    m_timer->stop();
}

bool LWSpinningIndicator::isAnimating() const
{
    return m_timer->isActive();
}

void LWSpinningIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin in the centre, each rotate(30) below moves the next tick on by a twelfth of
    // a turn.
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0;
    for (int i = 0; i < 12; ++i) {
        QColor tick = palette().color(QPalette::WindowText);
        // Opacity runs from 0.15 to 1. At step 0, tick 0 is the faintest and tick 11 the
        // strongest; at step 1, tick 0 is the strongest, so the bright end moves clockwise. Adding
        // 12 keeps the remainder from going negative.
        tick.setAlphaF(float(0.15 + 0.85 * ((i - m_step + 12) % 12) / 11.0));
        painter.setPen(QPen(tick, std::max(2.0, radius / 6), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius * 0.9));
        painter.rotate(30);
    }
}

// --- LWBigProgressIndicatorView --------------------------------------------------------------------

LWBigProgressIndicatorView::LWBigProgressIndicatorView(QWidget* parent)
    : QWidget(parent)
    , m_opacity(new QGraphicsOpacityEffect(this))
{
    // Set explicitly because Qt's opacity effect starts at 0.7. The effect covers child widgets
    // too, so the spinner fades along with the overlay.
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);
}

// Creates the spinner once; repeated calls return early. It gets its size here but its position
// from centreIndicator(), on the next show or resize.
void LWBigProgressIndicatorView::awakeFromNib()
{
    if (m_progressIndicator)
        return;
    m_progressIndicator = new LWSpinningIndicator(this);
    m_progressIndicator->resize(32, 32);
}

double LWBigProgressIndicatorView::alphaValue() const
{
    return m_opacity->opacity();
}

// The spinner changes state only at exactly 0 or 1. In a fade from 0 over 0.5 to 1 it stays hidden
// at 0.5 and starts at 1, so a fade must end on the exact value.
void LWBigProgressIndicatorView::setAlphaValue(double alpha)
{
    m_opacity->setOpacity(alpha);
    if (!m_progressIndicator)
        return;
    if (alpha == 0) {
        m_progressIndicator->stopAnimation();
        m_progressIndicator->hide();
    } else if (alpha == 1) {
        m_progressIndicator->show();
        m_progressIndicator->startAnimation();
    }
}

// A 200 x 100 view puts the 32 x 32 spinner at (84, 34). In a view smaller than the spinner the
// offsets turn negative, which keeps it centred.
void LWBigProgressIndicatorView::centreIndicator()
{
    if (!m_progressIndicator)
        return;
    const QSize indicator = m_progressIndicator->size();
    m_progressIndicator->move(
        int(std::lround((width() - indicator.width()) * 0.5)), int(std::lround((height() - indicator.height()) * 0.5)));
}

// Centres again here because a resize that came before the spinner existed had nothing to move.
void LWBigProgressIndicatorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    centreIndicator();
    if (m_progressIndicator)
        m_progressIndicator->startAnimation();
}

void LWBigProgressIndicatorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centreIndicator();
}

void LWBigProgressIndicatorView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Alpha 51 of 255 is black at 20 percent, so what lies behind stays visible.
    painter.fillRect(event->rect(), QColor(0, 0, 0, 51));
}

// --- LWConfidenceIndicatorView ---------------------------------------------------------------------

void LWConfidenceIndicatorView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), kGrey);
    // The gradient spans the whole widget, not the exposed part, so a partial repaint matches the
    // pixels around it. Its right end is transparent and lets the grey through.
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0.0, QColor(0, 255, 0));
    gradient.setColorAt(1.0, QColor(0, 255, 0, 0));
    painter.fillRect(rect(), gradient);
}

// --- LWCircularColorView ---------------------------------------------------------------------------

void LWCircularColorView::setColor(std::optional<QColor> color)
{
    m_color = std::move(color);
    update();
}

// An active window lightens the colour by a fifth; an inactive one takes it nine tenths of the way
// to a light grey. Pure red becomes (1, 0.2, 0.2) or (0.7, 0.6, 0.6).
QColor LWCircularColorView::fillColor(const QColor& color, bool windowIsActive)
{
    if (windowIsActive)
        return lwBlendedColor(color, Qt::white, 0.2);
    return lwBlendedColor(color, QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3), 0.9);
}

void LWCircularColorView::paintEvent(QPaintEvent*)
{
    if (!m_color)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 1 wide and centred on the oval's edge; the half-pixel inset keeps the outline
    // inside the widget.
    const QRectF oval = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(fillColor(*m_color, window() && window()->isActiveWindow()));
    painter.setPen(QPen(QColor(0, 0, 0, 153), 1));
    painter.drawEllipse(oval);
}

void LWCircularColorView::changeEvent(QEvent* event)
{
    // The window became or stopped being the active one: the disc's paleness follows.
    if (event->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(event);
}
