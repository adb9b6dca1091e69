#pragma once
// Latencies of the study page benchmarks, each the median of `calls` measurements with the page
// settling for `settleMs` before each; -1 when one of them does not finish within 10 s.

#include "BenchSupport.h"
#include "LWJSProxy.h"

#include <QWebEnginePage>
#include <memory>

// From `act` (run with the clock started) until the condition it returns holds. `prepare` runs
// before the page settles.
inline double benchStudyPageLatency(int calls, int settleMs, const std::function<std::function<bool()>()>& act,
    const std::function<void()>& prepare = {})
{
    std::vector<double> latencies;
    for (int i = 0; i < calls; ++i) {
        if (prepare)
            prepare();
        benchSpinUntil([] { return false; }, settleMs);
        QElapsedTimer timer;
        timer.start();
        const std::function<bool()> done = act();
        if (!benchSpinUntil(done, 10000))
            return -1;
        latencies.push_back(timer.nsecsElapsed() / 1e9);
    }
    return benchMedian(latencies);
}

// The baseline: an empty call native -> page -> native (a page function's result coming back).
inline double benchEmptyStudyPageCallLatency(QWebEnginePage* page, int calls, int settleMs)
{
    auto answered = std::make_shared<bool>(false);
    return benchStudyPageLatency(calls, settleMs, [page, answered]() -> std::function<bool()> {
        *answered = false;
        LWJSProxy_callJavaScriptFunction(page, QStringLiteral("StudyMethod"),
            { QStringLiteral("indexOfCurrentlyPresentedCard") }, [answered](const QVariant&) { *answered = true; });
        return [answered] { return *answered; };
    });
}
