/*
 * Paints the label's text by hand: paintEvent elides the text to the label's width, measures what
 * is left and draws it in the rectangle that centeredTextRect works out.
 */
#include "PMCenteredLabel.h"

#include "PMViewAdditions.h"

#include <QPainter>

PMCenteredLabel::PMCenteredLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

PMCenteredLabel::PMCenteredLabel(const QString& text, QWidget* parent)
    : PMCenteredLabel(parent)
{
    setText(text);
}

QRect PMCenteredLabel::centeredTextRect(const QSize& frame, const QSize& text)
{
    // Clamping to the frame keeps the origin from going negative: a text 120 wide in a frame 100
    // wide gets width 100 and x 0.
    const QSize fitted(std::min(text.width(), frame.width()), std::min(text.height(), frame.height()));
    return { pmCenteredOrigin(frame.width(), fitted.width()), pmCenteredOrigin(frame.height(), fitted.height()),
        fitted.width(), fitted.height() };
}

void PMCenteredLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, width());
    const QRect textRect = centeredTextRect(size(), QSize(metrics.horizontalAdvance(shown), metrics.height()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}
