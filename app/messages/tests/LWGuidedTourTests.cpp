// The guided tour: the dot's progress functions and drawing geometry, and the script's phases with a
// fake runner.
#include "LWAddDeckDotScript.h"
#include "LWBlueDotAnimations.h"
#include "LWBlueDotOverlay.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>
#include <gtest/gtest.h>

using namespace LWBlueDot;

TEST(LWBlueDot, ProgressFunctionsAndDrawing)
{
    // The up and down movement dips to the ground once in each half of the run: 1 at the start, 0
    // at a quarter, 1 again at the middle. The move column is the plain share of the way, so a
    // quarter of (100, 200) is (25, 50).
    const struct {
        double p;
        double upDown;
        QPointF move;
    } table[] = {
        { 0, 1, QPointF(0, 0) },
        { 0.25, 0, QPointF(25, 50) },
        { 0.5, 1, QPointF(50, 100) },
        { 1, 1, QPointF(100, 200) },
    };
    for (const auto& row : table) {
        EXPECT_NEAR(upDownElevation(row.p), row.upDown, 1e-9) << row.p;
        EXPECT_EQ(elevateElevation(row.p), row.p);
        // distraction 0: a straight line
        EXPECT_EQ(movePosition(QPointF(0, 0), QPointF(100, 200), 0, row.p), row.move) << row.p;
    }
    // Hops of twice the distraction on the way: at p = 0.25 the hop is at its top.
    EXPECT_EQ(movePosition(QPointF(0, 0), QPointF(100, 0), 10, 0.25), QPointF(25, 20));
    // Halfway along, the first hop has ended and the dot is back on the line.
    EXPECT_EQ(movePosition(QPointF(0, 0), QPointF(100, 0), 10, 0.5), QPointF(50, 0));
    EXPECT_NEAR(wigglePosition(QPointF(10, 10), 0.125).x(), 13, 1e-9);
    EXPECT_NEAR(circlePosition(QPointF(100, 50), QSizeF(70, 25), QSizeF(30, 60), 0).x(), 100, 1e-9);
    // Half of the radius 50 is 25, shared by opposite sides: the frame moves out by 12.5 on each
    // side and grows from 30 × 60 to 55 × 85.
    EXPECT_EQ(explodingFrame(QRectF(0, 0, 30, 60), 50, 0.5), QRectF(-12.5, -12.5, 55, 85));

    // The dot is as wide as the frame, 30. With y upwards, elevation 1 puts it in the upper square
    // and elevation 0 in the lower one.
    EXPECT_EQ(dotRect(QSizeF(30, 60), 1), QRectF(0, 30, 30, 30));
    EXPECT_EQ(dotRect(QSizeF(30, 60), 0), QRectF(0, 0, 30, 30));
    // Elevation 1 in 30 × 60: an 18 × 9 shadow before the one-point inset.
    const QRectF shadow = shadowRect(QSizeF(30, 60), 1);
    EXPECT_EQ(shadow.size(), QSizeF(16, 7));
    EXPECT_EQ(endPointOverView(std::nullopt, {}, 30), QPointF(35, 54));
    // Across, the dot is centred on the target: (80 - 30) / 2 = 25 from its left edge. Upwards it
    // stands 4 above the middle, which is 20 up. The 50 in both is the margin by which the dot's
    // window is larger, giving (175, 274).
    EXPECT_EQ(endPointOverView(QRectF(100, 200, 80, 40), QPointF(0, 0), 30), QPointF(100 + 25 + 50, 200 + 20 + 4 + 50));
    EXPECT_EQ(endPointOverDeckTitle(QRectF(10, 20, 100, 30)), QPointF(110, 20 + 50 - 15));
}

namespace {
// Runs no animation: it notes what was asked for and keeps the last token, with which the test
// reports the end of each animation itself.
struct FakeRunner : LWBlueDotRunner {
    QList<Kind> started;
    int lastToken = 0;
    bool closed = false;
    void start(const Entry& entry, int token) override
    {
        started << entry.kind;
        lastToken = token;
    }
    void stop() override { }
    // Only noted, so the test can still read the runner after the script has closed it.
    void close() override { closed = true; }
};
} // namespace

TEST(LWAddDeckDotScript, PhasesLoopAndEnd)
{
    FakeRunner* runner = nullptr;
    int made = 0;
    LWAddDeckDotScript script([&](const QPointF&) {
        ++made;
        runner = new FakeRunner;
        return runner;
    });
    script.startScript(QPointF(10, 10), QRectF(100, 100, 200, 40), QPointF(0, 0));
    script.startScript(QPointF(10, 10), std::nullopt, QPointF()); // running: ignored
    EXPECT_EQ(made, 1);
    // The factory hands out a bare pointer and the fake does not delete itself, so the test takes
    // ownership.
    std::unique_ptr<FakeRunner> owned(runner);
    // startScript() started the first entry and each of the ten ends starts another, eleven in
    // all: Elevate and Move once, then the group of UpDown and three Wiggles twice, then the
    // UpDown that opens the third round.
    for (int i = 0; i < 10; ++i)
        script.animationDidEnd(runner->lastToken);
    EXPECT_EQ(runner->started,
        (QList<Kind> { Kind::Elevate, Kind::Move, Kind::UpDown, Kind::Wiggle, Kind::Wiggle, Kind::Wiggle, Kind::UpDown,
            Kind::Wiggle, Kind::Wiggle, Kind::Wiggle, Kind::UpDown }));

    // A stale animation of an earlier list does not advance the new one; the phases switch on notice.
    emit LWAddDeckDotNotifier::sharedNotifier().scriptDidOpenDeckTOCView(QRectF(0, 0, 100, 20));
    EXPECT_EQ(script.phase(), 3);
    script.startPhase2();
    EXPECT_EQ(script.phase(), 2);
    emit LWAddDeckDotNotifier::sharedNotifier().scriptDidOpenDeckTOCView(QRectF(0, 0, 100, 20));
    // Cleared after the notice, so the list holds just what the next five ends start, up to the
    // burst.
    runner->started.clear();
    for (int i = 0; i < 5; ++i)
        script.animationDidEnd(runner->lastToken);
    EXPECT_EQ(runner->started, (QList<Kind> { Kind::UpDown, Kind::Move, Kind::Circle, Kind::Circle, Kind::Exploding }));
    // The end of the burst is the end of the script, which then closes its runner.
    script.animationDidEnd(runner->lastToken);
    EXPECT_FALSE(script.isRunning());
    EXPECT_TRUE(runner->closed);
    // Neither a notice nor a delayed call that arrives after the end may start the script again.
    emit LWAddDeckDotNotifier::sharedNotifier().scriptDidOpenDeckTOCView(std::nullopt);
    script.startPhase2(); // what the library notice would run 0.2 s later
    EXPECT_FALSE(script.isRunning());
    EXPECT_EQ(script.phase(), 0);
}

TEST(LWAddDeckDotScript, TheDotRunsInAnOverlayOfItsWindow)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    // The overlay needs the script, but the factory is an argument of the script's own
    // constructor. The pointer closes that circle; it must be set before startScript(), which
    // calls the factory.
    LWAddDeckDotScript* scriptPointer = nullptr;
    LWAddDeckDotScript script(
        [&](const QPointF& start) -> LWBlueDotRunner* { return new LWBlueDotOverlay(&window, *scriptPointer, start); });
    scriptPointer = &script;
    script.startScript(QPointF(20, 20), QRectF(100, 100, 100, 40), QPointF(0, 0));
    auto* overlay = window.findChild<LWBlueDotOverlay*>();
    ASSERT_NE(overlay, nullptr);
    // The overlay covers the whole window, so mouse events have to pass through to the widgets
    // below it.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.currentIndex() >= 1; }, 5000)); // elevated, now moving
    // The move keeps the height that the first animation reached.
    EXPECT_DOUBLE_EQ(overlay->elevation(), 1.0);
    // The overlay follows its window's size, so the dot's area stays complete after a resize.
    window.resize(500, 350);
    EXPECT_EQ(overlay->size(), QSize(500, 350));
}

TEST(LWAddDeckDotScript, TheBurstPlopsOnceAfterASilentPlayThatReadiedTheSound)
{
    QWidget window;
    window.resize(400, 300);
    // This script is never started; it is there only because the overlay's constructor takes one.
    LWAddDeckDotScript script([](const QPointF&) -> LWBlueDotRunner* { return nullptr; });
    LWBlueDotOverlay overlay(&window, script, QPointF(100, 100));
    Sound* plop = overlay.plopSound();
    ASSERT_NE(plop, nullptr);
    EXPECT_EQ(plop->volume(), 0.0) << "made ready silently";
    // The spy is attached after the silent play was requested and found, so the counts below are
    // meant for the bursts alone.
    QSignalSpy played(plop, &Sound::played);

    LWBlueDot::Entry burst;
    burst.kind = LWBlueDot::Kind::Exploding;
    burst.duration = 0.05;
    burst.explosionRadius = 50;
    // The second run shows that the sound can be played again. The spy is not cleared, so its
    // count equals the run number.
    for (int run = 1; run <= 2; ++run) {
        overlay.start(burst, run);
        // A finished animation deletes itself, so an empty list means that the burst is over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.findChildren<QVariantAnimation*>().isEmpty(); }, 5000));
        EXPECT_EQ(played.size(), run) << "one plop per burst";
        EXPECT_EQ(played.last().at(0).toDouble(), 1.0);
    }
}

TEST(LWBlueDotOverlay, TheDotIsItsImageOverASoftGroundShadowAtEveryScale)
{
    QWidget window;
    // The height enters the frame's place given below: grown by 50 on each side, the dot window is
    // 400 high. The frame's top is 100 + 60 = 160 up, so 240 down, and without the margin 190.
    window.resize(400, 300);
    LWAddDeckDotScript script([](const QPointF&) -> LWBlueDotRunner* { return nullptr; });
    // The dot view at (100, 100) in the y-up coordinates of the dot window (the window grown by 50):
    // in the overlay its 30 × 60 frame stands at (50, 190).
    LWBlueDotOverlay overlay(&window, script, QPointF(100, 100));
    ASSERT_TRUE(overlay.dotImage().has_value()) << "the image BlueDot is there";
    LWBlueDot::Entry lift;
    lift.kind = LWBlueDot::Kind::Elevate;
    lift.duration = 0.05;
    overlay.start(lift, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.findChildren<QVariantAnimation*>().isEmpty(); }, 5000));
    ASSERT_EQ(overlay.elevation(), 1.0);

    // At the top the dot fills the frame's upper square; the shadow (7 to 23 across, 6 to 13 up from
    // the frame's bottom) lies on the ground, its edge blurred.
    const QPoint dotMiddle(65, 205);
    const QPoint shadowMiddle(65, 240);
    const QPoint justBelowShadow(65, 246);
    const QPoint farBelowShadow(65, 256);
    for (const qreal scale : { 1.0, 2.0 }) {
        // The image is sized in device pixels while render() paints in logical ones. pixelColor()
        // counts device pixels, so each point is multiplied by the scale: at 2 the dot's middle is
        // read at (130, 410).
        QImage image(overlay.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        overlay.render(&image);
        const QColor dot = image.pixelColor(dotMiddle * scale);
        EXPECT_EQ(dot.alpha(), 255) << scale;
        EXPECT_GT(dot.blue(), dot.red() + 60) << scale;
        const QColor shadow = image.pixelColor(shadowMiddle * scale);
        EXPECT_GT(shadow.alpha(), 102) << scale << ": the fill over its own blurred shadow";
        EXPECT_NEAR(shadow.red(), shadow.blue(), 2) << scale << ": grey";
        const int edge = image.pixelColor(justBelowShadow * scale).alpha();
        EXPECT_GT(edge, 0) << scale << ": the blur reaches past the ellipse";
        EXPECT_LT(edge, shadow.alpha()) << scale;
        EXPECT_EQ(image.pixelColor(farBelowShadow * scale).alpha(), 0) << scale;
    }
}
