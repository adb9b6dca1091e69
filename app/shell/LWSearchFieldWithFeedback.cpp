/*
 * Flashes the field red by changing its palette's base colour for a moment, then puts back the
 * base colour recorded at construction.
 */
#include "LWSearchFieldWithFeedback.h"

#include <QTimer>

LWSearchFieldWithFeedback::LWSearchFieldWithFeedback(QWidget* parent)
    : QLineEdit(parent)
    , m_base(palette().color(QPalette::Base))
{
    setClearButtonEnabled(true);
}

LWSearchFieldWithFeedback::~LWSearchFieldWithFeedback() = default;

void LWSearchFieldWithFeedback::blink()
{
    QColor red(Qt::red);
    red.setAlphaF(0.4f);
    setBlinkColor(red);
    // With the field as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(kBlinkDuration, this, [this] { setBlinkColor(std::nullopt); });
}

void LWSearchFieldWithFeedback::setBlinkColor(const std::optional<QColor>& color)
{
    m_blinkColor = color;
    // The style paints the background from the palette, so the flash goes there, under the text.
    QColor base = m_base;
    if (color) {
        const float alpha = color->alphaF();
        // Mixes by alpha into an opaque colour: red at 0.4 over white gives 1.0, 0.6, 0.6.
        base = QColor::fromRgbF(color->redF() * alpha + m_base.redF() * (1 - alpha),
            color->greenF() * alpha + m_base.greenF() * (1 - alpha),
            color->blueF() * alpha + m_base.blueF() * (1 - alpha));
    }
    QPalette colors = palette();
    colors.setColor(QPalette::Base, base);
    setPalette(colors);
}
