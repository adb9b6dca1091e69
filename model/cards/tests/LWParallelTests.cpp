#include "LWParallel.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

// Every index runs exactly once, however many threads are asked for, and walks started from inside
// a walk (more of them than the kept threads) finish instead of waiting on each other.
TEST(LWParallel, EveryIndexOnceAndNestedWalksFinish)
{
    for (const int threads : { 1, 3, 64 }) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(1000);
        lwRunInParallel(runs.size(), threads, [&](size_t index) { ++runs[index]; });
        for (const std::atomic<int>& count : runs)
            ASSERT_EQ(count.load(), 1);
    }

    std::atomic<int> inner { 0 };
    lwRunInParallel(64, 64, [&](size_t) { lwRunInParallel(16, 64, [&](size_t) { ++inner; }); });
    EXPECT_EQ(inner.load(), 64 * 16);
}

// Finishing keeps index order whatever thread prepared an index, never runs ahead of its bound,
// and a stop hands exactly the indices begun beyond it to discard, in order.
TEST(LWParallel, RunInOrderFinishesInOrderWithinItsBoundAndDiscardsAfterAStop)
{
    struct Row {
        int threads;
        qsizetype ahead;
        qsizetype stopAt; // -1: no stop
    };
    for (const Row& row :
        { Row { 1, 0, -1 }, Row { 3, 2, -1 }, Row { 64, 5, -1 }, Row { 8, 4, 40 }, Row { 1, 3, 0 } }) {
        SCOPED_TRACE(testing::Message() << row.threads << " threads, " << row.ahead << " ahead, stop " << row.stopAt);
        constexpr qsizetype count = 200;
        std::vector<std::atomic<int>> prepared(count);
        std::atomic<qsizetype> finishing { 0 };
        std::atomic<bool> beyondBound { false };
        std::vector<qsizetype> finished;
        std::vector<qsizetype> discarded;
        const qsizetype done = lwRunInOrder(
            count, row.threads, row.ahead,
            [&](qsizetype index) {
                if (index > finishing.load() + row.ahead)
                    beyondBound = true;
                ++prepared[size_t(index)];
            },
            [&](qsizetype index) {
                EXPECT_EQ(prepared[size_t(index)].load(), 1);
                finished.push_back(index);
                finishing = index + 1;
                return index != row.stopAt;
            },
            [&](qsizetype index) { discarded.push_back(index); });

        const qsizetype expectedFinished = row.stopAt < 0 ? count : row.stopAt + 1;
        EXPECT_EQ(done, expectedFinished);
        ASSERT_EQ(qsizetype(finished.size()), expectedFinished);
        for (qsizetype i = 0; i < expectedFinished; ++i)
            ASSERT_EQ(finished[size_t(i)], i);
        EXPECT_FALSE(beyondBound.load());
        // Everything prepared was either finished or discarded, once.
        qsizetype begun = 0;
        for (const std::atomic<int>& runs : prepared) {
            ASSERT_LE(runs.load(), 1);
            begun += runs.load();
        }
        ASSERT_EQ(qsizetype(discarded.size()), begun - expectedFinished);
        for (size_t i = 0; i < discarded.size(); ++i)
            EXPECT_EQ(discarded[i], expectedFinished + qsizetype(i));
    }
}
