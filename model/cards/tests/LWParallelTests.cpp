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
