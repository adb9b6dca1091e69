#pragma once
// MenuStateRefresher: keeps the enabled and checked states of a set of actions current.
//
// Qt fires a shortcut only while its action is enabled, so states cannot wait until a menu opens:
// the owner calls refresh() whenever its state changed (a view switch, a selection, a save), and the
// menus it watches refresh when they are about to show. Each refresh takes one snapshot of the
// owner's state and gives every action the state the validator computes from it; the validator is
// a pure function of the snapshot and the action (told apart by its objectName or data).
//
// Ownership: actions and menus are not owned; destroyed ones are forgotten. Main thread only.

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

struct MenuItemState {
    bool enabled = false;
    std::optional<bool> checked; // absent: the checked state is left as it is
};

template <typename Snapshot> class MenuStateRefresher {
public:
    using SnapshotFunction = std::function<Snapshot()>;
    using Validator = std::function<MenuItemState(const Snapshot& state, const QAction& action)>;

    MenuStateRefresher(SnapshotFunction snapshot, Validator validator)
        : m_snapshot(std::move(snapshot))
        , m_validator(std::move(validator))
    {
    }

    void addAction(QAction* action)
    {
        if (action && !m_actions.contains(action))
            m_actions.append(action);
    }
    void addActions(const QList<QAction*>& actions)
    {
        for (QAction* action : actions)
            addAction(action);
    }

    // Refreshes every action when `menu` is about to show.
    void watchMenu(QMenu* menu)
    {
        QObject::connect(menu, &QMenu::aboutToShow, &m_context, [this] { refresh(); });
    }

    void refresh()
    {
        m_actions.removeAll(nullptr);
        const Snapshot state = m_snapshot();
        for (const QPointer<QAction>& action : std::as_const(m_actions)) {
            const MenuItemState itemState = m_validator(state, *action);
            action->setEnabled(itemState.enabled);
            if (itemState.checked)
                action->setChecked(*itemState.checked);
        }
    }

private:
    SnapshotFunction m_snapshot;
    Validator m_validator;
    QList<QPointer<QAction>> m_actions;
    QObject m_context; // ends the menu connections with the refresher
};
