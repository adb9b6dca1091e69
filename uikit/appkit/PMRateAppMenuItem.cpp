/*
 * Implements a menu entry whose look depends on whether the stored version equals the running one.
 * The action creates a view per menu, and these views share the action and the defaults, so a
 * change of the stored version relabels them all. Pointer and focus events switch the highlight,
 * while a mouse release or an activation key runs performClick, which triggers the action before
 * it records the version. Label changes also recompute the width the entry needs.
 */
#include "PMRateAppMenuItem.h"

#include "PMStarRatingTextField.h"
#include "UserDefaults.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

PMRateAppMenuItemView::PMRateAppMenuItemView(QAction* item, UserDefaults& defaults, QString version, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_defaults(defaults)
    , m_version(std::move(version))
    , m_label(new QLabel(this))
    , m_starRating(new PMStarRatingTextField(this))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_label->setTextFormat(Qt::PlainText);
    // Lets clicks on the text fall through to this view, whose mouseReleaseEvent performs the
    // action.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_starRating->setFocusPolicy(Qt::NoFocus);
    setFixedHeight(21);
    // Keeps views in other menus current when one of them, or other code, stores the version. With
    // this view as context, the connection ends when the view is destroyed.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == kLastRatedVersionKey)
            updateLabel();
    });
}

void PMRateAppMenuItemView::setBaseTitle(const QString& title)
{
    m_baseTitle = title;
    setAccessibleName(title);
    updateLabel();
}

void PMRateAppMenuItemView::setIsHighlighted(bool highlighted)
{
    m_isHighlighted = highlighted;
    const QPalette::ColorRole role = highlighted ? QPalette::HighlightedText : QPalette::WindowText;
    for (QWidget* part : { static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_starRating) })
        part->setForegroundRole(role);
    update();
}

bool PMRateAppMenuItemView::isRated() const
{
    // Compares for equality, so a version change in either direction makes the entry unrated
    // again.
    return m_defaults.stringForKey(kLastRatedVersionKey) == m_version;
}

void PMRateAppMenuItemView::updateLabel()
{
    QFont labelFont = font();
    labelFont.setPixelSize(kFontPixelSize);
    const bool rated = isRated();
    labelFont.setBold(!rated);
    m_label->setFont(labelFont);
    // For the title "Rate" and version 2.1 this gives "Rate v2.1…" before use and "Rate…" after.
    // The arg call applies to the suffix alone, so a percent sign in the title is left as it is.
    m_label->setText(rated ? m_baseTitle + QChar(0x2026) : m_baseTitle + QStringLiteral(" v%1").arg(m_version) + QChar(0x2026));
    // Fit: the label to its text, the view to label + margins + stars.
    m_label->adjustSize();
    const int labelWidth = m_label->sizeHint().width();
    setMinimumWidth(fittingWidth(labelWidth));
    // Only ever widens: a label of 100 needs 213, and the shorter title after rating does not
    // shrink the view.
    resize(std::max(width(), fittingWidth(labelWidth)), height());
}

void PMRateAppMenuItemView::performClick()
{
    // A checkable item's trigger toggles its state before it reports the action.
    if (m_item)
        m_item->trigger();
    setIsHighlighted(false);
    // Close the whole menu chain, as choosing an entry does.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* menu = qobject_cast<QMenu*>(up))
            menu->close();
    // Stored after the trigger, so handlers that run directly from the action still see isRated()
    // as it was before this click.
    m_defaults.setString(kLastRatedVersionKey, m_version);
    updateLabel();
}

void PMRateAppMenuItemView::enterEvent(QEnterEvent* event)
{
    setIsHighlighted(true);
    QWidget::enterEvent(event);
}

void PMRateAppMenuItemView::leaveEvent(QEvent* event)
{
    setIsHighlighted(false);
    m_starRating->setRating(0);
    QWidget::leaveEvent(event);
}

void PMRateAppMenuItemView::focusInEvent(QFocusEvent* event)
{
    setIsHighlighted(true);
    QWidget::focusInEvent(event);
}

void PMRateAppMenuItemView::focusOutEvent(QFocusEvent* event)
{
    setIsHighlighted(false);
    QWidget::focusOutEvent(event);
}

void PMRateAppMenuItemView::mouseReleaseEvent(QMouseEvent*)
{
    performClick();
}

void PMRateAppMenuItemView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        performClick();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PMRateAppMenuItemView::resizeEvent(QResizeEvent* event)
{
    // The stars keep their distance to the right edge; the label keeps its origin.
    m_starRating->setGeometry(width() - kStarFieldWidth, 0, kStarFieldWidth, height());
    // The inverse of fittingWidth: at width 213 the label gets 100 and the stars start at 129. At
    // the initial width of 100 the result would be -13, hence the clamp to 0.
    m_label->setGeometry(kLabelX, 0, std::max(0, width() - kLabelX - kStarFieldWidth - 10), height());
    QWidget::resizeEvent(event);
}

void PMRateAppMenuItemView::paintEvent(QPaintEvent*)
{
    // Without the highlight nothing is painted, so the menu's own background shows through.
    if (!m_isHighlighted)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
}

PMRateAppMenuItem::PMRateAppMenuItem(const QString& title, UserDefaults& defaults, QString version, QObject* parent)
    : QWidgetAction(parent)
    , m_defaults(defaults)
    , m_version(std::move(version))
{
    setText(title);
    setCheckable(true);
}

QWidget* PMRateAppMenuItem::createWidget(QWidget* parent)
{
    auto* view = new PMRateAppMenuItemView(this, m_defaults, m_version, parent);
    view->resize(100, 21);
    // Follows the resize because setting the title runs updateLabel, which widens the view beyond
    // 100 if the text needs it.
    view->setBaseTitle(text());
    return view;
}
