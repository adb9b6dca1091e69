#include "LWChangeStamp.h"
#include "LWTestThread.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <vector>

// Threads drawing at once never get the same stamp, each thread's stamps grow, and after a raise every
// thread (the ones holding blocks reserved earlier included) draws above everything drawn before it.
// Each round draws more stamps per thread than a thread reserves at a time.
TEST(LWChangeStamp, UniqueEverywhereAndAboveAllEarlierOnesAfterARaise)
{
    constexpr int kPerThread = 3000;
    std::array<LWTestThread, 4> threads;
    std::vector<quint64> earlier;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::array<std::vector<quint64>, threads.size() + 1> drawn;
        auto draw = [&drawn](size_t index) {
            for (int i = 0; i < kPerThread; ++i)
                drawn[index].push_back(lwNextChangeStamp());
        };
        for (size_t index = 0; index < threads.size(); ++index)
            threads[index].start([&draw, index] { draw(index); });
        draw(threads.size());
        for (LWTestThread& thread : threads)
            thread.wait();

        std::vector<quint64> all;
        for (const std::vector<quint64>& stamps : drawn) {
            EXPECT_TRUE(std::is_sorted(stamps.cbegin(), stamps.cend()));
            all.insert(all.end(), stamps.cbegin(), stamps.cend());
        }
        EXPECT_GT(*std::min_element(all.cbegin(), all.cend()), earlier.empty() ? 0 : earlier.back());
        all.insert(all.end(), earlier.cbegin(), earlier.cend());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::adjacent_find(all.cbegin(), all.cend()), all.cend());
        earlier = std::move(all);
        lwRaiseChangeStampFloor();
    }
}
