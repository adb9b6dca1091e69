/*
 * Builds the three entry lists of the tour and steps a runner through them. startScript gets the
 * runner from the factory, subscribes to the shared notifier and runs the first list; the
 * notifier's signals then bring in the later lists through run. Each started entry carries a new
 * token, which the runner hands back to animationDidEnd so that the next entry can be chosen.
 * m_runner doubles as the running flag: run and animationDidEnd do nothing while it is null.
 */
#include "LWAddDeckDotScript.h"

#include <QTimer>

using namespace LWBlueDot;

LWAddDeckDotNotifier& LWAddDeckDotNotifier::sharedNotifier()
{
    static LWAddDeckDotNotifier notifier;
    return notifier;
}

namespace {
Entry entry(Kind kind, double duration, Curve curve = Curve::Linear)
{
    Entry e;
    e.kind = kind;
    e.duration = duration;
    e.curve = curve;
    return e;
}
Entry move(double duration, double distraction, const QPointF& end)
{
    Entry e = entry(Kind::Move, duration);
    e.distraction = distraction;
    e.endPoint = end;
    return e;
}
Entry loopTo(int index)
{
    Entry e = entry(Kind::Loop, 0);
    e.gotoIndex = index;
    return e;
}
} // namespace

QList<Entry> LWAddDeckDotScript::phase1(const QPointF& endPoint)
{
    const Entry wiggle = entry(Kind::Wiggle, 1.5);
    // The loop goes back to index 2, the bounce, so the dot neither rises nor travels again; one
    // round lasts 0.7 + 3 × 1.5 = 5.2 s.
    return { entry(Kind::Elevate, 0.6, Curve::EaseOut), move(3.0, 20, endPoint), entry(Kind::UpDown, 0.7), wiggle,
        wiggle, wiggle, loopTo(2) };
}

QList<Entry> LWAddDeckDotScript::phase2(double dotWidth)
{
    const Entry wiggle = entry(Kind::Wiggle, 1.5);
    // Without a rectangle only the dot's width counts: for 30 the end point is (35, 54), lowered
    // here to (35, 36).
    const QPointF end = endPointOverView(std::nullopt, {}, dotWidth) - QPointF(0, 18);
    return { move(2.0, 15, end), entry(Kind::UpDown, 0.7), wiggle, wiggle, wiggle, loopTo(1) };
}

QList<Entry> LWAddDeckDotScript::phase3(const std::optional<QRectF>& deckTitleRect)
{
    const QPointF title = endPointOverDeckTitle(deckTitleRect);
    Entry circle = entry(Kind::Circle, 1.5);
    circle.circleSize = QSizeF(70, 25);
    Entry burst = entry(Kind::Exploding, 0.3);
    burst.explosionRadius = 50;
    // No loop marker closes this list, so the end of the burst ends the tour. The second move has
    // no hop and lowers the dot by 22 points, as y points up.
    return { move(2.0, 10, title), entry(Kind::UpDown, 0.7), move(0.6, 0, title - QPointF(0, 22)), circle, circle,
        burst };
}

LWAddDeckDotScript::LWAddDeckDotScript(RunnerFactory makeRunner, QObject* parent)
    : QObject(parent)
    , m_makeRunner(std::move(makeRunner))
{
}

LWAddDeckDotScript::~LWAddDeckDotScript()
{
    end();
}

void LWAddDeckDotScript::startScript(
    const QPointF& pointInWindow, const std::optional<QRectF>& targetRect, const QPointF& targetOrigin, double dotWidth)
{
    if (m_runner)
        return;
    m_dotWidth = dotWidth;
    // The runner works in dot-window coordinates, which are window coordinates plus 50 on both
    // axes.
    m_runner = m_makeRunner(pointInWindow + QPointF(50, 50));
    if (!m_runner)
        return;
    // A runner that lives in a window goes with it: when the window closes mid-tour, the tour ends
    // and nothing touches the runner again.
    if (auto* object = dynamic_cast<QObject*>(m_runner)) {
        // The runner is already being destroyed here, so the pointer is cleared first: end() then
        // skips stop() and close().
        m_runnerGone = connect(object, &QObject::destroyed, this, [this] {
            m_runner = nullptr;
            end();
        });
    }
    LWAddDeckDotNotifier& notifier = LWAddDeckDotNotifier::sharedNotifier();
    m_observations << connect(
        &notifier, &LWAddDeckDotNotifier::scriptDidOpenDeckLibrary, this, &LWAddDeckDotScript::handleLibraryOpened);
    m_observations << connect(
        &notifier, &LWAddDeckDotNotifier::scriptDidOpenDeckTOCView, this, &LWAddDeckDotScript::handleDeckTocOpened);
    run(phase1(endPointOverView(targetRect, targetOrigin, dotWidth)), 1);
}

void LWAddDeckDotScript::run(QList<Entry> list, int phase)
{
    if (!m_runner)
        return;
    m_runner->stop();
    m_animations = std::move(list);
    m_phase = phase;
    startEntry(0);
}

void LWAddDeckDotScript::startEntry(int index)
{
    m_current = index;
    // The counter is not reset between lists or tours, so a late report from an earlier animation
    // does not match.
    m_runner->start(m_animations.at(index), ++m_token);
}

void LWAddDeckDotScript::animationDidEnd(int token)
{
    if (!m_runner)
        return;
    // An animation of an earlier list (or a stopped one) is not in the running list: the tour ends.
    if (token != m_token || m_current + 1 >= m_animations.size()) {
        end();
        return;
    }
    // In phase 1, after the last wiggle (index 5) the next index is 6, the loop marker, which
    // sends the tour to index 2.
    int next = m_current + 1;
    if (m_animations.at(next).kind == Kind::Loop)
        next = m_animations.at(next).gotoIndex;
    startEntry(next);
}

void LWAddDeckDotScript::handleLibraryOpened()
{
    // Should the tour have ended before the delay is over, run() finds no runner and returns.
    QTimer::singleShot(200, this, &LWAddDeckDotScript::startPhase2);
}

void LWAddDeckDotScript::startPhase2()
{
    run(phase2(m_dotWidth), 2);
}

void LWAddDeckDotScript::handleDeckTocOpened(const std::optional<QRectF>& deckTitleRect)
{
    run(phase3(deckTitleRect), 3);
}

void LWAddDeckDotScript::end()
{
    // Must come before close(): a runner that is deleted later would otherwise still report its
    // destruction here and could end a newer tour.
    disconnect(m_runnerGone);
    for (const QMetaObject::Connection& c : std::as_const(m_observations))
        disconnect(c);
    m_observations.clear();
    // The member is null before the runner is called, so a call back into the script from stop()
    // or close() finds no tour running.
    if (LWBlueDotRunner* runner = std::exchange(m_runner, nullptr)) {
        runner->stop();
        runner->close();
    }
    m_animations.clear();
    m_current = -1;
    m_phase = 0;
}
