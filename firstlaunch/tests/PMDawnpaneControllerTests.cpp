// The first-launch dialog: presented once per user, stepping through the slides, the web slide that
// qualifies only before the last slide (also when its answer comes late), zero slides, and the closing
// event reaching a real page.
#include "BundleInfo.h"
#include "PMDPBackgroundBox.h"
#include "PMDawnpaneController.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// Builds labels named slide1, slide2 and so on, each 560 by 360. A null takes the place at
// missingAt while the numbering runs on: makeSlides(3, 1) gives slide1, null, slide3.
QList<QWidget*> makeSlides(int count, int missingAt = -1)
{
    QList<QWidget*> slides;
    for (int i = 0; i < count; ++i) {
        if (i == missingAt) {
            slides << nullptr;
            continue;
        }
        auto* slide = new QLabel(QStringLiteral("Slide %1").arg(i + 1));
        slide->setObjectName(QStringLiteral("slide%1").arg(i + 1));
        slide->resize(560, 360);
        slides << slide;
    }
    return slides;
}

// Takes the page's place: it records each script and holds back the answer callback, so a test
// chooses both the answer and its moment. The runner keeps a pointer to this object, so no script
// may run through it once the object is gone.
struct FakeScripts {
    QStringList scripts;
    QList<std::function<void(const QVariant&)>> pending;
    PMDawnpaneController::ScriptRunner runner()
    {
        return [this](const QString& script, std::function<void(const QVariant&)> result) {
            scripts << script;
            pending << result;
        };
    }
};

} // namespace

TEST(PMDawnpaneController, PresentedOncePerUserUntilReset)
{
    QTemporaryDir folder;
    // The defaults live in a temporary folder, so the flag starts unset on each run and the user's
    // own settings stay untouched.
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    PMDawnpaneController* first = PMDawnpaneController::presentWindowIfNeeded(makeSlides(2), QString(), defaults);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(defaults.boolForKey(PMDawnpaneController::kDidPresentDawnpaneKey));
    // The flag alone decides: the call answers null although the first dialog is still open.
    EXPECT_EQ(PMDawnpaneController::presentWindowIfNeeded(makeSlides(2), QString(), defaults), nullptr);
    PMDawnpaneController::debugReset(defaults);
    PMDawnpaneController* again = PMDawnpaneController::presentWindowIfNeeded(makeSlides(2), QString(), defaults);
    ASSERT_NE(again, nullptr);
    again->close();
    delete again;
    // No event loop runs in this test, so a deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the first one, replaced
}

TEST(PMDawnpaneController, StepsThroughTheSlidesAndTheQualifyingWebSlide)
{
    PMDawnpaneController dialog(makeSlides(3));
    FakeScripts scripts;
    dialog.setScriptRunner(scripts.runner());
    dialog.show();
    EXPECT_EQ(dialog.numSlides(), 3);
    // Back on the first slide must leave the index at 0, not take it to -1.
    dialog.backButtonAction();
    EXPECT_EQ(dialog.currentSlideIndex(), 0);
    EXPECT_FALSE(dialog.backButton()->isVisible());

    dialog.webViewDidFinishLoad(true);
    ASSERT_EQ(scripts.scripts, QStringList { QStringLiteral("document.getElementById('slide') != null;") });
    // The answer arrives at index 0, before the last slide, so the count goes from 3 to 4.
    // takeFirst leaves only unanswered scripts in pending.
    scripts.pending.takeFirst()(true);
    EXPECT_EQ(dialog.numSlides(), 4);
    EXPECT_TRUE(dialog.submitWhenDone());
    dialog.webViewDidFinishLoad(true); // counted once
    EXPECT_EQ(dialog.numSlides(), 4);

    dialog.nextButtonAction();
    dialog.nextButtonAction();
    EXPECT_TRUE(dialog.backButton()->isVisible());
    // Two steps lead to index 2, the last supplied slide; the button still says Next because the
    // web slide follows at index 3.
    EXPECT_EQ(dialog.nextButton()->text(), QStringLiteral("Next"));
    dialog.nextButtonAction();
    EXPECT_EQ(dialog.currentSlideIndex(), 3);
    // The strip moves left by one slide width per step, so index 3 means -1680.
    EXPECT_EQ(dialog.slideshowTargetX(), -3 * 560);
    EXPECT_EQ(dialog.nextButton()->text(), QStringLiteral("Done"));
    dialog.nextButtonAction();
    EXPECT_FALSE(dialog.isVisible());
    // Two scripts in all: the question from the first load and the closing message. The second
    // load asked nothing, as the slide was already counted.
    ASSERT_EQ(scripts.scripts.size(), 2);
    EXPECT_TRUE(scripts.scripts[1].startsWith(
        QStringLiteral("window.appBundleId = \"%1\"; window.appBundleVersion = \"").arg(BundleInfo::identifier())));
    // Only the start and the end of the script are compared, which leaves the version's value
    // open.
    EXPECT_TRUE(scripts.scripts[1].endsWith(
        QStringLiteral("e.initEvent('FirstLaunchWindowWillClose');document.dispatchEvent(e);})();")));
}

TEST(PMDawnpaneController, LateAnswersMissingSlidesAndNoSlidesAtAll)
{
    // The page answers only once the user is on the last slide: it is not added, and closing tells
    // the page nothing.
    PMDawnpaneController late(makeSlides(3));
    FakeScripts scripts;
    late.setScriptRunner(scripts.runner());
    late.show();
    late.webViewDidFinishLoad(true);
    late.nextButtonAction();
    late.nextButtonAction();
    // Asked at index 0 but answered at index 2, the last of three slides: even a true answer must
    // leave the count at 3.
    scripts.pending.takeFirst()(true);
    EXPECT_EQ(late.numSlides(), 3);
    late.webViewDidFinishLoad(true); // loaded while on the last slide: not even asked
    EXPECT_EQ(scripts.scripts.size(), 1);
    late.nextButtonAction();
    EXPECT_FALSE(late.isVisible());
    EXPECT_EQ(scripts.scripts.size(), 1);

    // A slide that is missing leaves no gap.
    PMDawnpaneController gap(makeSlides(3, 1));
    EXPECT_EQ(gap.numSlides(), 2);
    // The null at index 1 takes no width, so slide3 stands second, at 1 * 560; a gap would put it
    // at 1120.
    EXPECT_EQ(gap.findChild<QLabel*>(QStringLiteral("slide3"))->x(), 560);

    // Without slides Next closes the window.
    PMDawnpaneController none(QList<QWidget*> {});
    none.show();
    none.nextButtonAction();
    EXPECT_FALSE(none.isVisible());
    EXPECT_EQ(none.currentSlideIndex(), 0);

    // Escape closes the dialog at any slide.
    PMDawnpaneController escaped(makeSlides(2));
    escaped.show();
    // Escape takes QDialog's own route, through reject() to the overridden done().
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());

    PMDawnpaneController address(makeSlides(1));
    address.setLastSlideURL(QStringLiteral("https://www.lernwick.com/dp/"));
    // The expected "al=en" holds only while currentAppLanguageCode() answers "en" in the test's
    // environment.
    EXPECT_EQ(address.lastSlideURL(), QStringLiteral("https://www.lernwick.com/dp/?al=en"));
}

TEST(PMDawnpaneController, TheClosingEventReachesARealPage)
{
    PMDawnpaneController dialog(makeSlides(2));
    QWebEngineView* view = dialog.webView();
    view->setPage(new QWebEnginePage(view)); // a plain page takes the test's HTML
    dialog.show();
    view->setHtml(QStringLiteral("<html><body><div id='slide'></div><script>"
                                 "document.addEventListener('FirstLaunchWindowWillClose', function() {"
                                 "document.title = 'closing ' + window.appBundleId; });</script></body></html>"),
        QUrl(QStringLiteral("https://www.lernwick.com/dp/")));
    // No script runner is set here, so the load, the question and its answer pass through the real
    // engine; the third slide appears only after a wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.numSlides() == 3; }, 30000));
    // Two steps reach the web slide at index 2, the third closes the window.
    for (int i = 0; i < 3; ++i)
        dialog.nextButtonAction();
    EXPECT_FALSE(dialog.isVisible());
    // The listener reads window.appBundleId, so the title matches only if the identifier was set
    // before the event was dispatched. The script runs asynchronously, so the page must outlive
    // the closing of the window.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->title() == QStringLiteral("closing ") + BundleInfo::identifier(); }, 30000));
}

TEST(PMDPBackgroundBox, TheSlidesStandOnTheSlideBackgroundAtEveryScale)
{
    for (const qreal scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        const QImage picture = PMDPBackgroundBox::slideBackground(scale);
        ASSERT_FALSE(picture.isNull());
        // The size in points stays the same while the pixels grow: at scale 2 the picture has 1120
        // by 720 pixels.
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(560, 360));
        EXPECT_EQ(picture.size(), QSize(560, 360) * scale) << "drawn for the pixels, not scaled up";

        // Behind the (transparent) slides of the dialog, the container shows the picture.
        PMDawnpaneController dialog(makeSlides(2));
        QWidget* container = dialog.slidesContainerView();
        ASSERT_NE(qobject_cast<PMDPBackgroundBox*>(container), nullptr);
        QImage shown(container->size() * scale, QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(scale);
        shown.fill(Qt::black);
        // Without DrawWindowBackground the black fill remains wherever nothing is painted, so a
        // missing picture shows up as black.
        container->render(&shown, {}, {}, QWidget::DrawChildren);
        EXPECT_LT(container->findChild<QLabel*>()->palette().color(QPalette::WindowText).lightness(), 60)
            << "slide text stays dark over the light picture, also in a dark theme";
        // The points keep clear of the label's short text, which QLabel sets at the left,
        // vertically centred. pixelColor counts device pixels, hence the scaling: (500, 200) is
        // read at (1000, 400) for scale 2.
        for (const QPoint point : { QPoint(550, 10), QPoint(10, 350), QPoint(500, 200) }) {
            const QPoint pixel = point * scale;
            EXPECT_EQ(shown.pixelColor(pixel), picture.pixelColor(pixel)) << point.x() << "," << point.y();
        }
    }

    // In a taller box the picture sits at the lower left and the top stays as it was.
    PMDPBackgroundBox box;
    // Larger than the 560 by 360 picture by 40 in both directions, which leaves a free strip above
    // it and one to its right.
    box.resize(600, 400);
    QImage shown(box.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::black);
    box.render(&shown, {}, {}, QWidget::DrawChildren);
    const QImage picture = PMDPBackgroundBox::slideBackground(1);
    EXPECT_EQ(shown.pixelColor(5, 20), QColor(Qt::black));
    // The picture starts 40 below the top, so y 45 in the box is y 5 in the picture.
    EXPECT_EQ(shown.pixelColor(5, 45), picture.pixelColor(5, 5));
    // x 590 lies beyond the picture's right edge at 560.
    EXPECT_EQ(shown.pixelColor(590, 200), QColor(Qt::black));
}
