/*
 * Gathers independent helpers for menus, panels, animation, swipes and hovering. The menu watcher
 * filters key events from aboutToShow until aboutToHide. The shake notes where its views stand
 * when it starts, places them relative to that on each tick and puts them back when it stops.
 * Wheel events come to the swipeable view through an application-wide filter or its own
 * wheelEvent; both feed one tracker, and the last event is remembered so that one travelling up
 * through parents counts once.
 */
#include "LWMenuAndViewHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QWheelEvent>
#include <cmath>

namespace {

// Keeps a menu open when Alt is pressed in it (many styles close menus on Alt).
class AltKeepsMenuOpenStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

LWSecretMenuItemDelegate::LWSecretMenuItemDelegate(QMenu* menu, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
{
    if (!menu)
        return;
    auto* style = new AltKeepsMenuOpenStyle;
    // setStyle does not take ownership, so the menu is made the style's parent and the two end
    // together.
    style->setParent(menu);
    menu->setStyle(style);
    connect(menu, &QMenu::aboutToShow, this, [this] {
        // The keyboard is asked directly because Alt may have been down before the menu opened, in
        // which case no key event would tell. Doing it before the menu shows lets it open at the
        // right size.
        _updateMenu(QGuiApplication::queryKeyboardModifiers());
        m_menu->installEventFilter(this);
        m_watching = true;
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        m_menu->removeEventFilter(this);
        m_watching = false;
    });
}

void LWSecretMenuItemDelegate::_updateMenu(Qt::KeyboardModifiers modifiers)
{
    const bool visible = modifiers.testFlag(Qt::AltModifier);
    // Both pointers are guarded, so an item that was never set or has been deleted is skipped.
    for (QAction* item : { m_secretMenuItem.data(), m_secretMenuItemTwo.data() })
        if (item)
            item->setVisible(visible);
}

bool LWSecretMenuItemDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        Qt::KeyboardModifiers modifiers = key->modifiers();
        // A key's own event carries the state before it: take the Alt key itself into account.
        if (key->key() == Qt::Key_Alt)
            modifiers.setFlag(Qt::AltModifier, event->type() == QEvent::KeyPress);
        _updateMenu(modifiers);
    }
    // The base returns false, so the menu still handles the key itself.
    return QObject::eventFilter(watched, event);
}

void lwMakeSmallMenuItem(QAction* item)
{
    if (!item)
        return;
    QFont font = item->font();
    font.setPixelSize(12);
    item->setFont(font);
}

LWNonActivatingPanel::LWNonActivatingPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowDoesNotAcceptFocus)
{
    // The window flag refuses the focus, while this attribute keeps show() from activating the
    // panel; one does not replace the other.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

LWShakeAnimation::LWShakeAnimation(QObject* parent)
    : QVariantAnimation(parent)
{
    // QVariantAnimation needs a start and an end value to run its updates; the values themselves
    // matter only when the duration is zero.
    setStartValue(0.0);
    setEndValue(1.0);
    setDuration(500);
}

double LWShakeAnimation::angleAtProgress(double progress)
{
    // Two full swings over the run: 4 at progress 0.125, −4 at 0.375, and zero at 0, 0.25, 0.5,
    // 0.75 and 1.
    return 4.0 * std::sin(progress * M_PI * 4.0);
}

namespace {

QList<QWidget*> livingViews(const QList<QPointer<QWidget>>& views)
{
    // Views destroyed since they were listed are left out, so callers get no null entries.
    QList<QWidget*> living;
    for (const auto& view : views)
        if (view)
            living << view;
    return living;
}

QList<QPointer<QWidget>> watched(const QList<QWidget*>& views)
{
    return QList<QPointer<QWidget>>(views.cbegin(), views.cend());
}

} // namespace

QList<QWidget*> LWShakeAnimation::targets() const
{
    return livingViews(m_targets);
}

void LWShakeAnimation::setTargets(const QList<QWidget*>& targets)
{
    // A running shake keeps the views it noted at its start; a new list counts from the next
    // start.
    m_targets = watched(targets);
}

QList<QWidget*> LWShakeAnimation::excludeViews() const
{
    return livingViews(m_excludeViews);
}

void LWShakeAnimation::setExcludeViews(const QList<QWidget*>& views)
{
    m_excludeViews = watched(views);
}

QList<QWidget*> LWShakeAnimation::movingViews() const
{
    const QList<QWidget*> excluded = excludeViews();
    QList<QWidget*> moving;
    for (QWidget* view : targets())
        if (!excluded.contains(view))
            moving << view;
    return moving;
}

void LWShakeAnimation::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    // Positions are noted only when starting from stopped. On resuming from a pause the views may
    // be off their places, and noting them then would make the shift permanent.
    if (newState == Running && oldState == Stopped) {
        m_homes.clear();
        for (QWidget* view : movingViews())
            m_homes.append({ view, view->pos() });
    } else if (newState == Stopped) {
        // A stop in mid-swing can leave a view up to 4 pixels aside, so each one is moved back
        // exactly, whatever the progress.
        for (const auto& [view, home] : m_homes)
            if (view)
                view->move(home);
        m_homes.clear();
    }
    QVariantAnimation::updateState(newState, oldState);
}

void LWShakeAnimation::updateCurrentValue(const QVariant& value)
{
    // The plain progress, as for the platform's animation steps.
    const double progress = duration() > 0 ? double(currentTime()) / duration() : value.toDouble();
    // Example: progress 0.0625 gives 2.83, rounded to 3 pixels. The offset is added to the noted
    // position, not the current one, so rounding does not build up.
    const int offset = int(std::lround(angleAtProgress(progress)));
    for (const auto& [view, home] : m_homes)
        if (view)
            view->move(home + QPoint(offset, 0));
}

LWSwipeTracker::Swipe LWSwipeTracker::feed(Qt::ScrollPhase phase, const QPointF& delta)
{
    const auto decide = [](const QPointF& amount) {
        // The horizontal part must reach the threshold and be strictly larger than the vertical
        // one: (−45, 10) is Left, (45, 45) is None.
        if (std::abs(amount.x()) < kThreshold || std::abs(amount.x()) <= std::abs(amount.y()))
            return Swipe::None;
        return amount.x() < 0 ? Swipe::Left : Swipe::Right;
    };
    switch (phase) {
    case Qt::NoScrollPhase:
        // A wheel without gesture phases: each event on its own.
        return decide(delta);
    case Qt::ScrollBegin:
        // Clears what an earlier gesture left, then goes on below, so the first event's own delta
        // is counted too.
        m_accumulated = {};
        m_done = false;
        break;
    case Qt::ScrollEnd:
        m_accumulated = {};
        m_done = false;
        return Swipe::None;
    default:
        break;
    }
    // Once a swipe has been given, further events give nothing until a begin or end phase clears
    // the flag.
    if (m_done)
        return Swipe::None;
    // Example: three updates of −15 add up to −15, −30 and −45; the third one passes the threshold
    // and returns Left.
    m_accumulated += delta;
    const Swipe swipe = decide(m_accumulated);
    m_done = swipe != Swipe::None;
    return swipe;
}

LWSwipeableView::LWSwipeableView(QWidget* parent)
    : QWidget(parent)
{
    // Wheel events reach the widget under the pointer first; the view sees those of its descendants
    // here before they do.
    qApp->installEventFilter(this);
}

bool LWSwipeableView::isTrackedAlready(const QWheelEvent* event, const QWidget* receiver) const
{
    // The same event travelling up from the widget that had it to one of that widget's parents.
    const auto* last = qobject_cast<const QWidget*>(m_lastReceiver.data());
    // The address alone is not enough, as a later event can be built at the same place; the
    // timestamp and the parent relation tell a travelling event from a new one. A destroyed last
    // receiver counts as not tracked.
    return event == m_lastTracked && event->timestamp() == m_lastTrackedTimestamp && last && receiver != last
        && receiver->isAncestorOf(last);
}

bool LWSwipeableView::trackWheel(QWheelEvent* event, QWidget* receiver)
{
    m_lastTracked = event;
    m_lastTrackedTimestamp = event->timestamp();
    m_lastReceiver = receiver;
    // Without pixel deltas the angle is used, given in eighths of a degree: a wheel notch of 120
    // becomes 15.
    QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 8.0 : QPointF(event->pixelDelta());
    // The system has already flipped these deltas; flipping them back keeps left and right
    // independent of its scroll direction setting.
    if (event->inverted())
        delta = -delta;
    switch (m_tracker.feed(event->phase(), delta)) {
    case LWSwipeTracker::Swipe::Left:
        emit didSwipeLeft();
        break;
    case LWSwipeTracker::Swipe::Right:
        emit didSwipeRight();
        break;
    case LWSwipeTracker::Swipe::None:
        break;
    }
    // Judged by this event alone, not by the sum, so horizontal events are held back before the
    // threshold is reached and after the swipe as well.
    return std::abs(delta.x()) > std::abs(delta.y());
}

void LWSwipeableView::wheelEvent(QWheelEvent* event)
{
    // An event that a child let through was already fed by the filter; feeding it again would
    // double its distance.
    if (!isTrackedAlready(event, this))
        trackWheel(event, this);
    event->accept();
}

bool LWSwipeableView::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the whole application's events. The view's own are left to wheelEvent, and
    // those of widgets outside it, or arriving while it is hidden, pass untouched.
    if (event->type() == QEvent::Wheel && watched != this && watched->isWidgetType()
        && isAncestorOf(static_cast<QWidget*>(watched)) && isVisible()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        auto* receiver = static_cast<QWidget*>(watched);
        // An event that travels up from one widget to its parent is tracked once.
        if (isTrackedAlready(wheel, receiver))
            return false;
        if (trackWheel(wheel, receiver)) {
            wheel->accept();
            return true; // a horizontal swipe: the page does not scroll with it
        }
    }
    return QWidget::eventFilter(watched, event);
}

LWMouseInOutAwareView::LWMouseInOutAwareView(QWidget* parent)
    : QWidget(parent)
{
}

void LWMouseInOutAwareView::enterEvent(QEnterEvent* event)
{
    emit mouseDidEnter();
    QWidget::enterEvent(event);
}

void LWMouseInOutAwareView::leaveEvent(QEvent* event)
{
    emit mouseDidExit();
    QWidget::leaveEvent(event);
}

QImage lwToImage(QWidget* view)
{
    // A null view gives a null image.
    return view ? view->grab().toImage() : QImage();
}

void pmScrollToLastSelectedRow(QAbstractItemView* view)
{
    if (!view || !view->selectionModel())
        return;
    // Only rows selected in all their columns are listed, and the last in that list need not be
    // the lowest on screen.
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        view->scrollTo(rows.last());
}
