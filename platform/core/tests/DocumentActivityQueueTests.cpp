/*
 * Checks that a queue runs its activities one after another, each holding its place until its
 * completion handler is called. The tests keep some handlers in local variables, so that they
 * decide when an activity ends, and record what ran in a log. No event loop takes part: starting,
 * finishing and dropping happen inside the calls, so the log can be compared right after each one.
 */
#include "DocumentActivityQueue.h"

#include <QStringList>
#include <gtest/gtest.h>

using CompletionHandler = DocumentActivityQueue::CompletionHandler;

TEST(DocumentActivityQueue, RunsOneAtATimeInOrderWithoutNesting)
{
    DocumentActivityQueue queue;
    QStringList log;
    int depth = 0;
    CompletionHandler finishFirst;

    queue.enqueue([&](CompletionHandler done) {
        log << QStringLiteral("first");
        finishFirst = done;
    });
    queue.enqueue([&](CompletionHandler done) {
        ++depth;
        log << QStringLiteral("second");
        done(); // finishing inside the call: the next one starts only after this returns
        log << QStringLiteral("second returns");
        --depth;
    });
    queue.enqueue([&](CompletionHandler done) {
        // The depth is read when this runs: 0 shows that the second activity had returned first,
        // while a start from inside its done() would log 1.
        log << QStringLiteral("third at depth %1").arg(depth);
        done();
    });

    EXPECT_EQ(log, QStringList { QStringLiteral("first") });
    EXPECT_TRUE(queue.isRunning());
    EXPECT_EQ(queue.pendingCount(), 2);

    finishFirst();
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("second returns"),
            QStringLiteral("third at depth 0") }));
    EXPECT_FALSE(queue.isRunning());

    // The handler is one-shot: calling it again must not finish a later activity.
    CompletionHandler finishFourth;
    queue.enqueue([&](CompletionHandler done) { finishFourth = done; });
    queue.enqueue([&](CompletionHandler done) {
        log << QStringLiteral("fifth");
        done();
    });
    finishFirst();
    EXPECT_TRUE(queue.isRunning());
    EXPECT_FALSE(log.contains(QStringLiteral("fifth")));
    finishFourth();
    EXPECT_TRUE(log.contains(QStringLiteral("fifth")));
}

TEST(DocumentActivityQueue, CloseDropsWaitingActivities)
{
    DocumentActivityQueue queue;
    QStringList log;
    CompletionHandler finishRunning;
    queue.enqueue([&](CompletionHandler done) { finishRunning = done; });
    // Waits behind the unfinished activity; the second function is called instead of the first
    // when the queue drops it.
    queue.enqueue([&](CompletionHandler) { log << QStringLiteral("ran"); }, [&] { log << QStringLiteral("dropped"); });

    queue.close();
    EXPECT_EQ(log, QStringList { QStringLiteral("dropped") });
    // A closed queue drops new work inside enqueue itself, without waiting for the running
    // activity.
    queue.enqueue(
        [&](CompletionHandler) { log << QStringLiteral("ran late"); }, [&] { log << QStringLiteral("dropped late"); });
    EXPECT_EQ(log, (QStringList { QStringLiteral("dropped"), QStringLiteral("dropped late") }));

    // The running activity may still finish; nothing starts after it.
    finishRunning();
    EXPECT_FALSE(queue.isRunning());
    EXPECT_EQ(log.size(), 2);
}

TEST(DocumentActivityQueue, HandlerOutlivingItsQueueDoesNothing)
{
    CompletionHandler finish;
    {
        DocumentActivityQueue queue;
        queue.enqueue([&](CompletionHandler done) { finish = done; });
    }
    // The queue was destroyed with its activity unfinished, so the handler must not reach back
    // into it.
    finish();
}
