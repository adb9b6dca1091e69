/*
 * Checks that a refresher turns one snapshot of window state into the enabled and checked states
 * of menu actions. The snapshot callback reads a local state by reference and counts its calls,
 * and validate maps the state and an action to a result. Changes to the state reach the menu at
 * the next refresh() or aboutToShow.
 */
#include "MenuStateRefresher.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

struct WindowState {
    bool errorState = false;
    int view = 0;
};

// Like a window's rule: everything off in the error state; the view items checked by the view shown.
MenuItemState validate(const WindowState& state, const QAction& action)
{
    if (state.errorState)
        return { false, std::nullopt };
    // An action with data is a view item, checked when its number equals the view shown. With view
    // 1, Study (1) is checked and Editor (0) is not.
    if (action.data().isValid())
        return { true, action.data().toInt() == state.view };
    return { true, std::nullopt };
}

} // namespace

TEST(MenuStateRefresherTest, RecomputesFromOneSnapshotWhenToldAndBeforeAMenuShows)
{
    WindowState state;
    int snapshots = 0;
    // Held by pointer so that the test can destroy it while the menu lives on.
    auto refresher = std::make_unique<MenuStateRefresher<WindowState>>(
        [&] {
            ++snapshots;
            return state;
        },
        &validate);
    QMenu menu;
    QAction* editor = menu.addAction(QStringLiteral("Editor"));
    QAction* study = menu.addAction(QStringLiteral("Study"));
    QAction* print = menu.addAction(QStringLiteral("Print"));
    editor->setCheckable(true);
    editor->setData(0);
    study->setCheckable(true);
    study->setData(1);
    print->setCheckable(true);
    print->setChecked(true);
    refresher->addActions(menu.actions());
    refresher->watchMenu(&menu);

    refresher->refresh();
    EXPECT_EQ(snapshots, 1) << "one snapshot per refresh, not per action";
    EXPECT_TRUE(editor->isChecked());
    EXPECT_FALSE(study->isChecked());
    EXPECT_TRUE(print->isChecked()) << "no checked state given: left alone";

    state.view = 1;
    emit menu.aboutToShow();
    EXPECT_FALSE(editor->isChecked());
    EXPECT_TRUE(study->isChecked());

    state.errorState = true;
    refresher->refresh();
    for (QAction* action : menu.actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();

    delete study; // forgotten, not touched
    state.errorState = false;
    refresher->refresh();
    EXPECT_TRUE(editor->isEnabled());

    refresher.reset();
    emit menu.aboutToShow(); // the refresher is gone: nothing is called
    // Three refresh() calls and one aboutToShow make four; the signal sent after the reset added
    // none.
    EXPECT_EQ(snapshots, 4);
}
