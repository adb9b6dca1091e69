// The what's-new page: moving through the nine slides with the exact scene calls, the dots and the
// back button, completion after the last slide, what page script may call, and the page itself.
#include "LWCanvasEmbeddedViewController.h"
#include "LWDotsProgressView.h"
#include "LWMessagesTestSupport.h"
#include "LWPointyButton.h"
#include "LWWebPageBridge.h"
#include "LWWebSchemes.h"
#include "LWWhatsNewViewController.h"
#include "PMLogger.h"
#include "SystemLog.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

} // namespace

TEST(LWWhatsNewViewController, NavigationRunsTheSceneCallsAndMovesTheDots)
{
    CompletionCounter delegate;
    LWWhatsNewViewController page;
    page.setDelegate(&delegate);
    page.setLoadsPage(false);
    page.setNumberOfFollowUpDots(3);
    QStringList scripts;
    page.setScriptRunner([&](const QString& script) { scripts << script; });
    page.loadViewIfNeeded();
    EXPECT_EQ(page.dotProgressView()->numberOfDots(), 12);

    page.previousSlide(); // on the first slide: nothing
    EXPECT_TRUE(scripts.isEmpty());
    page.nextSlide();
    EXPECT_EQ(scripts.value(0),
        QStringLiteral("window.HYPE.documents['new-in-20-slides'].showSceneNamed('Slide2', "
                       "window.HYPE.documents['new-in-20-slides'].kSceneTransitionPushRightToLeft, 0.6)"));
    EXPECT_EQ(page.dotProgressView()->selectedDotIndex(), 1);
    EXPECT_EQ(page.previousSlideButtonOpacity(), 1.0);
    // The arrows do not move these slides: the canvas beeps.
    EXPECT_FALSE(page.moveLeft());
    EXPECT_FALSE(page.moveRight());
    EXPECT_EQ(scripts.size(), 1);
    page.previousSlide();
    EXPECT_EQ(scripts.value(1),
        QStringLiteral("window.HYPE.documents['new-in-20-slides'].showSceneNamed('Slide1', "
                       "window.HYPE.documents['new-in-20-slides'].kSceneTransitionPushLeftToRight, 0.6)"));
    EXPECT_EQ(page.previousSlideButtonOpacity(), 0.0);
    for (int i = 0; i < 8; ++i)
        page.nextSlide();
    EXPECT_EQ(page.currentSlideIndex(), 8);
    EXPECT_EQ(delegate.completions, 0);
    page.nextSlide();
    EXPECT_EQ(delegate.completions, 1);
    EXPECT_EQ(scripts.size(), 10);

    EXPECT_EQ(LWWebBridgeCallableMethodNames(LWWhatsNewBridge::staticMetaObject),
        (QStringList { QStringLiteral("log"), QStringLiteral("debug"), QStringLiteral("nextSlide"),
            QStringLiteral("previousSlide") }));
}

TEST(LWWhatsNewViewController, ThePageShowsItsSlidesAndLogsThroughTheBridge)
{
    QStringList logged;
    const SystemLogSink previous = setSystemLogSink([&](const QString& line) { logged << line; });
    const qint32 level = PMLogger::sharedInstance().maxLogLevel();
    PMLogger::sharedInstance().setMaxLogLevel(PMLogLevelDebug);
    CompletionCounter delegate;
    LWWhatsNewViewController page;
    page.setDelegate(&delegate);
    page.loadViewIfNeeded();
    page.resize(640, 480);
    page.show();
    QWebEngineView* view = page.webView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->title() == QStringLiteral("What's New"); }, 30000));
    // The page's own script logs through the bridge once it is up.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logged.filter(QStringLiteral("JS: what's new: 9 slides")).size() == 1; }, 30000))
        << logged.join(QLatin1Char('\n')).toStdString();

    page.nextSlide();
    QString current;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view->page()->runJavaScript(
                QStringLiteral("document.querySelector('.slide.current').getAttribute('data-scene')"),
                QWebEngineScript::ApplicationWorld, [&](const QVariant& v) { current = v.toString(); });
            return current == QStringLiteral("Slide2");
        },
        30000));
    // The page's own next button goes through the controller.
    view->page()->runJavaScript(
        QStringLiteral("document.getElementById('next').click()"), QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.currentSlideIndex() == 2; }, 30000));
    setSystemLogSink(previous);
    PMLogger::sharedInstance().setMaxLogLevel(level);
}

TEST(LWWhatsNewViewController, LeavingThePageClosesItsWebView)
{
    QWidget canvas;
    auto* page = new LWWhatsNewViewController(&canvas);
    page->setLoadsPage(false);
    page->loadViewIfNeeded();
    canvas.show();
    QPointer<QWebEngineView> view = page->webView();
    ASSERT_TRUE(view);
    // The canvas shows the next page.
    page->hide();
    EXPECT_EQ(page->webView(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 5000));
    // The buttons still count through the slides, with no page to script.
    page->nextSlide();
    EXPECT_EQ(page->currentSlideIndex(), 1);
}

TEST(LWWhatsNewViewController, AFailedLoadIsAWarningWithTheError)
{
    QStringList logged;
    const SystemLogSink previous = setSystemLogSink([&](const QString& line) { logged << line; });
    const qint32 level = PMLogger::sharedInstance().maxLogLevel();
    PMLogger::sharedInstance().setMaxLogLevel(PMLogLevelWarning);
    LWWhatsNewViewController page;
    page.setLoadsPage(false);
    page.loadViewIfNeeded();
    page.webView()->load(LWWebPageURL(QStringLiteral("whatsnew/no-such-page.html")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !logged.filter(QStringLiteral("Failed loading What's new page. Error: ")).isEmpty(); }, 30000));
    const QString line = logged.filter(QStringLiteral("Failed loading What's new page. Error: ")).first();
    // The line carries the engine's error, not a fixed text.
    EXPECT_FALSE(line.contains(QStringLiteral("the page could not be loaded"))) << line.toStdString();
    setSystemLogSink(previous);
    PMLogger::sharedInstance().setMaxLogLevel(level);
}

// Back is an arrow pointing left, at the left of the row under the slides, clear of the dots and of
// Next; a real click on it shows the slide before.
TEST(LWWhatsNewViewController, BackIsAnArrowAtTheLeftOfTheButtonRow)
{
    LWWhatsNewViewController page;
    page.setLoadsPage(false);
    QStringList scripts;
    page.setScriptRunner([&](const QString& script) { scripts << script; });
    page.loadViewIfNeeded();
    page.resize(700, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* back = qobject_cast<LWPointyButton*>(page.previousSlideButton());
    ASSERT_NE(back, nullptr);
    page.nextSlide();
    ASSERT_EQ(page.currentSlideIndex(), 1);
    QTest::qWait(400); // Back fades in

    QPushButton* next = nullptr;
    for (QPushButton* button : page.findChildren<QPushButton*>())
        if (button != back && button->isDefault())
            next = button;
    ASSERT_NE(next, nullptr);
    const auto inPage = [&](const QWidget* widget) { return QRect(widget->mapTo(&page, QPoint()), widget->size()); };
    const QRect backRect = inPage(back);
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(page.rect().contains(backRect));
    EXPECT_FALSE(backRect.intersects(inPage(next)));
    EXPECT_FALSE(backRect.intersects(inPage(page.dotProgressView())));
    EXPECT_LT(backRect.right(), inPage(next).left());
    EXPECT_GE(back->width(), back->sizeHint().width());
    // The point: at the left end only the middle row is drawn on, the corners show the page.
    const QImage image = page.grab().toImage();
    const auto at = [&](int x, int y) {
        return image.pixelColor((backRect.topLeft() + QPoint(x, y)) * image.devicePixelRatio());
    };
    const int point = qRound((back->height() - 2.5) / 2);
    const QColor behind = at(2, 1);
    EXPECT_NE(at(2, point), behind);
    EXPECT_EQ(at(2, back->height() - 2), behind);

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(page.currentSlideIndex(), 0);
    EXPECT_TRUE(scripts.last().contains(QStringLiteral("'Slide1'")));
}
