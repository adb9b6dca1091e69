#pragma once
// Small helpers of menus, panels and views:
//
// LWSecretMenuItemDelegate: two items of a menu shown only while the Alt key (the Option key of
//   other desktops) is held: checked when the menu opens and on every press and release of a key
//   while it is open; the menu keeps its items' last state when it closes. Either item may be
//   missing. Pressing Alt does not close the menu it watches.
// lwMakeSmallMenuItem: an item in the menu font at 12 pixels.
// LWNonActivatingPanel: a tool window that shows its content and takes clicks but never takes the
//   keyboard focus, so the window below keeps it (as far as the window manager allows).
// LWShakeAnimation: rocks views: at progress p the angle is 4 × sin(4πp) degrees, for every target
//   not also listed in excludeViews. Widgets cannot turn, so each view sways sideways by the angle in
//   pixels and is back in place at the end.
// LWSwipeTracker: turns horizontal two-finger scrolling (wheel events with phases) into at most one
//   swipe per gesture: left when the horizontal amount passes −threshold first, right for +threshold;
//   a mostly vertical gesture gives nothing. LWSwipeableView emits didSwipeLeft/didSwipeRight, for
//   wheel events on itself and on every widget inside it (a web view inside takes the wheel first,
//   so the view watches its descendants' wheel events before they do: horizontal ones are swipes
//   and go no further, vertical ones scroll as usual). Qt's own swipe gesture is not grabbed: with
//   a web view inside, grabbing it corrupted the heap when the window changed its views (Qt 6.4).
// LWMouseInOutAwareView: emits mouseDidEnter and mouseDidExit.
// lwToImage: the view drawn into a picture of its size (at the screen's scale).
// pmScrollToLastSelectedRow: scrolls an item view to its last selected row; nothing without one.
//
// Main thread only.

#include <QAction>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class QAbstractItemView;
class QMenu;
class QWheelEvent;

class LWSecretMenuItemDelegate : public QObject {
    Q_OBJECT
public:
    explicit LWSecretMenuItemDelegate(QMenu* menu, QObject* parent = nullptr);

    QAction* secretMenuItem() const { return m_secretMenuItem; }
    void setSecretMenuItem(QAction* item) { m_secretMenuItem = item; }
    QAction* secretMenuItemTwo() const { return m_secretMenuItemTwo; }
    void setSecretMenuItemTwo(QAction* item) { m_secretMenuItemTwo = item; }

    // Shows or hides both items for these modifiers.
    void _updateMenu(Qt::KeyboardModifiers modifiers);
    bool isWatching() const { return m_watching; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_secretMenuItem;
    QPointer<QAction> m_secretMenuItemTwo;
    bool m_watching = false;
};

void lwMakeSmallMenuItem(QAction* item);

class LWNonActivatingPanel : public QWidget {
    Q_OBJECT
public:
    explicit LWNonActivatingPanel(QWidget* parent = nullptr);
};

class LWShakeAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    explicit LWShakeAnimation(QObject* parent = nullptr);
    static double angleAtProgress(double progress);

    QList<QWidget*> targets() const;
    void setTargets(const QList<QWidget*>& targets);
    QList<QWidget*> excludeViews() const;
    void setExcludeViews(const QList<QWidget*>& views);
    // The views that move: targets that are not excluded.
    QList<QWidget*> movingViews() const;

protected:
    void updateCurrentValue(const QVariant& value) override;
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    QList<QPointer<QWidget>> m_targets;
    QList<QPointer<QWidget>> m_excludeViews;
    QList<std::pair<QPointer<QWidget>, QPoint>> m_homes;
};

class LWSwipeTracker {
public:
    enum class Swipe { None, Left, Right };
    static constexpr double kThreshold = 40; // pixels of scrolling

    // Feeds one wheel event (phase, pixel delta); the swipe it completes, once per gesture.
    Swipe feed(Qt::ScrollPhase phase, const QPointF& delta);

private:
    QPointF m_accumulated;
    bool m_done = false;
};

class LWSwipeableView : public QWidget {
    Q_OBJECT
public:
    explicit LWSwipeableView(QWidget* parent = nullptr);

signals:
    void didSwipeLeft();
    void didSwipeRight();

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Feeds the tracker and emits the swipe; whether the event belongs to a horizontal gesture.
    bool trackWheel(QWheelEvent* event, QWidget* receiver);
    bool isTrackedAlready(const QWheelEvent* event, const QWidget* receiver) const;

    LWSwipeTracker m_tracker;
    // The wheel event that the filter has fed already (it may come back up to wheelEvent).
    const QWheelEvent* m_lastTracked = nullptr;
    quint64 m_lastTrackedTimestamp = 0;
    QPointer<QObject> m_lastReceiver;
};

class LWMouseInOutAwareView : public QWidget {
    Q_OBJECT
public:
    explicit LWMouseInOutAwareView(QWidget* parent = nullptr);

signals:
    void mouseDidEnter();
    void mouseDidExit();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

QImage lwToImage(QWidget* view);
void pmScrollToLastSelectedRow(QAbstractItemView* view);
