// The first-launch slides: three slides offline, a fourth from the web server when it qualifies, the
// closing values and event for that page, the cover of the third slide, and the keys.
#include "BundleInfo.h"
#include "LWCanvasEmbeddedViewController.h"
#include "LWFirstLaunchSlidesViewController.h"
#include "LWMessagesTestSupport.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// Records the scripts and keeps their answers until the test gives them.
struct FakeScripts {
    QStringList scripts;
    QList<std::function<void(const QVariant&)>> pending;
    // The function keeps a pointer to this object, so the object must outlive the slides that use
    // it. As a fixture member it does, since the slides are local to each test.
    LWFirstLaunchSlidesViewController::ScriptRunner runner()
    {
        return [this](const QString& script, std::function<void(const QVariant&)> result) {
            scripts << script;
            pending << result;
        };
    }
    // Answers the oldest waiting script. One must be waiting, as takeFirst() may not be called on
    // an empty list. The callback leaves the list before it runs, so it can cause a new script
    // without disturbing the order.
    void answer(const QVariant& value) { pending.takeFirst()(value); }
};

// Each test gets a fresh fixture, so counts and scripts start empty. The folder is declared before
// the defaults because their file path is taken from it during construction.
class LWFirstLaunchSlidesTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    CompletionCounter delegate;
    FakeScripts scripts;

    // Everything is set before the view loads, so loading already sees the fake runner and does
    // not fetch the web slide. The tests report the end of that load themselves through
    // webSlideDidFinishLoad().
    std::unique_ptr<LWFirstLaunchSlidesViewController> makeSlides()
    {
        auto slides = std::make_unique<LWFirstLaunchSlidesViewController>(defaults);
        slides->setDelegate(&delegate);
        slides->setCanUserCloseWindow(true);
        slides->setLoadsWebSlide(false);
        slides->setScriptRunner(scripts.runner());
        slides->loadViewIfNeeded();
        return slides;
    }
};

} // namespace

TEST_F(LWFirstLaunchSlidesTest, OfflineThreeSlidesThenTheWelcomePage)
{
    auto slides = makeSlides();
    EXPECT_EQ(slides->numberOfTabViewItems(), 3);
    slides->nextAction();
    EXPECT_TRUE(slides->moveRight());
    EXPECT_EQ(slides->currentTabIndex(), 2);
    // A failed load asks the page nothing, so the count stays at three and the next step from
    // index 2 completes the slides.
    slides->webSlideDidFinishLoad(false);
    slides->nextAction();
    EXPECT_EQ(delegate.completions, 1);
    EXPECT_TRUE(scripts.scripts.isEmpty());
    // A step after the end must not report completion a second time.
    slides->nextAction();
    EXPECT_EQ(delegate.completions, 1);
}

TEST_F(LWFirstLaunchSlidesTest, AQualifyingWebPageBecomesTheFourthSlideAndHearsTheClosing)
{
    auto slides = makeSlides();
    slides->nextAction();
    slides->nextAction();
    // The page is ready while the user is on the third slide: the next step shows it.
    slides->webSlideDidFinishLoad(true);
    ASSERT_EQ(scripts.scripts, QStringList { QStringLiteral("document.getElementById('slide') != null;") });
    // A successful load is not enough: the slide is added only when the page answers that it has
    // the element.
    scripts.answer(true);
    EXPECT_EQ(slides->numberOfTabViewItems(), 4);
    EXPECT_TRUE(slides->submitWhenDone());
    slides->nextAction();
    EXPECT_EQ(slides->currentTabIndex(), 3);
    slides->nextAction();
    // Leaving the fourth slide sends the second script. It sets the two values before it
    // dispatches the event, because listeners read them while the event is being handled.
    ASSERT_EQ(scripts.scripts.size(), 2);
    EXPECT_EQ(scripts.scripts[1],
        QStringLiteral("window.appBundleId = \"com.lernwick.tests\"; window.appBundleVersion = \"%1\"; "
                       "(function(){var e = document.createEvent('Event');e.initEvent('FirstLaunchWindowWillClose');"
                       "document.dispatchEvent(e);})();")
            .arg(BundleInfo::string(QStringLiteral("CFBundleVersion")).value_or(QString())));
    // The page completes once the closing script has run.
    EXPECT_EQ(delegate.completions, 0);
    // What the closing script returns does not matter; an invalid value completes the page as
    // well.
    scripts.answer(QVariant());
    EXPECT_EQ(delegate.completions, 1);
}

TEST_F(LWFirstLaunchSlidesTest, AnAnswerAfterTheSlidesEndedChangesNothing)
{
    // The second case matters because QVariant would convert the text "true" to true: the answer
    // has to be a real Boolean. In the third the answer is right but comes after the slides have
    // ended.
    const struct {
        const char* name;
        QVariant answer;
        bool earlyEnd;
        qint64 slides;
    } cases[] = {
        { "a page without the element", false, false, 3 },
        { "an answer that is not a Boolean", QStringLiteral("true"), false, 3 },
        { "a late answer", true, true, 3 },
    };
    for (const auto& c : cases) {
        // The fixture is shared by all rounds of the loop, so scripts and count are cleared by
        // hand; the early end in one round would otherwise be counted in the next.
        scripts = {};
        delegate.completions = 0;
        auto slides = makeSlides();
        slides->webSlideDidFinishLoad(true);
        // With three slides, two steps reach index 2 and the third completes, while the question
        // to the page is still open.
        if (c.earlyEnd)
            for (int i = 0; i < 3; ++i)
                slides->nextAction();
        scripts.answer(c.answer);
        EXPECT_EQ(slides->numberOfTabViewItems(), c.slides) << c.name;
        EXPECT_FALSE(slides->submitWhenDone()) << c.name;
    }
}

TEST_F(LWFirstLaunchSlidesTest, CoverKeysAndAddress)
{
    auto slides = makeSlides();
    QWidget* cover = slides->coverCardView();
    const int container = cover->parentWidget()->height();
    EXPECT_EQ(cover->y(), container); // out of sight below the card
    slides->nextAction();
    slides->nextAction();
    // The cover stands one pixel clear of the container's lower edge: with heights of 300 and 100,
    // for instance, the target is 199 and the cover fills rows 199 to 298. The target is checked,
    // so the result does not depend on where the cover is at this moment.
    EXPECT_EQ(slides->coverTargetY(), container - cover->height() - 1);
    slides->revealCard();
    EXPECT_EQ(slides->coverTargetY(), container);
    slides->hideCard();
    EXPECT_EQ(slides->coverTargetY(), container - cover->height() - 1);

    // Return goes on; Escape skips the rest.
    slides->show();
    auto again = makeSlides();
    again->show();
    QApplication::setActiveWindow(again.get());
    QTest::keyClick(again.get(), Qt::Key_Return);
    EXPECT_EQ(again->currentTabIndex(), 1);
    QTest::keyClick(again.get(), Qt::Key_Escape);
    EXPECT_TRUE(again->isCompleted());

    // The slash at the end of the base address is not doubled, and the language goes into the
    // query.
    EXPECT_EQ(LWFirstLaunchSlidesViewController::webSlideURL(
                  QStringLiteral("https://www.lernwick.com/"), QStringLiteral("de")),
        QUrl(QStringLiteral("https://www.lernwick.com/dp2/?al=de")));
    // Only an https base gives an address; plain http and local files give none.
    EXPECT_FALSE(LWFirstLaunchSlidesViewController::webSlideURL(
        QStringLiteral("http://www.lernwick.com"), QStringLiteral("en")));
    EXPECT_FALSE(LWFirstLaunchSlidesViewController::webSlideURL(QStringLiteral("file:///tmp"), QStringLiteral("en")));
    EXPECT_EQ(LWFirstLaunchSlidesViewController::currentAppLanguageCode(), QStringLiteral("en"));
}

// No fake runner is set here, so the question and the closing script run in a real renderer and
// their answers arrive through the event loop. That is why each stage is waited for.
TEST_F(LWFirstLaunchSlidesTest, TheClosingEventReachesARealPage)
{
    // A page standing in for the server's slide, loaded into the slides' own web view.
    auto slides = std::make_unique<LWFirstLaunchSlidesViewController>(defaults);
    slides->setDelegate(&delegate);
    slides->setLoadsWebSlide(false);
    slides->loadViewIfNeeded();
    QWebEngineView* view = slides->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    // A plain page takes the test's HTML; the slide's own page follows only https loads it started.
    view->setPage(new QWebEnginePage(view));
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, slides.get(), [&](bool ok) {
        loaded = true;
        slides->webSlideDidFinishLoad(ok);
    });
    // The listener reads values that the closing script put on window. Script worlds do not share
    // such values, so the title comes out right only if that script runs in the page's own world.
    view->setHtml(QStringLiteral("<html><body><div id='slide'>Hello</div><script>"
                                 "document.addEventListener('FirstLaunchWindowWillClose', function() {"
                                 "document.title = window.appBundleId + ' ' + window.appBundleVersion; });"
                                 "</script></body></html>"),
        QUrl(QStringLiteral("https://www.lernwick.com/dp2/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return slides->numberOfTabViewItems() == 4; }, 30000));
    // Three steps reach index 3, the web slide, and the fourth leaves it.
    for (int i = 0; i < 4; ++i)
        slides->nextAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.completions == 1; }, 30000));
    // The title reaches the view separately from the script's result, so it may still be missing
    // when completion is reported.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->title().startsWith(QLatin1String("com.lernwick.tests ")); }, 30000));
}

TEST_F(LWFirstLaunchSlidesTest, NextDoesNotStayDeadWhenTheWebSlideNeverAnswers)
{
    enum class End { RendererDied, Timeout };
    for (End end : { End::RendererDied, End::Timeout }) {
        scripts = {};
        delegate.completions = 0;
        auto slides = makeSlides();
        // Each round leaves just one way out: 50 ms lets the timeout end the wait, while an hour
        // keeps it from doing so when the renderer's end is being tested.
        slides->setSubmitTimeout(end == End::Timeout ? std::chrono::milliseconds(50) : std::chrono::hours(1));
        slides->webSlideDidFinishLoad(true);
        scripts.answer(true);
        for (int i = 0; i < 4; ++i)
            slides->nextAction();
        ASSERT_EQ(scripts.scripts.size(), 2) << "the closing script was sent";
        // The slides are waiting for the closing script here, which the fake keeps unanswered.
        EXPECT_EQ(delegate.completions, 0);
        if (end == End::RendererDied) {
            QWebEngineView* view = slides->findChild<QWebEngineView*>();
            ASSERT_NE(view, nullptr);
            // The signal is emitted by hand, so no renderer has to crash.
            emit view->page()->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.completions == 1; }, 5000));
        EXPECT_TRUE(slides->isCompleted());
        // A late answer completes nothing twice.
        scripts.answer(QVariant());
        EXPECT_EQ(delegate.completions, 1);
    }
}
