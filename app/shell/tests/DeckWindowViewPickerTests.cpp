// The deck window's view picker: its tabs stand for the three switch commands. A click on a tab
// switches as the command does, and the tabs show which view is up and which commands are off.
#include "DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWDeckWindowMenuValidation.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWTabSegmentedControl.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QAction>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One deck window of the application's own, over the test deck.
class DeckWindowTest : public DeckFileTest {
protected:
    void SetUp() override
    {
        DeckFileTest::SetUp();
        writeDeckFile(path, testDeck());
        ui.openDocumentAtPath(path);
        const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
        ASSERT_EQ(windows.size(), 1);
        window = qobject_cast<LWFlashcardsDocumentWindow*>(windows.first()->window());
        ASSERT_NE(window, nullptr);
    }

    QTemporaryDir settings;
    UserDefaults defaults { settings.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
    LWApplicationUI ui { controller, defaults };
    LWFlashcardsDocumentWindow* window = nullptr;
};

} // namespace

TEST_F(DeckWindowTest, ViewPickerTabsSwitchViewsAndFollowTheCommands)
{
    LWTabSegmentedControl* tabs = window->viewPickerTabs();
    ASSERT_EQ(tabs->segmentCount(), 3);
    EXPECT_EQ(tabs->selectedSegment(), window->selectedSegment());
    EXPECT_EQ(tabs->accessibleName(), QStringLiteral("View"));

    // The ratings segment is a command like the others: its tab follows its state.
    QAction* ratings = window->actionForCommand(LWDeckWindowAction::kSwitchToRatings, 0);
    ASSERT_NE(ratings, nullptr);
    EXPECT_EQ(tabs->isSegmentEnabled(1), ratings->isEnabled());

    const QRect editorTab = LWTabSegmentedControl::rectForSegment(0, 3, tabs->size());
    window->setSelectedSegment(-1);
    EXPECT_EQ(tabs->selectedSegment(), -1) << "the tabs show the shell's selection";
    QTest::mouseClick(tabs, Qt::LeftButton, {}, editorTab.center());
    EXPECT_EQ(window->selectedSegment(), 0) << "a click switched to the editor";
    EXPECT_EQ(tabs->selectedSegment(), 0);
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
}

// The view that shows reaches the window's bottom edge: no bar or strip of divider lines lies below
// it. (The views of the capabilities check their own bottom rows on screen.)
TEST_F(DeckWindowTest, TheViewReachesTheBottomEdgeOfTheWindow)
{
    window->resize(1024, 720);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget* view = window->contentStack()->currentWidget();
    ASSERT_NE(view, nullptr);
    const QRect viewRect(view->mapTo(window, QPoint()), view->size());
    EXPECT_EQ(viewRect.bottom(), window->rect().bottom());
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || child == window->contentStack() || child->isWindow())
            continue;
        const QRect rect(child->mapTo(window, QPoint()), child->size());
        EXPECT_LT(rect.bottom(), viewRect.top()) << child->metaObject()->className();
    }
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
}
