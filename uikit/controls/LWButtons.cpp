/*
 * Adapts Qt's button and label classes, mostly by painting over or in place of the base look.
 * Setters turn a value into something Qt keeps or paints from, such as a badge, an opacity effect
 * or a palette. The paint handlers read that state anew at each repaint and hand over to the base
 * class when their special case does not apply. The classes share no state, and the clickable
 * image sends mouse and keyboard through one activation method.
 */
#include "LWButtons.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionButton>

LWBadgedButton::LWBadgedButton(QWidget* parent)
    : QToolButton(parent)
{
}

// The count starts at 0 without a badge, so a first call with 0 returns at once. Going from 0 to 3
// builds a badge, and from 3 back to 0 removes it.
void LWBadgedButton::setBadgeValue(qint64 value)
{
    if (value == m_badgeValue)
        return;
    m_badgeValue = value;
    if (value < 1)
        setBadgeImage(std::nullopt);
    else
        setBadgeImage(PMMessageBadge::makeBadgeInRect(QRectF(0, 0, kBadgeSide, kBadgeSide), value));
}

void LWBadgedButton::setBadgeImage(const std::optional<PMMessageBadge>& badge)
{
    m_badgeImage = badge;
    update();
}

void LWBadgedButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (!m_badgeImage)
        return;
    // The base class has closed its own painter by now. A widget takes one active painter at a
    // time, and painting second puts the badge on top.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_badgeImage->drawAtTopRightOf(painter, QRectF(rect()));
}

LWImageButton::LWImageButton(QWidget* parent)
    : QPushButton(parent)
{
    // The look depends on the application's state, and without this connection a change of state
    // would not be sure to repaint the button.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, qOverload<>(&QWidget::update));
}

void LWImageButton::paintEvent(QPaintEvent* event)
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive || icon().isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setOpacity(kInactiveOpacity);
    painter.drawPixmap(QPoint(0, 0), icon().pixmap(iconSize(), devicePixelRatioF()));
}

LWAutoHideButton::LWAutoHideButton(QWidget* parent)
    : QPushButton(parent)
{
}

void LWAutoHideButton::setAlphaValue(double alpha)
{
    // isHidden() tells the button's own state, not whether its window is on screen, so a button
    // shown inside a closed window is still hidden here.
    if (alpha == 0 && !isHidden())
        hide();
    else if (alpha > 0 && isHidden())
        show();
    m_alphaValue = alpha;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    // Made on first use and then reused. The button owns its effect, and setGraphicsEffect deletes
    // one of another kind.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

LWColoredTextButton::LWColoredTextButton(QWidget* parent)
    : QPushButton(parent)
    , m_originalPalette(palette())
{
}

void LWColoredTextButton::setTitleColor(const std::optional<QColor>& color)
{
    m_titleColor = color;
    _updateTitleColor();
}

void LWColoredTextButton::_updateTitleColor()
{
    // The palette carries the colour, so it survives every later title.
    QPalette colors = m_originalPalette;
    // The disabled group is left out, so a disabled button keeps its usual look. Starting from the
    // palette saved at construction lets an unset colour bring the old one back.
    if (m_titleColor)
        for (const auto group : { QPalette::Active, QPalette::Inactive })
            colors.setColor(group, QPalette::ButtonText, *m_titleColor);
    setPalette(colors);
}

LWMultilineButton::LWMultilineButton(QWidget* parent)
    : QPushButton(parent)
{
}

std::optional<std::pair<QString, QString>> LWMultilineButton::twoLines(const QString& title)
{
    static const QRegularExpression newline(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    const QStringList parts = title.split(newline);
    // "Save\n" also counts as two lines, the second empty, while "Save" gives one part and
    // "a\nb\nc" three.
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair { parts[0], parts[1] };
}

QSize LWMultilineButton::sizeHint() const
{
    const auto lines = twoLines(text());
    if (!lines)
        return QPushButton::sizeHint();
    QFont bold = font();
    bold.setBold(true);
    const int width = std::max(QFontMetrics(bold).horizontalAdvance(lines->first), fontMetrics().horizontalAdvance(lines->second));
    // With a bold height of 16 and a plain height of 15 this asks for 41, and paintEvent then
    // starts at (41 - 16 - 15) / 2 = 5, leaving 5 pixels above and below. Both methods must
    // measure with the same fonts.
    return { width + 24, QFontMetrics(bold).height() + fontMetrics().height() + 10 };
}

void LWMultilineButton::paintEvent(QPaintEvent* event)
{
    const auto lines = twoLines(text());
    if (!lines) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    QFont bold = font();
    bold.setBold(true);
    const int firstHeight = QFontMetrics(bold).height();
    const int top = (height() - firstHeight - fontMetrics().height()) / 2;
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setFont(bold);
    painter.drawText(QRect(0, top, width(), firstHeight), Qt::AlignHCenter | Qt::AlignTop, lines->first);
    painter.setFont(font());
    painter.drawText(QRect(0, top + firstHeight, width(), fontMetrics().height()), Qt::AlignHCenter | Qt::AlignTop,
        lines->second);
}

LWNoBezelButton::LWNoBezelButton(QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
}

LWToolbarImageView::LWToolbarImageView(QWidget* parent)
    : QLabel(parent)
{
    // A label takes no focus by default. Tab now reaches it, while a click leaves the focus where
    // it was.
    setFocusPolicy(Qt::TabFocus);
}

void LWToolbarImageView::activate()
{
    if (m_action)
        m_action->trigger();
    else
        emit clicked();
}

void LWToolbarImageView::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging out cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void LWToolbarImageView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        activate();
    else
        QLabel::keyPressEvent(event);
}
