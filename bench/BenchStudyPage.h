#pragma once
// The baseline of the study page benchmarks: an empty call native -> page -> native on a study
// page (a page function's result coming back), measured as the median of `calls` calls with the
// page settling for `settleMs` before each. -1 when a call gets no answer.

#include "BenchSupport.h"
#include "LWJSProxy.h"

#include <QWebEnginePage>

inline double benchEmptyStudyPageCallLatency(QWebEnginePage* page, int calls, int settleMs)
{
    std::vector<double> latencies;
    for (int i = 0; i < calls; ++i) {
        benchSpinUntil([] { return false; }, settleMs);
        bool answered = false;
        QElapsedTimer timer;
        timer.start();
        LWJSProxy_callJavaScriptFunction(page, QStringLiteral("StudyMethod"),
            { QStringLiteral("indexOfCurrentlyPresentedCard") }, [&answered](const QVariant&) { answered = true; });
        if (!benchSpinUntil([&] { return answered; }, 10000))
            return -1;
        latencies.push_back(timer.nsecsElapsed() / 1e9);
    }
    return benchMedian(latencies);
}
