// The web welcome window with the application's page: the texts reach the page through its bridge
// and the page's start button reaches the delegate.
#include "LWWelcomeWindowPages.h"
#include "PMWelcomeWindow.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {
// Plays the application's part: says that it answers the start button and counts how often it is
// asked to start.
struct Delegate : PMWelcomeWindowDelegate {
    int starts = 0;
    bool answersStartButtonClicked() override { return true; }
    void startButtonClickedInWelcomeWindow(QWidget*) override { ++starts; }
};
} // namespace

TEST(LWWelcomeWindowPage, ThePageShowsTheTextsAndStartsThroughTheDelegate)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    // A static setting, so it is made before the window is shown.
    PMWelcomeWindow::setLoadSidebarContent(false);
    Delegate delegate;
    _PMWelcomeWindowController* window
        = PMWelcomeWindow::showWelcomeWindowIfNeeded(&delegate, false, defaults, LWWelcomeWindowPages());
    ASSERT_NE(window, nullptr);
    QWebEngineView* view = window->webView();
    // The page loads asynchronously; its title shows that it has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->title() == QStringLiteral("Welcome to LernwickTests"); }, 30000))
        << view->title().toStdString();
    QString subtitle;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The result comes back later through the event loop, so each poll asks again and
            // looks at what an earlier call delivered, until the text is no longer empty.
            view->page()->runJavaScript(QStringLiteral("document.getElementById('subtitle').textContent"),
                QWebEngineScript::ApplicationWorld, [&](const QVariant& v) { subtitle = v.toString(); });
            return !subtitle.isEmpty();
        },
        30000));
    EXPECT_EQ(subtitle, QStringLiteral("Flash cards for everything you want to learn"));
    // A script in this world has its own variables but shares the page's elements, so the click
    // runs the page's own handler.
    view->page()->runJavaScript(
        QStringLiteral("document.getElementById('start').click()"), QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.starts == 1; }, 30000));
    window->closeWelcomeWindow();
    PMWelcomeWindow::resetSharedController();
    // Carries out pending deletions now, while the delegate, the defaults and the folder still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
