/*
 * Checks the helpers that build errors, show them as window-modal message boxes and deliver
 * completion handlers on the main thread. The alert tests open a box, find it among the window's
 * children, and click its button themselves, since presenting returns while the box is still open.
 * Deferred deletions and queued handlers need an event loop, which the tests stand in for by
 * sending or processing events by hand. The one case that really quits the application runs in a
 * child process.
 */
#include "PMErrorAdditions.h"
#include "PMObjectAdditions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

TEST(PMErrorAdditions, FactoriesFillOnlyTheGivenEntries)
{
    const QString domain = QStringLiteral("LWTestDomain");
    const Error bare = pmErrorWithDomain(domain, 3, std::nullopt);
    EXPECT_EQ(bare.domain(), domain);
    EXPECT_EQ(bare.code(), 3);
    EXPECT_TRUE(bare.userInfo().isEmpty()); // no description entry at all

    const Error wrapped = pmErrorWithDomain(domain, -1, QStringLiteral("outer"), bare);
    ASSERT_NE(wrapped.underlyingError(), nullptr);
    EXPECT_EQ(*wrapped.underlyingError(), bare);
    // An absent underlying error must read back as a null pointer, not as a pointer to an empty
    // error.
    EXPECT_EQ(pmErrorWithDomain(domain, -1, QStringLiteral("outer"), std::nullopt).underlyingError(), nullptr);

    const Error suggested = pmErrorWithDomainCodeLocalizedDescriptionLocalizedRecoverySuggestion(
        domain, 1, std::nullopt, QStringLiteral("Try again."));
    EXPECT_FALSE(suggested.localizedDescription().has_value());
    EXPECT_EQ(suggested.localizedRecoverySuggestion(), QStringLiteral("Try again."));
    EXPECT_FALSE(suggested.localizedFailureReason().has_value());

    const Error reasoned = pmErrorWithDomainCodeLocalizedDescriptionLocalizedFailureReason(
        domain, 1, QStringLiteral("d"), QStringLiteral("Disk full."));
    EXPECT_EQ(reasoned.localizedFailureReason(), QStringLiteral("Disk full."));
    EXPECT_FALSE(reasoned.localizedRecoverySuggestion().has_value());

    const Error both = pmErrorWithDomain(domain, 1, QStringLiteral("d"), QStringLiteral("r"), std::nullopt);
    // Comparing the whole key list also proves that the absent underlying error left no entry
    // behind.
    EXPECT_EQ(
        both.userInfo().keys(), QStringList({ Error::kLocalizedDescriptionKey, Error::kLocalizedFailureReasonKey }));

    Error out;
    EXPECT_TRUE(pmSetOutError(&out, domain, 9, QStringLiteral("stored")));
    EXPECT_EQ(out, pmErrorWithDomain(domain, 9, QStringLiteral("stored")));
    // The result is true even with nowhere to store the error, so it tells the caller nothing
    // about whether one was stored.
    EXPECT_TRUE(pmSetOutError(nullptr, domain, 9, std::nullopt));
}

namespace {
// Returns the last message box found below the window, or null when none is left, which is how the
// tests see that a closed box has been deleted.
QMessageBox* openBox(QWidget& window)
{
    const auto boxes = window.findChildren<QMessageBox*>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}
} // namespace

TEST(PMErrorAdditions, AlertShowsDescriptionAndSuggestionAsPlainText)
{
    QWidget window;
    window.show();
    // The markup and the percent signs are bait: they must come out literally, neither rendered as
    // bold text nor taken as format placeholders.
    const Error error = pmErrorWithDomainCodeLocalizedDescriptionLocalizedRecoverySuggestion(
        QStringLiteral("D"), 1, QStringLiteral("100% <b>broken</b>"), QStringLiteral("Check %@ and retry."));

    pmPresentAsSheetInWindow(error, &window, QStringLiteral("Could not save."));
    QMessageBox* box = openBox(window);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Could not save."));
    // With a headline of the caller's own, the description moves down into the informative text,
    // followed by a blank line and the suggestion.
    EXPECT_EQ(box->informativeText(), QStringLiteral("100% <b>broken</b>\n\nCheck %@ and retry."));
    // Qt gives this label its object name internally; QMessageBox has no accessor for it.
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("OK"));

    box->buttons().first()->click();
    // No event loop is running here, so a deletion requested by closing the box stays pending
    // until it is sent explicitly. The old box pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openBox(window), nullptr);

    // The standard alert: description as headline, suggestion below it.
    pmPresentAsSheetInWindow(error, &window);
    box = openBox(window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("100% <b>broken</b>"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Check %@ and retry."));
    box->buttons().first()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PMErrorAdditions, QuitOnlyAlertQuitsWhenClosed)
{
    QWidget window;
    window.show();
    pmPresentAsSheetInWindow(pmErrorWithDomain(QStringLiteral("D"), 1, std::nullopt), &window,
        QStringLiteral("The library is damaged."), true);
    QMessageBox* box = openBox(window);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("&Quit"));
    EXPECT_TRUE(box->informativeText().isEmpty());
    // Clicking would ask this process to quit, so the box is deleted directly. That also leaves
    // the child process below with just the box it opens itself.
    delete box;

    // Quitting needs the application's own event loop, so it runs in a child process.
    constexpr int kQuitNormally = 42;
    // The child ends with 42 only if exec() returns 0. A nonzero return gives 2 and the
    // five-second timer gives 1, so neither a hang nor an ordinary exit with 0 can pass. _Exit
    // skips static destructors and exit handlers in the child.
    EXPECT_EXIT(
        {
            QTimer::singleShot(0, [&window] {
                // Run from a zero timer, this happens once exec() has started; a quit request made
                // before the loop runs would have no effect.
                pmPresentAsSheetInWindow(pmErrorWithDomain(QStringLiteral("D"), 1, std::nullopt), &window,
                    QStringLiteral("The library is damaged."), true);
                openBox(window)->buttons().first()->click();
            });
            QTimer::singleShot(5000, [] { std::_Exit(1); });
            const int code = QApplication::exec();
            std::_Exit(code == 0 ? kQuitNormally : 2);
        },
        ::testing::ExitedWithCode(kQuitNormally), "");
}

TEST(PMObjectAdditions, CompletionBlocksRunLaterOnTheMainThread)
{
    QThread* mainThread = QThread::currentThread();
    int calls = 0;
    std::optional<Error> seenError;
    bool seenFlag = false;
    bool allOnMain = true;

    pmAsyncCallCompletionHandlerOnMainQueue([&] { ++calls; });
    EXPECT_EQ(calls, 0); // queued, not run in place
    // An empty handler has to be accepted and ignored: invoking it would throw, and the final
    // count of 3 leaves no room for it.
    pmAsyncCallCompletionHandlerOnMainQueue(std::function<void()>());

    // Both calls below are made on the worker thread, while their handlers change plain locals
    // without a lock. That works because the handlers run on the main thread, which allOnMain
    // verifies.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        pmAsyncCallCompletionHandlerOnMainQueue(
            [&](const std::optional<Error>& e, bool flag) {
                allOnMain = allOnMain && QThread::currentThread() == mainThread;
                seenError = e;
                seenFlag = flag;
                ++calls;
            },
            Error::make(QStringLiteral("D"), 2, std::nullopt), true);
        pmAsyncCallCompletionHandlerOnMainQueue(
            [&](const std::optional<Error>& e) {
                allOnMain = allOnMain && QThread::currentThread() == mainThread && !e.has_value();
                ++calls;
            },
            std::nullopt);
    }));
    worker->start();
    // After the wait both handlers are queued, and the thread has ended before its object is
    // destroyed.
    worker->wait();

    // The pass limit turns a lost handler into a failed count instead of an endless loop.
    for (int i = 0; i < 100 && calls < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(allOnMain);
    ASSERT_TRUE(seenError.has_value());
    EXPECT_EQ(seenError->code(), 2);
    EXPECT_TRUE(seenFlag);
}
