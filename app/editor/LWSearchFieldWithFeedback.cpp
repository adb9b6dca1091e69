#include "LWSearchFieldWithFeedback.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

LWSearchFieldWithFeedback::LWSearchFieldWithFeedback(QWidget* parent)
    : QLineEdit(parent)
{
    setClearButtonEnabled(true);
}

LWSearchFieldWithFeedback::~LWSearchFieldWithFeedback() = default;

void LWSearchFieldWithFeedback::blink()
{
    QColor red(Qt::red);
    red.setAlphaF(0.4f);
    setBlinkColor(red);
    QTimer::singleShot(kBlinkDuration, this, [this] { setBlinkColor(std::nullopt); });
}

QColor LWSearchFieldWithFeedback::baseColor() const
{
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    return inherited.color(QPalette::Base);
}

void LWSearchFieldWithFeedback::setBlinkColor(const std::optional<QColor>& color)
{
    m_blinkColor = color;
    applyBlinkColor();
}

void LWSearchFieldWithFeedback::applyBlinkColor()
{
    m_applying = true;
    if (!m_blinkColor) {
        // Back to the inherited palette, whatever the theme is now.
        setPalette(QPalette());
        m_applying = false;
        return;
    }
    // The style paints the background from the palette, so the flash goes there, under the text.
    const QColor base = baseColor();
    const float alpha = m_blinkColor->alphaF();
    const QColor mixed = QColor::fromRgbF(m_blinkColor->redF() * alpha + base.redF() * (1 - alpha),
        m_blinkColor->greenF() * alpha + base.greenF() * (1 - alpha),
        m_blinkColor->blueF() * alpha + base.blueF() * (1 - alpha));
    QPalette colors = palette();
    colors.setColor(QPalette::Base, mixed);
    setPalette(colors);
    m_applying = false;
}

void LWSearchFieldWithFeedback::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // A new theme during a flash: the flash lies over the new background. A palette that comes down
    // from the parent is there already; for the others the parent may hear of the theme after this
    // field, so look again once all have.
    if (m_applying || !m_blinkColor)
        return;
    if (event->type() == QEvent::PaletteChange) {
        applyBlinkColor();
    } else if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::StyleChange) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_blinkColor)
                    applyBlinkColor();
            },
            Qt::QueuedConnection);
    }
}
