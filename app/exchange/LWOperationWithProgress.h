#pragma once
// LWOperationWithProgress: the base of every long-running task that a progress sheet shows (the web
// downloads, the upload). A subclass implements main(), which does all its work synchronously on a
// background thread (the sheet's queue) and reports only through the *OnMainThread setters.
//
// Properties: identifier (what the operation works on; named in its log lines), title (always empty
// in this system), headline, currentStep, errorMessage (absent while all goes well), logoPath
// (absent when the service has no logo) and progress (0 at creation, rising towards 1). The plain
// setters are for the subclass's constructor, before the operation is handed to a sheet; after that
// every change goes through the main-thread setters, so the views (which follow the change signals)
// only ever see changes on the main thread, in the order the operation made them.
//
// Cancelling only raises a flag: main() looks at isCancelled() between its steps. A finished operation
// is in one of three states: not cancelled (success), cancelled with an error message (failure), or
// cancelled without one (stopped by the user). Failures go through _failWithError, which logs, sets the
// error message and cancels.
//
// Threads: the object lives on the main thread (its signals are emitted there). cancel(),
// isCancelled(), isFinished(), the completion block and the update blocks may be used from any thread.
// The main-thread setters called off the main thread wait until the main thread has applied the
// value: safe because nothing in the application makes the main thread wait for an operation; never
// call them while the main thread waits for this operation's thread.
//
// Ownership: shared (std::shared_ptr), by the sheet's queue while it runs and by whoever made it.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class LWOperationWithProgress : public QObject {
    Q_OBJECT
public:
    explicit LWOperationWithProgress(QObject* parent = nullptr);
    ~LWOperationWithProgress() override;

    // --- Properties (read on the main thread)

    QString identifier() const;
    void setIdentifier(const QString& identifier);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString headline() const { return m_headline; }
    void setHeadline(const QString& headline);
    QString currentStep() const { return m_currentStep; }
    void setCurrentStep(const QString& currentStep);
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString>& errorMessage);
    std::optional<QString> logoPath() const { return m_logoPath; }
    void setLogoPath(const std::optional<QString>& logoPath);
    double progress() const { return m_progress; }
    void setProgress(double progress);

    // Called on the main thread with the value read back after each main-thread change of the progress
    // or the current step. Any thread may set them.
    void setDidUpdateProgress(std::function<void(double)> block);
    void setDidUpdateCurrentStep(std::function<void(const QString&)> block);

    // --- Main-thread setters: on the main thread they apply at once (and call the update block);
    // elsewhere they hand the value to the main thread and return once it was applied.

    void setProgressOnMainThread(double progress);
    void setTitleOnMainThread(const QString& title);
    void setHeadlineOnMainThread(const QString& headline);
    void setCurrentStepOnMainThread(const QString& currentStep);
    void setErrorMessageOnMainThread(const std::optional<QString>& errorMessage);

    // --- Running

    // Raises the cancelled flag; main() notices it at its next check. Any thread.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    bool isExecuting() const { return m_executing.load(); }
    bool isFinished() const { return m_finished.load(); }

    // Called once on the running thread after main() returned and the operation counts as finished.
    void setCompletionBlock(std::function<void()> block);
    std::function<void()> completionBlock() const;

    // Runs main() on the calling thread, marks the operation finished, then calls the completion block.
    // Called by the queue; an operation runs at most once (later calls do nothing).
    void start();

signals:
    void titleChanged(const QString& title);
    void headlineChanged(const QString& headline);
    void currentStepChanged(const QString& currentStep);
    void errorMessageChanged(const std::optional<QString>& errorMessage);
    void logoPathChanged(const std::optional<QString>& logoPath);
    void progressChanged(double progress);

protected:
    // The work, synchronous, on the queue's thread.
    virtual void main() = 0;

    // Ends a failure: a warning naming the identifier and the text; an absent text becomes
    // genericErrorMessage() (when the subclass has one); the message is set on the main thread and the
    // operation cancelled. main() should return right after.
    void _failWithError(const std::optional<QString>& message);
    // The subclass's generic failure text, used for an absent message; none by default.
    virtual std::optional<QString> genericErrorMessage() const { return std::nullopt; }

private:
    // Runs `apply` on the main thread and returns once it ran.
    void onMainThread(const std::function<void()>& apply);

    QString m_identifier;
    QString m_title;
    QString m_headline;
    QString m_currentStep;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_logoPath;
    double m_progress = 0;

    mutable std::mutex m_blocksMutex; // guards the identifier and the three blocks
    std::function<void(double)> m_didUpdateProgress;
    std::function<void(const QString&)> m_didUpdateCurrentStep;
    std::function<void()> m_completionBlock;

    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_executing { false };
    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_started { false };
};
