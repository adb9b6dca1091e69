/*
 * Arranges study cards into titled groups for an outline view: by text, by Leitner box, by weeks
 * since the last study or by difficulty. The three groupings that use ratings share one path:
 * sortedEntries() reads each card's statistics once and sorts, then a single pass appends every
 * card to its bucket, so each bucket keeps the sorted order. The caller's group builder makes the
 * groups and, for these three, decides whether titles carry counts. Null cards are dropped before
 * sorting and so appear in no group.
 */
#include "LWCardGroupingStrategy.h"

#include "LWLocalizedStrings.h"
#include "LWStudyStats.h"
#include "LWStudyTexts.h"
#include "LWValueTransformers.h"
#include "UserDefaults.h"

#include <QCollator>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

QString commonText(const char* key)
{
    return LWCommonLocalizedString(QString::fromLatin1(key));
}

// Chooses between three texts, for none, one and more cards, so that no title has to build a
// plural itself.
QString pluralizedCards(qint64 n)
{
    return lwPluralizeZero(
        n, commonText("PluralizeNoCards"), commonText("PluralizeOneCard"), commonText("PluralizeTwoOrMoreCards"));
}

// "%@ (%@)" with a title and the worded count.
QString titleWithCount(const QString& title, const QString& count)
{
    return QStringLiteral("%1 (%2)").arg(title, count);
}

// One card with what the groupings read of its statistics, read once.
struct Entry {
    std::shared_ptr<LWStudyCard> card;
    std::shared_ptr<const LWStudyStats> stats;
    // Worked out before sorting, so that comparing two cards does not fetch their statistics
    // again.
    LWStatsSortDescriptor::Key key;
};

// The cards with their statistics, sorted (stable) by the descriptor.
std::vector<Entry> sortedEntries(const LWStudyCardList& cards, const LWStatsSortDescriptor& descriptor)
{
    std::vector<Entry> entries;
    entries.reserve(size_t(cards.size()));
    for (const std::shared_ptr<LWStudyCard>& card : cards) {
        // Everything after this point dereferences the cards without a check and relies on nulls
        // being left out here.
        if (!card)
            continue;
        std::shared_ptr<const LWStudyStats> stats = card->studyStats();
        // Has to be read before the next line moves the statistics into the entry.
        const LWStatsSortDescriptor::Key key = LWStatsSortDescriptor::keyOf(*stats);
        entries.push_back({ card, std::move(stats), key });
    }
    // Cards that compare equal, such as all those without ratings, keep the order they had in the
    // input.
    std::stable_sort(entries.begin(), entries.end(),
        [&descriptor](const Entry& a, const Entry& b) { return descriptor.compareKeys(a.key, b.key) < 0; });
    return entries;
}

} // namespace

// --- LWStatsSortDescriptor -----------------------------------------------------------------------

LWStatsSortDescriptor::LWStatsSortDescriptor(QString key, bool ascending)
    : m_key(std::move(key))
    , m_ascending(ascending)
{
}

LWStatsSortDescriptor::Key LWStatsSortDescriptor::keyOf(const LWStudyStats& stats)
{
    return { stats.combinedConfidenceAndDifficulty(), stats.numberOfRatings() };
}

// The direction is applied here and not by swapping the arguments, which lets compareKeys() keep
// one rule that ignores it.
int LWStatsSortDescriptor::_compareFloat(double a, double b) const
{
    if (a < b)
        return m_ascending ? -1 : 1;
    if (a > b)
        return m_ascending ? 1 : -1;
    return 0;
}

// Combined values 50, 0 and 0.01 come out as 0.01, 50, 0 when ascending and as 50, 0.01, 0 when
// descending.
int LWStatsSortDescriptor::compareKeys(const Key& a, const Key& b) const
{
    // Cards without ratings (combined value 0) go after all others, whatever the direction.
    if (a.combined == 0)
        return b.combined == 0 ? 0 : 1;
    if (b.combined == 0)
        return -1;
    // Two cards at 0.01 with 2 and 5 ratings tie here and are then ordered by count: 2 first when
    // ascending, 5 first when descending. The tolerance of 2 to the power of -23, about
    // 0.00000012, also accepts a 0.01 that was rounded to single precision.
    const int result = _compareFloat(a.combined, b.combined);
    // Unsure-only cards (0.01) are told apart by how often they were rated.
    if (result == 0 && std::fabs(a.combined - 0.01) < std::ldexp(1.0, -23))
        return _compareFloat(double(a.numberOfRatings), double(b.numberOfRatings));
    return result;
}

int LWStatsSortDescriptor::compareObject(const LWStudyCard& p, const LWStudyCard& q) const
{
    // A card always equals itself, so its statistics need not be read.
    if (&p == &q)
        return 0;
    return compareKeys(keyOf(*p.studyStats()), keyOf(*q.studyStats()));
}

// May return fewer cards than it was given, since null entries are left out.
LWStudyCardList LWStatsSortDescriptor::sorted(const LWStudyCardList& cards) const
{
    LWStudyCardList result;
    result.reserve(cards.size());
    for (const Entry& entry : sortedEntries(cards, *this))
        result << entry.card;
    return result;
}

// --- Alphabetic ----------------------------------------------------------------------------------

LWTiledOutlineViewGroupList LWAlphabeticGroupingStrategy::groupStudyCards(
    const LWStudyCardList& cards, bool ascending, LWGroupBuilder& groupBuilder) const
{
    // The user's language orders the cards, whatever their case ("blau" beside "Bild", not after
    // "Zahlen"); case is folded first because the C locale's collation compares code points.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Keyed {
        QCollatorSortKey key;
        std::shared_ptr<LWStudyCard> card;
    };
    // Each card's sort key is computed once; comparing finished keys is cheaper than collating
    // both texts at every comparison.
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(cards.size()));
    for (const std::shared_ptr<LWStudyCard>& card : cards) {
        // A card without text gets the key of an empty string and so comes first when ascending.
        if (card)
            keyed.push_back({ collator.sortKey(card->plainTextTopOrBottom().value_or(QString()).toCaseFolded()), card });
    }
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed& a, const Keyed& b) {
        // Descending turns the comparison round instead of reversing the sorted list, so cards
        // with the same text keep their input order in both directions.
        const int c = a.key.compare(b.key);
        return ascending ? c < 0 : c > 0;
    });
    LWStudyCardList sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (Keyed& k : keyed)
        sorted << std::move(k.card);
    const QString arrow = ascending ? QStringLiteral("A \u2192 Z") : QStringLiteral("Z \u2192 A");
    // This grouping always states the count; it does not ask the builder as the others do.
    const QString title = titleWithCount(arrow, pluralizedCards(sorted.size()));
    return { groupBuilder.makeGroupWithTitle(title, sorted) };
}

// --- Leitner boxes -------------------------------------------------------------------------------

LWLeitnerGroupingStrategy::LWLeitnerGroupingStrategy(const UserDefaults* defaults)
    : m_defaults(defaults)
{
}

// The result includes the start box and lies between 4 and 20: a stored 3 gives 4, 12 stays 12 and
// 50 gives 20. With no stored value it is 5. Since it is never below 4, groupStudyCards() can size
// its boxes by it and use n - 1 as the last index.
qint64 LWLeitnerGroupingStrategy::_numberOfLeitnerBoxes() const
{
    // Without defaults of its own the strategy falls back to the application's standard ones.
    const UserDefaults& defaults = m_defaults ? *m_defaults : UserDefaults::standard();
    const std::optional<QVariant> value = defaults.objectForKey(QStringLiteral("LWNumberOfLeitnerBoxes"));
    if (!value)
        return 5;
    // The setting may hold anything (a URL command stores it unchecked): clamp it here.
    const qint64 n = UserDefaults::integerFromVariant(*value);
    if (n > 19)
        return 20;
    if (n < 5)
        return 4;
    return n;
}

// Counts back from the end of the list, which holds the newest rating, and stops at the first that
// is not 1. The ratings 1, 2, 1, 1 give 2; a list that is empty or ends in another rating gives 0.
qint64 LWLeitnerGroupingStrategy::_countCorrectRatingsInARow(const LWStudyStats& stats)
{
    const QList<qint64>& ratings = stats.pastResults();
    qint64 count = 0;
    for (auto it = ratings.crbegin(); it != ratings.crend() && *it == 1; ++it)
        ++count;
    return count;
}

LWTiledOutlineViewGroupList LWLeitnerGroupingStrategy::groupStudyCards(
    const LWStudyCardList& cards, bool ascending, LWGroupBuilder& groupBuilder) const
{
    // Read once, so the boxes and both uses of the limit below agree even if the setting changes.
    const qint64 n = _numberOfLeitnerBoxes();
    LWStudyCardList notStudied;
    std::vector<LWStudyCardList> boxes(static_cast<size_t>(n));
    for (const Entry& entry : sortedEntries(cards, LWStatsSortDescriptor(QStringLiteral("studyStats"), ascending))) {
        // A result of 0 means not studied. Other cards go to the box numbered by their run of
        // correct ratings, capped at the last box: with 5 boxes a run of 0 lands in the start box,
        // 3 in box 3 and 7 in box 4.
        if (entry.stats->mostRecentResult() == 0)
            notStudied << entry.card;
        else
            boxes[size_t(std::min(_countCorrectRatingsInARow(*entry.stats), n - 1))] << entry.card;
    }
    const bool counts = groupBuilder.includeCardCountsInTitles();

    LWTiledOutlineViewGroupList groups;
    const QString notStudiedTitle = commonText("LeitnerGroupTitleNotStudied");
    groups << groupBuilder.makeGroupWithTitle(
        counts ? titleWithCount(notStudiedTitle, pluralizedCards(notStudied.size())) : notStudiedTitle, notStudied);
    // Empty boxes get a group too, so there are always n + 1 groups and box b stands at index b +
    // 1. The direction changes only the order of cards within a box.
    for (qint64 box = 0; box < n; ++box) {
        const LWStudyCardList& boxCards = boxes[size_t(box)];
        const qint64 count = boxCards.size();
        QString title;
        if (!counts) {
            title = box == 0 ? QStringLiteral("Start Box") : QStringLiteral("Box %1").arg(box);
        } else if (box == 0) {
            title = titleWithCount(QStringLiteral("Start Box"),
                lwPluralizeZero(count, commonText("PluralizeNoDifficultCards"), commonText("PluralizeOneDifficultCard"),
                    commonText("PluralizeTwoOrMoreDifficultCards")));
        } else if (box <= 2) {
            // There are at least 4 boxes, so boxes 1 and 2 are never the capped last one. Their
            // cards have exactly one or two correct ratings in a row, which is what lets the title
            // say once or twice.
            const QVariantList frequency { commonText(
                box == 1 ? "LeitnerFrequencySpaceOnce" : "LeitnerFrequencySpaceTwice") };
            title = titleWithCount(QStringLiteral("Box %1").arg(box),
                lwPluralizeZero(count, LWStudyFormat(commonText("PluralizeLeitnerNoCardsRecalledFormat"), frequency),
                    LWStudyFormat(commonText("PluralizeLeitnerOneCardRecalledFormat"), frequency),
                    LWStudyFormat(commonText("PluralizeLeitnerTwoOrMoreCardsRecalledFormat"), frequency)));
        } else {
            title = titleWithCount(QStringLiteral("Box %1").arg(box), pluralizedCards(count));
        }
        groups << groupBuilder.makeGroupWithTitle(title, boxCards);
    }
    return groups;
}

// --- Last studied --------------------------------------------------------------------------------

LWLastStudiedGroupingStrategy::LWLastStudiedGroupingStrategy(LWRatingsClock clock)
    : m_clock(std::move(clock))
{
}

qint64 LWLastStudiedGroupingStrategy::_howManyWeeksAgoStudied(const LWStudyStats& stats) const
{
    // Tested before the date, so a card without a result counts as not studied whatever date it
    // carries.
    if (stats.mostRecentResult() == 0)
        return kNotStudied;
    const std::optional<QDateTime>& lastStudied = stats.lastStudied();
    // Rated but undated (old or foreign data): as old as it gets.
    if (!lastStudied || !lastStudied->isValid())
        return kLastBucket;
    const qint64 days = m_clock.daysBetween(*lastStudied, m_clock.currentDate());
    // Today, and a date after today (a clock that ran ahead), are this week's bucket 0.
    if (days <= 0)
        return 0;
    // Rounds up, so 1 to 7 days give bucket 1 and 8 days give bucket 2; anything beyond the last
    // bucket is held there.
    const qint64 weeks = qint64(std::ceil(float(double(days) / 7.0)));
    return std::min(weeks, kLastBucket);
}

QString LWLastStudiedGroupingStrategy::_groupTitleWithBase(
    const QString& base, const LWStudyCardList& cards, bool includeCardCounts)
{
    if (!includeCardCounts)
        return base;
    qint64 toDo = 0;
    // No null check is needed, as these lists are filled from sortedEntries().
    for (const std::shared_ptr<LWStudyCard>& card : cards) {
        if (_isToDo(card->studyStats()->combinedConfidenceAndDifficulty()))
            ++toDo;
    }
    // The to-do part appears only when at least one card counts: 12 cards with 3 to do read "12
    // cards — 3" and the localized word, inside the brackets.
    const QString suffix
        = toDo < 1 ? QString() : QStringLiteral(" \u2014 %1 %2").arg(toDo).arg(commonText("LastStudiedGroupingToDo"));
    return QStringLiteral("%1 (%2%3)").arg(base, pluralizedCards(cards.size()), suffix);
}

LWTiledOutlineViewGroupList LWLastStudiedGroupingStrategy::groupStudyCards(
    const LWStudyCardList& cards, bool ascending, LWGroupBuilder& groupBuilder) const
{
    LWStudyCardList notStudied;
    std::array<LWStudyCardList, kLastBucket + 1> buckets;
    for (const Entry& entry : sortedEntries(cards, LWStatsSortDescriptor(QStringLiteral("studyStats"), ascending))) {
        const qint64 weeks = _howManyWeeksAgoStudied(*entry.stats);
        // The marker for cards not studied has to be taken out before the clamp, which would turn
        // it into an ordinary bucket index.
        if (weeks == kNotStudied)
            notStudied << entry.card;
        else
            buckets[size_t(std::clamp<qint64>(weeks, 0, kLastBucket))] << entry.card;
    }
    const bool counts = groupBuilder.includeCardCountsInTitles();

    LWTiledOutlineViewGroupList groups;
    for (qint64 i = 0; i <= kLastBucket; ++i) {
        QString base;
        if (i == 0)
            base = commonText("LastStudiedGroupingStudiedToday");
        else if (i == 1)
            base = commonText("LastStudiedGroupingLastWeek");
        else if (i == kLastBucket)
            base = commonText("LastStudiedGroupingOlderCards");
        else
            base = LWStudyFormat(commonText("LastStudiedGroupingWeeksAgoFormat"), { i });
        groups << groupBuilder.makeGroupWithTitle(
            _groupTitleWithBase(base, buckets[size_t(i)], counts), buckets[size_t(i)]);
    }
    // Only empty groups at the end are removed; gaps in between stay. With cards in weeks 0 and 3
    // alone, groups 0 to 3 remain. If every bucket is empty, the isEmpty() test ends the loop.
    while (!groups.isEmpty() && groupBuilder.isEmptyGroup(*groups.last()))
        groups.removeLast();
    const QString notStudiedTitle = commonText("LastStudiedGroupingNotStudied");
    // Added after the trimming, so this group comes first and stays even when it has no cards.
    groups.prepend(groupBuilder.makeGroupWithTitle(
        counts ? titleWithCount(notStudiedTitle, pluralizedCards(notStudied.size())) : notStudiedTitle, notStudied));
    return groups;
}

// --- Difficulty ----------------------------------------------------------------------------------

LWDifficultyGroupingStrategy::Group LWDifficultyGroupingStrategy::_groupForCombinedValue(double combined)
{
    // The lower bound belongs to the higher group: 9.9 is Difficult, 10 and 79.9 are
    // SomewhatDifficult, and 80 is Memorized.
    if (combined < 10.0)
        return Difficult;
    return combined < 80.0 ? SomewhatDifficult : Memorized;
}

LWTiledOutlineViewGroupList LWDifficultyGroupingStrategy::groupStudyCards(
    const LWStudyCardList& cards, bool ascending, LWGroupBuilder& groupBuilder) const
{
    LWStudyCardList notStudied, difficult, somewhatDifficult, memorized;
    for (const Entry& entry : sortedEntries(cards, LWStatsSortDescriptor(QStringLiteral("studyStats"), ascending))) {
        // Has to come before the switch: the combined value 0 of a card without ratings is below
        // 10 and would count as Difficult.
        if (entry.stats->mostRecentResult() == 0) {
            notStudied << entry.card;
            continue;
        }
        switch (_groupForCombinedValue(entry.key.combined)) {
        case Difficult:
            difficult << entry.card;
            break;
        case SomewhatDifficult:
            somewhatDifficult << entry.card;
            break;
        default:
            memorized << entry.card;
            break;
        }
    }
    const bool counts = groupBuilder.includeCardCountsInTitles();
    // Counts are bare numbers here, as in "(12)", not the worded form the other groupings use.
    const auto make = [&](const char* key, const LWStudyCardList& groupCards) {
        const QString title = commonText(key);
        return groupBuilder.makeGroupWithTitle(
            counts ? QStringLiteral("%1 (%2)").arg(title).arg(groupCards.size()) : title, groupCards);
    };
    // The groups are made in one fixed order, so the builder gets the same sequence of calls for
    // both directions.
    auto difficultGroup = make("DifficultyGroupingDifficultCards", difficult);
    auto somewhatGroup = make("DifficultyGroupingSomewhatDifficult", somewhatDifficult);
    auto memorizedGroup = make("DifficultyGroupingMemorized", memorized);
    auto notStudiedGroup = make("DifficultyGroupingNotStudied", notStudied);
    // Here the direction also turns the groups round, not just the cards within them. The group of
    // cards not studied stays in front either way.
    if (ascending)
        return { notStudiedGroup, difficultGroup, somewhatGroup, memorizedGroup };
    return { notStudiedGroup, memorizedGroup, somewhatGroup, difficultGroup };
}
