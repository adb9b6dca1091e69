// The arrow keys of a canvas as the user presses them: sent to whatever widget has the focus, as the
// window system delivers them, not called on the page.
#include "LWCanvasWindowController.h"
#include "LWFirstLaunchSlidesViewController.h"
#include "LWShellTestSupport.h"
#include "LWWhatsNewViewController.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Moves the raw pages into the list that the controller takes over, so a test keeps its own
// pointer only to read a page while the canvas lives and must not delete it. The timers have to
// outlive the canvas, which is why each test declares them first.
std::unique_ptr<LWCanvasWindowController> makeCanvas(std::vector<LWCanvasEmbeddedViewController*> pages,
    LWFakeTimers& timers)
{
    LWCanvasWindowController::Pages owned;
    for (LWCanvasEmbeddedViewController* page : pages)
        owned.emplace_back(page);
    return LWCanvasWindowController::initWithContentViewControllers(std::move(owned), timers.factory());
}

// Presses `key` on the widget that has the keyboard focus.
void pressOnFocus(Qt::Key key)
{
    // Looked up afresh on each press, so a key follows the focus if the last one moved it. A
    // failed assertion here leaves only this helper, and the calling test runs on.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
}

// A page with a text field, which moves its cursor with the arrows.
class TextFieldPage : public LWTestCanvasPage {
public:
    // The second argument makes the page answer the arrows itself, so a right arrow that got past
    // the field would show up in moveRightCount.
    TextFieldPage()
        : LWTestCanvasPage(false, true)
    {
        field = new QLineEdit(QStringLiteral("abc"), this);
        (new QVBoxLayout(this))->addWidget(field);
    }
    QLineEdit* field;
};

} // namespace

TEST(LWCanvasArrowKeys, TheRightArrowOnTheFocusedNextButtonGoesToTheNextSlide)
{
    // With the slides as the only page, finishing them has to close the canvas too: the presses go
    // from slide 0 to 1, from 1 to 2, and the third completes the page.
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    auto* slides = new LWFirstLaunchSlidesViewController(defaults);
    slides->setLoadsWebSlide(false);
    LWFakeTimers timers;
    auto canvas = makeCanvas({ slides }, timers);
    canvas->showWindow();
    QApplication::setActiveWindow(canvas->window());
    // The application has a focus widget only while one of its windows is active, so the wait
    // comes before any focus is set or read.
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas->window()));
    auto* next = slides->findChild<QPushButton*>();
    ASSERT_NE(next, nullptr);
    next->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QPushButton*>(QApplication::focusWidget()); }));

    // A push button has its own use for the arrow keys, moving the focus to a neighbour, so the
    // press must go to the button to show that the slides get the key first.
    pressOnFocus(Qt::Key_Right);
    EXPECT_EQ(slides->currentTabIndex(), 1);
    pressOnFocus(Qt::Key_Right);
    EXPECT_EQ(slides->currentTabIndex(), 2);
    pressOnFocus(Qt::Key_Right);
    EXPECT_TRUE(slides->isCompleted());
    EXPECT_TRUE(canvas->isClosed());
}

TEST(LWCanvasArrowKeys, TheWhatsNewSlidesDoNotMoveWithTheArrows)
{
    auto* whatsNew = new LWWhatsNewViewController;
    whatsNew->setLoadsPage(false);
    QStringList scripts;
    whatsNew->setScriptRunner([&](const QString& script) { scripts << script; });
    LWFakeTimers timers;
    auto canvas = makeCanvas({ whatsNew }, timers);
    canvas->showWindow();
    QApplication::setActiveWindow(canvas->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas->window()));
    // An odd number of moves: if the arrows worked, the index would run 1, 0, 1 and end off 0,
    // where Right and Left alone would cancel out.
    for (Qt::Key key : { Qt::Key_Right, Qt::Key_Left, Qt::Key_Right })
        pressOnFocus(key); // the canvas beeps
    EXPECT_EQ(whatsNew->currentSlideIndex(), 0);
    EXPECT_TRUE(scripts.isEmpty());
}

TEST(LWCanvasArrowKeys, ATextFieldKeepsItsArrows)
{
    auto* page = new TextFieldPage;
    LWFakeTimers timers;
    auto canvas = makeCanvas({ page }, timers);
    canvas->showWindow();
    QApplication::setActiveWindow(canvas->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas->window()));
    page->field->setFocus();
    // A cursor at the end of the text could not move right. From 0 in "abc" one press must give 1.
    page->field->setCursorPosition(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page->field; }));
    pressOnFocus(Qt::Key_Right);
    EXPECT_EQ(page->field->cursorPosition(), 1);
    EXPECT_EQ(page->moveRightCount, 0);
}
