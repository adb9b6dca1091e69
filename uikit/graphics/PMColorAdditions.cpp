/*
 * Turns hexadecimal texts into colours and colours into texts, and derives an inverse and a
 * light-or-dark verdict from a colour. Each reader gets its number from pmHexColorValue() and
 * differs in which bits it takes and in what a missing text gives. The writers and the brightness
 * test share one scale factor, so they agree on the size of a component.
 */
#include "PMColorAdditions.h"

namespace {

// Just below 256, so that 1.0 truncates to 255, while k / 255 still truncates to k: 128 / 255
// gives about 128.5 and so 128.
constexpr double kComponentScale = 255.99998474121094; // 16777215 / 65536

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString component(double c)
{
    // The bounds keep a component outside 0 to 1 from giving a sign or a third digit.
    const int v = int(c * kComponentScale);
    return QStringLiteral("%1").arg(qBound(0, v, 255), 2, 16, QLatin1Char('0'));
}

// Bits 24 to 31 are dropped, so 0x11223344 gives red 0x22, green 0x33 and blue 0x44.
QColor rgb(quint32 v)
{
    return QColor::fromRgbF(float(((v >> 16) & 0xff) / 255.0), float(((v >> 8) & 0xff) / 255.0),
                            float((v & 0xff) / 255.0), 1.0f);
}

} // namespace

quint32 pmHexColorValue(const QString& input)
{
    QString text = input;
    text.remove(QLatin1Char('#'));
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // The prefix is skipped only if a hexadecimal digit follows. A bare "0x" is read as the digit
    // 0, ending at the x.
    if (i + 1 < text.size() && text.at(i) == QLatin1Char('0')
        && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X')) && i + 2 < text.size()
        && hexDigit(text.at(i + 2)) >= 0)
        i += 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int d = hexDigit(text.at(i));
        if (d < 0)
            break;
        // The value is at most 0x100000000 before this step, so 16 times that plus a digit fits
        // easily into 64 bits.
        value = value * 16 + quint64(d);
        if (value > 0xffffffffULL)
            value = 0x100000000ULL; // keep saturated while the digits run on
    }
    return value > 0xffffffffULL ? 0xffffffffU : quint32(value);
}

std::optional<QColor> pmColorWithRGBColorSpaceHexString(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return rgb(pmHexColorValue(*text));
}

QColor pmColorWithHexString(const std::optional<QString>& text)
{
    return rgb(text ? pmHexColorValue(*text) : 0);
}

std::optional<QColor> pmColorWithRGBColorSpaceAndAlphaValueHexString(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const quint32 v = pmHexColorValue(*text);
    return QColor::fromRgbF(float(((v >> 24) & 0xff) / 255.0), float(((v >> 16) & 0xff) / 255.0),
                            float(((v >> 8) & 0xff) / 255.0), float((v & 0xff) / 255.0));
}

std::optional<QString> pmToRGBColorSpaceHexString(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    // Colours held in another model, such as HSV, are converted before their components are read.
    const QColor c = color.toRgb();
    return QLatin1Char('#') + component(c.redF()) + component(c.greenF()) + component(c.blueF());
}

std::optional<QString> pmToHexString(const QColor& color)
{
    return pmToRGBColorSpaceHexString(color);
}

std::optional<QString> pmToRGBColorSpaceHexStringIncludingAlpha(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor c = color.toRgb();
    return QLatin1Char('#') + component(c.redF()) + component(c.greenF()) + component(c.blueF())
        + component(c.alphaF());
}

QColor pmInvertedColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return QColor::fromRgbF(1.0f - c.redF(), 1.0f - c.greenF(), 1.0f - c.blueF(), c.alphaF());
}

bool pmWantsDarkContrastingColor(const QColor& color)
{
    const QColor c = color.toRgb();
    const double r = c.redF() * kComponentScale;
    const double g = c.greenF() * kComponentScale;
    const double b = c.blueF() * kComponentScale;
    // The weights add up to 1000, so the result stays on the component scale. Pure green gives
    // about 150 and wants dark text; pure red gives about 77 and does not.
    return (r * 299 + g * 587 + b * 114) / 1000 >= 128;
}
