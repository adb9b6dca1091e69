/*
 * Paints a checkable push button without the style's help: paintEvent does not call the base class
 * and picks one of two looks from isChecked(). The size hint and the painting both measure with
 * the bold font set in the constructor, so they agree on the text's extent.
 */
#include "LWUnderlineButton.h"

#include "LWControlColors.h"

#include <QPainter>
#include <QPainterPath>

LWUnderlineButton::LWUnderlineButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    setCheckable(true);
    setFlat(true);
    QFont bold = font();
    bold.setPixelSize(kFontPixelSize);
    bold.setBold(true);
    setFont(bold);
}

QSize LWUnderlineButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { metrics.horizontalAdvance(text()) + 16, metrics.height() + 8 };
}

void LWUnderlineButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QPalette& colors = palette();
    const QFontMetrics metrics(font());
    const QRect textRect = rect();
    if (isChecked()) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(rounded, colors.color(QPalette::Highlight));
        QColor shadow(0, 0, 0, 128);
        painter.setPen(shadow);
        // The shadow goes first, one pixel right and down, so that the title drawn next covers all
        // but its edge.
        painter.drawText(textRect.translated(1, 1), Qt::AlignCenter, text());
        painter.setPen(colors.color(QPalette::HighlightedText));
        painter.drawText(textRect, Qt::AlignCenter, text());
    } else {
        painter.setPen(colors.color(QPalette::WindowText));
        painter.drawText(textRect, Qt::AlignCenter, text());
        // The underline in its own colour (a font's underline takes the text's colour).
        const int width = metrics.horizontalAdvance(text());
        // This repeats the centring of Qt::AlignCenter so that the line sits under the text: a
        // text 50 wide in a button 80 wide runs from 15 to 65.
        const int x = (textRect.width() - width) / 2;
        // With a height of 24, a line height of 16 and an ascent of 12 the baseline is at 4 + 12 =
        // 16.
        const int baseline = (textRect.height() - metrics.height()) / 2 + metrics.ascent();
        painter.setPen(QPen(lwControlColor(colors, QStringLiteral("95a5a6"), QPalette::Mid), 1));
        painter.drawLine(QPointF(x, baseline + metrics.underlinePos() + 0.5),
            QPointF(x + width, baseline + metrics.underlinePos() + 0.5));
    }
    if (hasFocus()) {
        painter.setPen(QPen(colors.color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}
