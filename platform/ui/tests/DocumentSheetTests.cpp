/*
 * Runs dialogs and presented sheets as activities in a document's queue and checks when they show,
 * how often they report, and when the queue moves on. Where a sheet has to wait, the test parks an
 * activity ahead of it by keeping that activity's completion handler in endEarlier and calling it
 * later. A follower queued behind the sheet reveals, through its run count, whether the sheet's
 * own activity has ended. The document, the parent window and that count are shared through the
 * fixture.
 */
#include "../../core/tests/TextDocument.h"
#include "DocumentSheet.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DocumentSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document.initWithType(QStringLiteral("text")));
        window = std::make_unique<QWidget>();
        window->show();
    }
    // Also runs after a test that has already closed the document, so close() has to accept a
    // second call.
    void TearDown() override { document.close(); }

    // Queues an activity after the sheet; it counts its runs and ends at once.
    void queueFollower()
    {
        document.performActivityWithSynchronousWaiting(true, [this](DocumentActivityQueue::CompletionHandler done) {
            ++followerRuns;
            done();
        });
    }

    // Declared before the window, so it is destroyed after it: dialogs that die with the window
    // still find their document.
    TextDocument document;
    std::unique_ptr<QWidget> window;
    int followerRuns = 0;
};

} // namespace

TEST_F(DocumentSheetTest, WaitsItsTurnAndEndsItsActivityOnceWhenFinished)
{
    for (const int result : { int(QDialog::Accepted), int(QDialog::Rejected) }) {
        SCOPED_TRACE(result);
        // Both rounds share one fixture, so the count from the Accepted round must not leak into
        // the Rejected one.
        followerRuns = 0;
        DocumentActivityQueue::CompletionHandler endEarlier;
        document.performActivityWithSynchronousWaiting(
            true, [&](DocumentActivityQueue::CompletionHandler done) { endEarlier = std::move(done); });

        QPointer<QDialog> dialog = new QDialog(window.get());
        QList<int> results;
        DocumentSheet::begin(document, dialog, [&](int r) { results.append(r); });
        queueFollower();
        EXPECT_FALSE(dialog->isVisible()) << "waits behind the earlier activity";

        endEarlier();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible()) << "open() returned while the sheet shows";
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(followerRuns, 0) << "the sheet's activity lasts while it shows";

        dialog->done(result);
        EXPECT_EQ(results, QList<int> { result });
        EXPECT_EQ(followerRuns, 1);
        dialog->done(result); // a second finish ends nothing more
        EXPECT_EQ(results.size(), 1);
        // Nothing runs an event loop here, so a deletion requested with deleteLater() happens only
        // when its event is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << "deleted once finished";
    }
}

TEST_F(DocumentSheetTest, EndsWhenItsWindowGoesAway)
{
    QPointer<QDialog> dialog = new QDialog(window.get());
    QList<int> results;
    DocumentSheet::begin(document, dialog, [&](int r) { results.append(r); });
    queueFollower();
    ASSERT_TRUE(dialog->isVisible());

    // Destroying the parent deletes its child dialog while the sheet shows. That must count as one
    // Rejected result and free the queue, or the follower would never run.
    window.reset();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(results, QList<int> { QDialog::Rejected });
    EXPECT_EQ(followerRuns, 1);
}

TEST_F(DocumentSheetTest, NeverShownWhenTheDocumentClosesFirst)
{
    DocumentActivityQueue::CompletionHandler endEarlier;
    document.performActivityWithSynchronousWaiting(
        true, [&](DocumentActivityQueue::CompletionHandler done) { endEarlier = std::move(done); });
    QPointer<QDialog> dialog = new QDialog(window.get());
    int finished = 0;
    DocumentSheet::begin(document, dialog, [&](int) { ++finished; });

    document.close();
    EXPECT_TRUE(dialog.isNull()) << "the dropped sheet takes its dialog with it";
    // Ending the earlier activity after the close must not start the sheet that was waiting behind
    // it.
    endEarlier();
    EXPECT_EQ(finished, 0);
}

TEST_F(DocumentSheetTest, APresentedSheetReportsItsFirstAnswerOnceAndEndsItsActivity)
{
    DocumentActivityQueue::CompletionHandler endEarlier;
    document.performActivityWithSynchronousWaiting(
        true, [&](DocumentActivityQueue::CompletionHandler done) { endEarlier = std::move(done); });
    // Stays empty until the presenter has run, so testing it tells whether the sheet was
    // presented.
    DocumentSheet::Answered answer;
    QList<int> responses;
    DocumentSheet::beginPresented(
        &document,
        [&answer](DocumentSheet::Answered answered) {
            answer = std::move(answered);
            return true;
        },
        [&responses](int response) { responses.append(response); });
    queueFollower();
    EXPECT_FALSE(answer) << "waits behind the earlier activity";

    endEarlier();
    ASSERT_TRUE(answer);
    EXPECT_EQ(followerRuns, 0) << "the activity lasts until the answer";
    answer(1001);
    // The first answer has already ended the activity: 1001 then 1000 leaves just 1001.
    answer(1000);
    EXPECT_EQ(responses, QList<int> { 1001 });
    EXPECT_EQ(followerRuns, 1);
}

TEST_F(DocumentSheetTest, APresenterThatShowsNothingEndsAtOnceWithoutAnAnswer)
{
    int finished = 0;
    // Returning false means no answer will come, so the activity must end by itself for the
    // follower to run.
    DocumentSheet::beginPresented(
        &document, [](DocumentSheet::Answered) { return false; }, [&](int) { ++finished; });
    queueFollower();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(followerRuns, 1);

    // Without a document it shows at once, and may answer before it returns.
    QList<int> responses;
    DocumentSheet::beginPresented(
        nullptr,
        [](DocumentSheet::Answered answered) {
            answered(1000);
            return true;
        },
        [&responses](int response) { responses.append(response); });
    EXPECT_EQ(responses, QList<int> { 1000 });
}
