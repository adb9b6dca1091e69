// The progress operations and their sheet: main-thread setters from a worker, the three ends of an
// operation as the sheet shows them, and the saved completion running once on every path.

#include "LWOperationWithProgress.h"
#include "LWProgressOperationWindowController.h"
#include "PMCustomerSupportController.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// An operation whose main() runs the test's function.
class ScriptedOperation : public LWOperationWithProgress {
public:
    explicit ScriptedOperation(std::function<void(ScriptedOperation&)> body)
        : m_body(std::move(body))
    {
    }
    using LWOperationWithProgress::_failWithError;

protected:
    // The bodies below block on a semaphore that the test's own thread releases, so this has to
    // run on another thread.
    void main() override { m_body(*this); }
    // The text the sheet is expected to show when an operation fails without one of its own.
    std::optional<QString> genericErrorMessage() const override { return QStringLiteral("generic"); }

private:
    std::function<void(ScriptedOperation&)> m_body;
};

// Keeps the event loop running while it polls, so calls that workers hand to the main thread are
// delivered. Gives up with false after 20 seconds.
bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20000);
}

} // namespace

// The lists have no lock: the main thread appends and the worker reads their sizes right after
// each call. That works only because a setter holds the worker until its block has run.
TEST(OperationWithProgress, SettersFromAWorkerReturnOnlyAfterTheMainThreadAppliedThemInOrder)
{
    // Never started; the setters are called on it directly, so the body is empty.
    ScriptedOperation operation([](ScriptedOperation&) { });
    QList<double> progressSeen;
    QStringList stepsSeen;
    operation.setDidUpdateProgress([&](double value) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        progressSeen << value;
    });
    operation.setDidUpdateCurrentStep([&](const QString& step) { stepsSeen << step; });

    // On the main thread: at once, block included.
    operation.setProgressOnMainThread(0.25);
    operation.setCurrentStepOnMainThread(QStringLiteral("here"));
    // No event loop runs between the calls and these checks, so a setter that merely queued its
    // work would fail here.
    EXPECT_EQ(operation.progress(), 0.25);
    EXPECT_EQ(progressSeen, QList<double>({ 0.25 }));
    EXPECT_EQ(stepsSeen, QStringList({ "here" }));

    // From a worker: each call returns after the main thread applied it.
    std::atomic<int> mismatches = 0;
    constexpr int kCalls = 200;
    QThread* worker = QThread::create([&] {
        for (int i = 1; i <= kCalls; ++i) {
            operation.setProgressOnMainThread(i / double(kCalls));
            operation.setCurrentStepOnMainThread(QString::number(i));
            // Each list already holds the entry made on the main thread, so after the first round
            // both sizes must be 2.
            if (progressSeen.size() != i + 1 || stepsSeen.size() != i + 1)
                ++mismatches;
        }
        operation.setErrorMessageOnMainThread(QStringLiteral("broken"));
        operation.setHeadlineOnMainThread(QStringLiteral("headline"));
    });
    worker->start();
    // The worker's setters need the main thread's event loop; a plain QThread::wait() here would
    // block both threads for good.
    ASSERT_TRUE(waitFor([&] { return worker->isFinished(); }));
    delete worker;
    EXPECT_EQ(mismatches, 0);
    // Fatal on a mismatch, since the loop below indexes up to kCalls. Index 0 is the main thread's
    // 0.25, so the worker's values start at 1.
    ASSERT_EQ(progressSeen.size(), kCalls + 1);
    for (int i = 1; i <= kCalls; ++i) {
        EXPECT_EQ(progressSeen[i], i / double(kCalls));
        EXPECT_EQ(stepsSeen[i], QString::number(i));
    }
    EXPECT_EQ(operation.errorMessage(), QStringLiteral("broken"));
    EXPECT_EQ(operation.headline(), QStringLiteral("headline"));
}

// The three ends of an operation, each closed through every button that may close it.
TEST(ProgressOperationWindowController, EachEndShowsItsStateAndTheSavedCompletionRunsOnce)
{
    // How the operation's body ends.
    enum class End { Success, Failure, FailureWithoutText, UserStop };
    // What the test does to close the sheet afterwards. Itself means no button: a cancelled
    // operation takes the sheet down when its main() returns.
    enum class Close { Open, Return, Cancel, ContactSupport, Itself };
    const struct {
        End end;
        Close close;
    } cases[] = {
        { End::Success, Close::Open },
        { End::Success, Close::Return },
        { End::Failure, Close::Cancel },
        { End::Failure, Close::ContactSupport },
        { End::FailureWithoutText, Close::Cancel },
        { End::UserStop, Close::Itself },
    };
    QStringList mails;
    // Replaces the opener for the whole class, so asking for support lands in `mails` instead of
    // leaving the test. It refers to a local list and is therefore reset at the end.
    PMCustomerSupportController::setURLOpener([&](const QUrl& url) {
        mails << url.toString();
        return true;
    });
    QMainWindow deckWindow;
    deckWindow.show();
    for (const auto& c : cases) {
        // The tens digit is the end and the units digit the way of closing: Failure with
        // ContactSupport reads 13.
        SCOPED_TRACE(int(c.end) * 10 + int(c.close));
        // Holds the body at the halfway point, so the running state can be checked before the
        // operation ends.
        QSemaphore release;
        auto operation = std::make_shared<ScriptedOperation>([&](ScriptedOperation& self) {
            self.setCurrentStepOnMainThread(QStringLiteral("working"));
            self.setProgressOnMainThread(0.5);
            release.acquire();
            // A failing body does not return here; it still sets the step to "done". The failure
            // cases thus also show that a later step does not bring the step field back.
            if (c.end == End::Failure)
                self._failWithError(QStringLiteral("It broke."));
            else if (c.end == End::FailureWithoutText)
                self._failWithError(std::nullopt);
            else if (c.end == End::UserStop)
                return;
            self.setCurrentStepOnMainThread(QStringLiteral("done"));
        });
        int completions = 0;
        operation->setHeadline(QStringLiteral("Importing"));
        operation->setCompletionBlock([&] { ++completions; });
        mails.clear();

        LWProgressOperationWindowController controller;
        controller.startOperation(operation, &deckWindow);
        QDialog* sheet = controller.window();
        // Progress 0.5 appears as 500 on the bar. The step was set before the progress and the
        // setters apply in order, so "working" must be there once this holds.
        ASSERT_TRUE(waitFor([&] { return controller.progressView()->value() == 500; }));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->parentWidget(), &deckWindow);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(controller.headlineTextField()->text(), QStringLiteral("Importing"));
        EXPECT_EQ(controller.stepTextField()->text(), QStringLiteral("working"));
        EXPECT_FALSE(controller.openButton()->isEnabled());
        EXPECT_TRUE(controller.errorTextField()->isHidden());
        EXPECT_TRUE(controller.contactSupportButton()->isHidden());

        // Open while running does nothing; Cancel of a user stop only cancels.
        controller.openButtonAction();
        EXPECT_TRUE(sheet->isVisible());
        // Cancelling while the body is still held only marks the operation; the sheet has to wait
        // for main() to return.
        if (c.end == End::UserStop) {
            controller.cancelButtonAction();
            EXPECT_TRUE(operation->isCancelled());
            EXPECT_TRUE(sheet->isVisible()); // until main() returns
        }
        release.release();
        // A finished operation does not yet prove that the sheet has reacted, so each branch below
        // also waits for an effect of its own.
        ASSERT_TRUE(waitFor([&] { return operation->isFinished(); }));
        // The only end that runs the completion without a further click, so the closing steps
        // below are skipped.
        if (c.end == End::UserStop) {
            ASSERT_TRUE(waitFor([&] { return completions == 1; }));
            EXPECT_FALSE(sheet->isVisible());
            EXPECT_EQ(controller.operation(), nullptr);
            continue;
        }
        if (c.end == End::Success) {
            ASSERT_TRUE(waitFor([&] { return controller.openButton()->isEnabled(); }));
            EXPECT_TRUE(controller.progressView()->isHidden());
            EXPECT_FALSE(controller.stepTextField()->isHidden());
            EXPECT_EQ(controller.stepTextField()->text(), QStringLiteral("done"));
            EXPECT_FALSE(controller.cancelButton()->isEnabled());
            EXPECT_TRUE(controller.openButton()->isDefault());
            EXPECT_TRUE(controller.errorTextField()->isHidden());
        } else {
            // The error text is the sign to wait for, as Open stays disabled after a failure.
            ASSERT_TRUE(waitFor([&] { return !controller.errorTextField()->isHidden(); }));
            EXPECT_EQ(controller.errorTextField()->text(),
                c.end == End::Failure ? QStringLiteral("It broke.") : QStringLiteral("generic"));
            EXPECT_TRUE(controller.progressView()->isHidden());
            EXPECT_TRUE(controller.stepTextField()->isHidden());
            EXPECT_FALSE(controller.contactSupportButton()->isHidden());
            EXPECT_FALSE(controller.openButton()->isEnabled());
            EXPECT_TRUE(controller.cancelButton()->isEnabled());
            // Calls the action directly, past the disabled button: the action itself must refuse
            // to close a failed operation.
            controller.openButtonAction();
            EXPECT_TRUE(sheet->isVisible());
        }
        // After a success or a failure the completion is still held back; closing the sheet is
        // what runs it.
        EXPECT_EQ(completions, 0);
        switch (c.close) {
        case Close::Open:
            controller.openButtonAction();
            break;
        case Close::Return:
            // Goes through the default button, which was checked above to be Open.
            QTest::keyClick(sheet, Qt::Key_Return);
            break;
        case Close::Cancel:
            controller.cancelButtonAction();
            break;
        case Close::ContactSupport:
            controller.contactSupport();
            break;
        case Close::Itself:
            break;
        }
        // Checked without waiting: closing hides the sheet, runs the completion and lets go of the
        // operation within the same call.
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(mails.size(), c.close == Close::ContactSupport ? 1 : 0);
        EXPECT_EQ(controller.operation(), nullptr);
        // Nothing closes it twice.
        controller.cancelButtonAction();
        controller.openButtonAction();
        EXPECT_EQ(completions, 1);
    }
    // Must happen before `mails` goes out of scope, as the installed opener writes to it.
    PMCustomerSupportController::setURLOpener({});
}

// Destroys the sheet's parent while the operation is still running. The completion has to run at
// that moment, not when main() returns, and must not run again afterwards.
TEST(ProgressOperationWindowController, TheDeckWindowGoingAwayEndsTheSheetAndCancelsTheOperation)
{
    QSemaphore release;
    auto operation = std::make_shared<ScriptedOperation>([&](ScriptedOperation& self) {
        // Released only after the deck window is gone, so the body must find itself cancelled by
        // then.
        release.acquire();
        EXPECT_TRUE(self.isCancelled());
    });
    int completions = 0;
    operation->setCompletionBlock([&] { ++completions; });
    LWProgressOperationWindowController controller;
    {
        // Declared in an inner scope so that it is destroyed before the controller, which must
        // cope with losing its sheet.
        QMainWindow deckWindow;
        deckWindow.show();
        controller.startOperation(operation, &deckWindow);
    }
    // The body is still blocked and no events were processed since, so the completion can only
    // have run during the window's destruction.
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(operation->isCancelled());
    // Lets the body return; it refers to the local semaphore, so the test has to see it finish
    // before leaving.
    release.release();
    ASSERT_TRUE(waitFor([&] { return operation->isFinished(); }));
    // Delivers whatever the finished operation queued for the main thread, so that a second
    // completion would show up in the last check.
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
}
