/*
 * Carries an operation's values from the thread that runs it to the main thread and keeps track of
 * its run. The setters with OnMainThread in their name go through onMainThread, which blocks the
 * caller until the change is made; a change of progress or step then also calls its update block.
 * start() runs main() once and after it the completion block, while _failWithError turns a failure
 * into a message plus the cancelled flag.
 */
#include "LWOperationWithProgress.h"

#include "PMLogger.h"

#include <QCoreApplication>
#include <QThread>

LWOperationWithProgress::LWOperationWithProgress(QObject* parent)
    : QObject(parent)
{
}

LWOperationWithProgress::~LWOperationWithProgress() = default;

// --- Properties ------------------------------------------------------------------------------------

QString LWOperationWithProgress::identifier() const
{
    std::lock_guard lock(m_blocksMutex);
    return m_identifier;
}

void LWOperationWithProgress::setIdentifier(const QString& identifier)
{
    std::lock_guard lock(m_blocksMutex);
    m_identifier = identifier;
}

void LWOperationWithProgress::setTitle(const QString& title)
{
    m_title = title;
    emit titleChanged(m_title);
}

void LWOperationWithProgress::setHeadline(const QString& headline)
{
    m_headline = headline;
    emit headlineChanged(m_headline);
}

void LWOperationWithProgress::setCurrentStep(const QString& currentStep)
{
    m_currentStep = currentStep;
    emit currentStepChanged(m_currentStep);
}

void LWOperationWithProgress::setErrorMessage(const std::optional<QString>& errorMessage)
{
    m_errorMessage = errorMessage;
    emit errorMessageChanged(m_errorMessage);
}

void LWOperationWithProgress::setLogoPath(const std::optional<QString>& logoPath)
{
    m_logoPath = logoPath;
    emit logoPathChanged(m_logoPath);
}

void LWOperationWithProgress::setProgress(double progress)
{
    m_progress = progress;
    emit progressChanged(m_progress);
}

void LWOperationWithProgress::setDidUpdateProgress(std::function<void(double)> block)
{
    std::lock_guard lock(m_blocksMutex);
    m_didUpdateProgress = std::move(block);
}

void LWOperationWithProgress::setDidUpdateCurrentStep(std::function<void(const QString&)> block)
{
    std::lock_guard lock(m_blocksMutex);
    m_didUpdateCurrentStep = std::move(block);
}

// --- Main-thread setters ---------------------------------------------------------------------------

void LWOperationWithProgress::onMainThread(const std::function<void()>& apply)
{
    QCoreApplication* application = QCoreApplication::instance();
    // A call from the main thread itself must run directly, because a blocking queued call to
    // one's own thread would deadlock. Without an application object there is no event loop to
    // post to, so the change is made on the caller's thread.
    if (!application || QThread::currentThread() == application->thread()) {
        apply();
        return;
    }
    // The main thread never waits for an operation, so this wait cannot lock against it. Should the
    // application go away first, Qt releases the waiting call when it drops the queued event.
    QMetaObject::invokeMethod(application, apply, Qt::BlockingQueuedConnection);
}

void LWOperationWithProgress::setProgressOnMainThread(double progress)
{
    onMainThread([this, progress] {
        setProgress(progress);
        // The block is copied under the lock and called after its release. The mutex is not
        // recursive, so a block that set a new update block would otherwise lock against itself.
        std::function<void(double)> block;
        {
            std::lock_guard lock(m_blocksMutex);
            block = m_didUpdateProgress;
        }
        if (block)
            block(m_progress);
    });
}

void LWOperationWithProgress::setTitleOnMainThread(const QString& title)
{
    onMainThread([this, title] { setTitle(title); });
}

void LWOperationWithProgress::setHeadlineOnMainThread(const QString& headline)
{
    onMainThread([this, headline] { setHeadline(headline); });
}

void LWOperationWithProgress::setCurrentStepOnMainThread(const QString& currentStep)
{
    onMainThread([this, currentStep] {
        setCurrentStep(currentStep);
        std::function<void(const QString&)> block;
        {
            std::lock_guard lock(m_blocksMutex);
            block = m_didUpdateCurrentStep;
        }
        if (block)
            block(m_currentStep);
    });
}

void LWOperationWithProgress::setErrorMessageOnMainThread(const std::optional<QString>& errorMessage)
{
    onMainThread([this, errorMessage] { setErrorMessage(errorMessage); });
}

// --- Running ---------------------------------------------------------------------------------------

void LWOperationWithProgress::cancel()
{
    m_cancelled.store(true);
}

void LWOperationWithProgress::setCompletionBlock(std::function<void()> block)
{
    std::lock_guard lock(m_blocksMutex);
    m_completionBlock = std::move(block);
}

std::function<void()> LWOperationWithProgress::completionBlock() const
{
    std::lock_guard lock(m_blocksMutex);
    return m_completionBlock;
}

void LWOperationWithProgress::start()
{
    // exchange sets the flag and returns its old value in one step, so of two threads calling at
    // the same moment just one runs main().
    if (m_started.exchange(true))
        return;
    m_executing.store(true);
    main();
    m_executing.store(false);
    // Stored before the completion block runs, so the block already finds isFinished() true. The
    // executing flag is cleared first, so the two are never true together.
    m_finished.store(true);
    if (const std::function<void()> block = completionBlock())
        block();
}

void LWOperationWithProgress::_failWithError(const std::optional<QString>& message)
{
    const std::optional<QString> text = message ? message : genericErrorMessage();
    PMLOG_WARN(QStringLiteral("%1 failed: %2").arg(identifier(), text.value_or(QStringLiteral("(no message)"))));
    // The message is set before the flag is raised, so code that sees this failure's flag also
    // finds the message that tells it from a stop by the user.
    setErrorMessageOnMainThread(text);
    cancel();
}
