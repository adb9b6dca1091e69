#pragma once
// LWAddDeckDotScript: the guided tour that leads a new user to add a deck. A blue dot rises over the
// window, moves over the target view and bounces and wiggles there (phase 1); when the deck library
// opens it moves to the window's lower left and waits there (phase 2); when a deck's contents open it
// moves over the deck title, circles and bursts (phase 3), which ends the tour. Phases 1 and 2 repeat
// their bouncing until the next notification; each notification may switch the phase again.
//
// The script is the list of entries of each phase (LWBlueDot::Entry) and the rule that advances
// through it: after an entry the next one runs, a loop marker continues at its index, and the tour
// ends when no entry follows (or an animation outside the list ends). Running the entries is the
// runner's business (LWBlueDotOverlay in the application, a fake in tests). A runner that is a QObject
// may be destroyed under the script (its window closed): the tour then ends at once, and the script
// never uses the runner again.
//
// Main thread only.

#include "LWBlueDotAnimations.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <functional>
#include <optional>

class LWBlueDotRunner {
public:
    virtual ~LWBlueDotRunner() = default;
    // Starts `entry` (never a loop marker); the runner calls LWAddDeckDotScript::animationDidEnd with
    // `token` when it has run to its end, not when it was stopped.
    virtual void start(const LWBlueDot::Entry& entry, int token) = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
};

// Posted by whoever opens the deck library or a deck's contents while a tour runs.
class LWAddDeckDotNotifier : public QObject {
    Q_OBJECT
public:
    static LWAddDeckDotNotifier& sharedNotifier();
signals:
    void scriptDidOpenDeckLibrary();
    void scriptDidOpenDeckTOCView(const std::optional<QRectF>& deckTitleRectInWindow);
};

class LWAddDeckDotScript : public QObject {
    Q_OBJECT
public:
    using RunnerFactory = std::function<LWBlueDotRunner*(const QPointF& startPoint)>;
    explicit LWAddDeckDotScript(RunnerFactory makeRunner, QObject* parent = nullptr);
    ~LWAddDeckDotScript() override;

    // Starts phase 1 at a point of the target's window, over the target view's rectangle (window
    // coordinates, with the view's own frame origin). Nothing while a tour runs.
    void startScript(const QPointF& pointInWindow, const std::optional<QRectF>& targetRect, const QPointF& targetOrigin,
        double dotWidth = 30);
    bool isRunning() const { return m_runner != nullptr; }
    int phase() const { return m_phase; }
    const QList<LWBlueDot::Entry>& animations() const { return m_animations; }
    int currentIndex() const { return m_current; }

    void animationDidEnd(int token);
    void handleLibraryOpened(); // phase 2 after 0.2 s
    void handleDeckTocOpened(const std::optional<QRectF>& deckTitleRect);
    void startPhase2();

    static QList<LWBlueDot::Entry> phase1(const QPointF& endPoint);
    static QList<LWBlueDot::Entry> phase2(double dotWidth);
    static QList<LWBlueDot::Entry> phase3(const std::optional<QRectF>& deckTitleRect);

private:
    void run(QList<LWBlueDot::Entry> list, int phase);
    void startEntry(int index);
    void end();

    RunnerFactory m_makeRunner;
    LWBlueDotRunner* m_runner = nullptr; // not owned: the runner's close() disposes of it
    QMetaObject::Connection m_runnerGone;
    QList<LWBlueDot::Entry> m_animations;
    int m_current = -1;
    int m_token = 0;
    int m_phase = 0;
    double m_dotWidth = 30;
    QList<QMetaObject::Connection> m_observations;
};
