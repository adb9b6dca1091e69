// The card page's window arithmetic: offsets and lookups by offset, the cards held for a scroll
// position, the spacers, heights that follow their cards through inserts, deletes and moves, zoom
// levels, sequence numbers, and page reports that cannot be believed.

#include "LWCardsPageWindow.h"

#include <gtest/gtest.h>
#include <limits>
#include <numeric>

namespace {

QList<LWCardsPageSlot> studySlots(qint64 count, qint64 firstKey = 1)
{
    QList<LWCardsPageSlot> order;
    for (qint64 key = firstKey; key < firstKey + count; ++key)
        order.append({ key, true });
    return order;
}

QList<LWCardsPageSlot> slotsWithKeys(std::initializer_list<qint64> keys)
{
    QList<LWCardsPageSlot> order;
    for (qint64 key : keys)
        order.append({ key, true });
    return order;
}

} // namespace

TEST(LWCardsPageWindow, OffsetsAndTheCardAtAnOffset)
{
    LWCardsPageWindow window;
    window.setCards(studySlots(5));
    const double heights[] = { 10, 20, 30, 0, 40 };
    for (qint64 key = 1; key <= 5; ++key)
        window.setMeasuredHeight(key, heights[key - 1]);

    const double offsets[] = { 0, 10, 30, 60, 60, 100 };
    for (qsizetype index = 0; index <= 5; ++index)
        EXPECT_EQ(window.offsetOf(index), offsets[index]) << index;
    EXPECT_EQ(window.totalHeight(), 100);

    struct Case {
        double offset;
        qsizetype index;
    };
    // A slot of no height is never the one at an offset; offsets beyond either end clamp.
    const Case cases[] = { { -5, 0 }, { 0, 0 }, { 9.5, 0 }, { 10, 1 }, { 29.9, 1 }, { 30, 2 }, { 59, 2 }, { 60, 4 },
        { 99, 4 }, { 5000, 4 } };
    for (const Case& c : cases)
        EXPECT_EQ(window.indexAtOffset(c.offset), c.index) << c.offset;

    LWCardsPageWindow empty;
    EXPECT_EQ(empty.indexAtOffset(10), -1);
    EXPECT_EQ(empty.rangeForViewport(0, 600), LWCardsPageWindow::Range {});
}

TEST(LWCardsPageWindow, TheCardsHeldForAScrollPositionAndTheSpacers)
{
    LWCardsPageWindow window;
    window.setCards(studySlots(1000));
    const double h = LWCardsPageWindow::kEstimatedCardHeight;
    const double m = LWCardsPageWindow::kMargin;

    struct Case {
        double top;
        double height;
        double margin;
        LWCardsPageWindow::Range range;
    };
    const Case cases[] = {
        // The cover shows: the first cards, as far as the viewport and margin reach.
        { -300, 600, m, { 0, qsizetype((300 + m) / h) + 1 } },
        { 0, 600, m, { 0, qsizetype((600 + m) / h) + 1 } },
        // The middle: the margin on both sides.
        { 500 * h, 600, m, { qsizetype((500 * h - m) / h), qsizetype((500 * h + 600 + m) / h) + 1 } },
        // The end: up to the last card.
        { 999 * h, 600, m, { qsizetype((999 * h - m) / h), 1000 } },
        // Scrolled beyond the end (cards were deleted meanwhile): the last card.
        { 5000 * h, 600, 0, { 999, 1000 } },
        // A margin that would take too many cards: at most kMaxCards around the viewport's top.
        { 500 * h, 600, 1e9,
            { 500 - LWCardsPageWindow::kMaxCards / 4,
                500 - LWCardsPageWindow::kMaxCards / 4 + LWCardsPageWindow::kMaxCards } },
    };
    for (const Case& c : cases) {
        const LWCardsPageWindow::Range range = window.rangeForViewport(c.top, c.height, c.margin);
        EXPECT_EQ(range.first, c.range.first) << c.top;
        EXPECT_EQ(range.last, c.range.last) << c.top;
        EXPECT_LE(range.size(), LWCardsPageWindow::kMaxCards);
        // The spacers and the cards held add up to the whole column.
        double held = 0;
        for (qsizetype i = range.first; i < range.last; ++i)
            held += window.heightAt(i);
        EXPECT_DOUBLE_EQ(window.topSpacerHeight(range) + held + window.bottomSpacerHeight(range), 1000 * h);
    }

    // A jump shows the card a third of the way down the viewport.
    const LWCardsPageWindow::Range around = window.rangeAround(700, 900);
    EXPECT_TRUE(around.contains(700));
    EXPECT_EQ(around, window.rangeForViewport(700 * h - 300, 900));
}

TEST(LWCardsPageWindow, MeasuredHeightsFollowTheirCardsThroughInsertsDeletesAndMoves)
{
    LWCardsPageWindow window;
    window.setCards(slotsWithKeys({ 1, 2, 3, 4 }));
    window.setMeasuredHeight(2, 50);
    window.setMeasuredHeight(4, 70);
    const double e = window.estimatedHeight();

    struct Case {
        const char* change;
        std::initializer_list<qint64> keys;
        std::vector<double> heights;
    };
    const Case cases[] = {
        { "insert before", { 9, 1, 2, 3, 4 }, { e, e, 50, e, 70 } },
        { "delete", { 1, 3, 4 }, { e, e, 70 } },
        { "move to the front", { 4, 1, 2, 3 }, { 70, e, 50, e } },
        { "move after", { 1, 3, 4, 2 }, { e, e, 70, 50 } },
    };
    for (const Case& c : cases) {
        window.setCards(slotsWithKeys(c.keys));
        double offset = 0;
        qsizetype index = 0;
        for (qint64 key : c.keys) {
            EXPECT_EQ(window.indexOfKey(key), index) << c.change;
            EXPECT_EQ(window.heightAt(index), c.heights[index]) << c.change << " key " << key;
            EXPECT_EQ(window.offsetOf(index), offset) << c.change;
            offset += c.heights[index++];
        }
        EXPECT_EQ(window.totalHeight(), offset) << c.change;
    }
    // A card deleted and brought back by undo finds its height again.
    window.setCards(slotsWithKeys({ 1, 3 }));
    window.setCards(slotsWithKeys({ 1, 2, 3 }));
    EXPECT_EQ(window.heightAt(1), 50);
    EXPECT_FALSE(window.indexOfKey(4));
}

TEST(LWCardsPageWindow, HeightsAreKeptPerZoomLevelAndEstimatedOnce)
{
    LWCardsPageWindow window;
    window.setCards(studySlots(4));
    window.setMeasuredHeight(1, 100);
    window.setMeasuredHeight(2, 200);
    window.estimateFromMeasurements();
    EXPECT_EQ(window.heightAt(2), 150);
    // Later measurements do not re-estimate the deck.
    window.setMeasuredHeight(3, 1000);
    window.estimateFromMeasurements();
    EXPECT_EQ(window.heightAt(2), 1000);
    EXPECT_EQ(window.heightAt(3), 150);

    window.setZoomLevel(2);
    EXPECT_EQ(window.heightAt(0), LWCardsPageWindow::kEstimatedCardHeight * 2);
    EXPECT_EQ(window.totalHeight(), 4 * LWCardsPageWindow::kEstimatedCardHeight * 2);
    window.setMeasuredHeight(1, 240);
    window.setZoomLevel(1);
    EXPECT_EQ(window.heightAt(0), 100);
    EXPECT_EQ(window.totalHeight(), 100 + 200 + 1000 + 150);
    window.setZoomLevel(2);
    EXPECT_EQ(window.heightAt(0), 240);

    // Zoom levels that make no sense change nothing.
    window.setZoomLevel(0);
    window.setZoomLevel(-1);
    window.setZoomLevel(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(window.zoomLevel(), 2);
}

TEST(LWCardsPageWindow, HeightsThePageReportsAreCheckedBeforeTheyCount)
{
    LWCardsPageWindow window;
    window.setCards(studySlots(3));
    const double total = window.totalHeight();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        qint64 key;
        double height;
    };
    for (const Case& c : { Case { 1, nan }, Case { 1, inf }, Case { 1, -1 }, Case { 1, 2e6 }, Case { 99, 10 } })
        EXPECT_FALSE(window.setMeasuredHeight(c.key, c.height)) << c.key << " " << c.height;
    EXPECT_EQ(window.totalHeight(), total);
    EXPECT_FALSE(window.isMeasured(1));
    EXPECT_TRUE(window.setMeasuredHeight(1, 0));
    EXPECT_FALSE(window.setMeasuredHeight(1, 0));
}

TEST(LWCardsPageWindow, SequenceNumbersCountOnlyStudyCards)
{
    LWCardsPageWindow window;
    window.setCards({ { 1, false }, { 2, true }, { 3, true }, { 4, false }, { 5, true } });
    const qint64 before[] = { 0, 0, 1, 2, 2, 3 };
    for (qsizetype index = 0; index <= 5; ++index)
        EXPECT_EQ(window.studyCardsBefore(index), before[index]) << index;

    // Across many strides of the kept counts, every index (the ends of strides among them, and one
    // past the last slot) agrees with a running count.
    QList<LWCardsPageSlot> order;
    for (qint64 key = 0; key < 1000; ++key)
        order.append({ key, key % 7 != 0 && key % 11 != 3 });
    window.setCards(order);
    qint64 running = 0;
    for (qsizetype index = 0; index <= order.size(); ++index) {
        ASSERT_EQ(window.studyCardsBefore(index), running) << index;
        if (index < order.size())
            running += order[index].isStudyCard ? 1 : 0;
    }
    EXPECT_EQ(window.studyCardsBefore(order.size() + 5), running);
    window.setCards({});
    EXPECT_EQ(window.studyCardsBefore(3), 0);
}

TEST(LWCardsPageWindow, OffsetsInABigDeckMatchPlainSums)
{
    // 206,000 cards with a spread of measured heights: the trees agree with a running sum.
    constexpr qsizetype kCount = 206000;
    LWCardsPageWindow window;
    window.setCards(studySlots(kCount));
    std::vector<double> heights(kCount, window.estimatedHeight());
    for (qsizetype i = 0; i < kCount; i += 97) {
        heights[i] = double(20 + (i * 31) % 400);
        window.setMeasuredHeight(i + 1, heights[i]);
    }
    std::vector<double> offsets(kCount + 1, 0);
    std::partial_sum(heights.begin(), heights.end(), offsets.begin() + 1);
    for (qsizetype i : { qsizetype(0), qsizetype(1), qsizetype(96), qsizetype(97), qsizetype(12345), qsizetype(150000),
             kCount - 1, kCount }) {
        EXPECT_DOUBLE_EQ(window.offsetOf(i), offsets[i]) << i;
        if (i < kCount) {
            EXPECT_EQ(window.indexAtOffset(offsets[i] + heights[i] / 2), i) << i;
        }
    }
}

TEST(LWCardsPageWindow, TheSpacersOfADeckTooTallForThePageAreScaledDown)
{
    const struct {
        qint64 cards;
        double scale;
    } cases[] = {
        { 1000, 1.0 },
        // Exactly as tall as the spacers may be.
        { qint64(LWCardsPageWindow::kMaxSpacersHeight / LWCardsPageWindow::kEstimatedCardHeight), 1.0 },
        { 1000000, LWCardsPageWindow::kMaxSpacersHeight / (1000000 * LWCardsPageWindow::kEstimatedCardHeight) },
    };
    for (const auto& c : cases) {
        LWCardsPageWindow window;
        window.setCards(studySlots(c.cards));
        EXPECT_DOUBLE_EQ(window.spacerScale(), c.scale) << c.cards;
        // Wherever the window stands, the scaled spacers fit.
        for (const qsizetype first : { qsizetype(0), qsizetype(c.cards / 2), qsizetype(c.cards - 10) }) {
            const LWCardsPageWindow::Range range { first, first + 10 };
            EXPECT_LE((window.topSpacerHeight(range) + window.bottomSpacerHeight(range)) * window.spacerScale(),
                LWCardsPageWindow::kMaxSpacersHeight)
                << c.cards << " " << first;
        }
    }
}
