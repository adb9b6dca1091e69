#pragma once
// LWOperationReporter: what the downloads and the upload of the exchange folder need of the
// operation that runs them, so that their steps can run headless in tests and, in the application,
// inside the progress sheet's operations (which implement this by forwarding to their main-thread
// setters and their cancellation flag).
//
// Threads: the work calls every member on the operation's thread. reportProgress, reportCurrentStep
// and fail return once the value is applied; runOnMainThread returns once `work` has run on the main
// thread (the operation's thread must therefore never be the main thread, and the main thread must
// never wait for the operation).

#include <QString>
#include <functional>
#include <optional>

class LWOperationReporter {
public:
    virtual ~LWOperationReporter() = default;

    virtual bool isCancelled() const = 0;
    virtual void reportProgress(double progress) = 0;
    virtual void reportCurrentStep(const QString& step) = 0;
    // The operation's failure: logs a warning naming the operation and the message, shows the
    // message (the operation's generic one when missing) and cancels the operation.
    virtual void fail(const std::optional<QString>& message) = 0;
    virtual void runOnMainThread(const std::function<void()>& work) = 0;
};
