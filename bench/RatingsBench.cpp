// Grouping a big deck for the ratings view, against a baseline measured in the same run.
//
//   grouping_ratio = median over the four groupings (alphabetic, Leitner boxes, last studied,
//                    difficulty) of the time to group 20,000 study cards
//                  / the time to sort the same 20,000 card pointers by their last-studied date with
//                    std::sort
// The cards look like dictionary cards (card-like HTML) with rating histories of 0 to 12 ratings
// spread over the last 60 days. The figure is the median of 7 rounds; each round measures every
// grouping and the baseline once, in turn.
#include "BenchCardText.h"
#include "BenchMetrics.h"
#include "LWCardGroupingStrategy.h"
#include "LWStudyStats.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr int kDeckSize = 20000;
constexpr int kRounds = 7;

struct CountingBuilder : LWGroupBuilder {
    std::shared_ptr<LWTiledOutlineViewGroup> makeGroupWithTitle(
        const QString& title, const LWStudyCardList& cards) override
    {
        return LWTiledOutlineViewGroup::groupEntryWithRepresentedObject(title, cards);
    }
    bool isEmptyGroup(const LWTiledOutlineViewGroup& group) override
    {
        return group.representedEntryObjects().isEmpty();
    }
    bool includeCardCountsInTitles() override { return true; }
};

LWStudyCardList benchDeckCards()
{
    std::mt19937 random(20000);
    std::uniform_int_distribution<int> count(0, 12);
    std::uniform_int_distribution<int> rating(1, 3);
    std::uniform_int_distribution<int> daysAgo(0, 60);
    const QDateTime now = QDateTime::currentDateTime();
    LWStudyCardList cards;
    cards.reserve(kDeckSize);
    for (int i = 0; i < kDeckSize; ++i) {
        auto card = LWStudyCard::studyCardWithTop(benchCardHtml(random, "top"), benchCardHtml(random, "bottom"), i + 1);
        QList<qint64> ratings;
        for (int n = count(random); n > 0; --n)
            ratings << rating(random);
        auto stats = std::make_shared<LWStudyStats>(ratings);
        if (!ratings.isEmpty())
            stats->setLastStudied(now.addDays(-daysAgo(random)).addSecs(-(i % 3600)));
        card->setStudyStats(stats);
        cards << card;
    }
    return cards;
}

// The middle value, or the mean of the middle two for an even count (the four groupings).
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void RatingsGrouping(benchmark::State& state)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    const LWStudyCardList cards = benchDeckCards();
    const LWAlphabeticGroupingStrategy alphabetic;
    const LWLeitnerGroupingStrategy leitner(&defaults);
    const LWLastStudiedGroupingStrategy lastStudied;
    const LWDifficultyGroupingStrategy difficulty;
    const LWAbstractCardGroupingStrategy* strategies[] = { &alphabetic, &leitner, &lastStudied, &difficulty };
    for (auto _ : state) {
        std::vector<double> ratios;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> groupings;
            for (const LWAbstractCardGroupingStrategy* strategy : strategies) {
                CountingBuilder builder;
                groupings.push_back(benchSecondsOf([&] {
                    LWTiledOutlineViewGroupList groups = strategy->groupStudyCards(cards, true, builder);
                    benchmark::DoNotOptimize(groups);
                }));
            }
            const double baseline = benchSecondsOf([&] {
                std::vector<LWStudyCard*> pointers;
                pointers.reserve(size_t(cards.size()));
                for (const auto& card : cards)
                    pointers.push_back(card.get());
                std::sort(pointers.begin(), pointers.end(), [](const LWStudyCard* a, const LWStudyCard* b) {
                    return a->studyStats()->lastStudied() < b->studyStats()->lastStudied();
                });
                benchmark::DoNotOptimize(pointers);
            });
            ratios.push_back(median(groupings) / baseline);
        }
        benchReportRounds("grouping_ratio", ratios);
    }
}

} // namespace

BENCHMARK(RatingsGrouping)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
