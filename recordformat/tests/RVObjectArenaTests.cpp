// Objects that a reader makes in its arena: they outlive the reader, may be dropped in any order and on
// any thread, and every block goes back to the heap with the last object in it.

#include "RVAllocationMeter.h"
#include "RVObjectArena.h"
#include "RVTestFixtures.h"

#include <QThread>
#include <gtest/gtest.h>
#include <random>

namespace {

// Enough cards for several blocks of the largest size.
rv::Array manyCards(int count)
{
    rv::Array cards;
    for (int i = 0; i < count; ++i) {
        auto card = std::make_shared<LWStudyCard>();
        card->setTop(QStringLiteral("top %1").arg(i));
        auto stats = std::make_shared<LWStudyStats>();
        stats->setLastStudied(QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC));
        card->setStudyStats(stats);
        cards.push_back(rv::ObjectPtr(card));
    }
    return cards;
}

TEST(RVObjectArenaTest, DecodedObjectsOutliveTheReaderAndGiveAllTheirMemoryBack)
{
    LWCardsTestSchema schema;
    const std::optional<QByteArray> stream = schema.serializeDelimited(manyCards(3000));
    ASSERT_TRUE(stream);

    // Dropped in three ways: most cards at random on this thread, a statistics object kept after its
    // card, and the rest on another thread.
    struct Order {
        const char* label;
        bool otherThread;
    } const orders[] = { { "this thread", false }, { "another thread", true } };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.label);
        AllocationMeter meter;
        std::optional<rv::Array> cards = schema.parseDelimited(stream);
        ASSERT_TRUE(cards && cards->size() == 3000u);
        EXPECT_GT(meter.liveAboveStart(), 0);

        auto kept = rv::objectAs<LWStudyCard>((*cards)[1234])->studyStats();
        std::mt19937 random(3);
        std::shuffle(cards->begin(), cards->end(), random);
        cards->resize(1000);
        if (order.otherThread) {
            QThread* thread = QThread::create([moved = std::move(*cards)]() mutable { moved.clear(); });
            cards.reset();
            thread->start();
            ASSERT_TRUE(thread->wait(60000));
            delete thread;
        } else {
            cards.reset();
        }
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->lastStudied(), QDateTime::fromSecsSinceEpoch(1700000000 + 1234, Qt::UTC));
        kept.reset();
        // The stream's bytes were made before the meter: nothing the reading made is left.
        EXPECT_LE(meter.liveAboveStart(), 0);
    }
}

TEST(RVObjectArenaTest, BlocksComeBackWhenTheArenaMadeNothingOrEverythingIsGone)
{
    AllocationMeter meter;
    {
        rv::ObjectArena unused;
    }
    {
        rv::ObjectArena arena;
        auto first = rv::makeInArena<LWStudyStats>(arena);
        auto second = rv::makeInArena<LWStudyStats>(arena);
        EXPECT_NE(first, second);
        first.reset();
        second.reset();
        // Still the arena's: the next object goes in the same block.
        EXPECT_GT(meter.liveAboveStart(), 0);
    }
    EXPECT_EQ(meter.liveAboveStart(), 0);
}

} // namespace
