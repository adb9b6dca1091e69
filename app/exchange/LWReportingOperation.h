#pragma once
// LWReportingOperation: a progress-sheet operation whose work is one of the exchange folder's
// downloads or uploads. It hands that work the operation's cancellation flag and main-thread
// setters as an LWOperationReporter, so the work itself stays free of the sheet and runs headless in
// tests.
//
// Threads and ownership as LWOperationWithProgress. runOnMainThread waits for the main thread, which
// is safe because the main thread never waits for an operation.

#include "LWOperationReporter.h"
#include "LWOperationWithProgress.h"

class LWReportingOperation : public LWOperationWithProgress, public LWOperationReporter {
    Q_OBJECT
public:
    using LWOperationWithProgress::LWOperationWithProgress;

    bool isCancelled() const override { return LWOperationWithProgress::isCancelled(); }
    void reportProgress(double progress) override { setProgressOnMainThread(progress); }
    void reportCurrentStep(const QString& step) override { setCurrentStepOnMainThread(step); }
    void fail(const std::optional<QString>& message) override { _failWithError(message); }
    void runOnMainThread(const std::function<void()>& work) override;
};
