/*
 * Pins the list, map and index-path helpers, mostly through tables of inputs with expected
 * answers. Random helpers are tested in two ways: seeded generators check properties that hold for
 * any seed, and ScriptedBits feeds chosen values where the exact result matters. Missing values
 * appear as an empty optional or, for lists of pointers, as a null pointer.
 */
#include "PMArrayAdditions.h"
#include "PMDictionaryAdditions.h"
#include "PMIndexPathAdditions.h"

#include <QHash>
#include <QVariantMap>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {
// Hands out a fixed list of 32-bit values, so the fixed shuffle and removal algorithms can be pinned.
struct ScriptedBits {
    using result_type = quint32;
    // The range and the call operator give the type the shape of a standard random bit generator
    // with full 32-bit output.
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }
    QList<quint32> values;
    qsizetype next = 0;
    // The cursor also counts the draws, which lets a test check how many values an algorithm used.
    result_type operator()() { return values.at(next++); }
};

const QStringList kFive { "a", "b", "c", "d", "e" };
} // namespace

TEST(PMArrayAdditions, BoundsSafeAccess)
{
    // Covers both ends, one step beyond each, and the smallest 64-bit value, which a careless
    // conversion to a narrower index could turn into a valid one.
    const QList<std::pair<qint64, std::optional<QString>>> cases { { -1, std::nullopt }, { 0, "a" }, { 4, "e" },
        { 5, std::nullopt }, { std::numeric_limits<qint64>::min(), std::nullopt } };
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(pmBoundsSafeObjectAtIndex(kFive, index), expected) << index;

    EXPECT_EQ(pmFirstObject(kFive), QStringLiteral("a"));
    EXPECT_FALSE(pmFirstObject(QStringList()).has_value());
    EXPECT_EQ(pmSubarrayStartingAtIndex(kFive, 3), QStringList({ "d", "e" }));
    // A start equal to the size gives an empty list, as does a negative one.
    EXPECT_TRUE(pmSubarrayStartingAtIndex(kFive, 5).isEmpty());
    EXPECT_TRUE(pmSubarrayStartingAtIndex(kFive, -1).isEmpty());
}

TEST(PMArrayAdditions, NeighboursWrapOnlyWhenRotating)
{
    const QStringList list { "a", "b", "a", "c" };
    struct Case {
        std::optional<QString> object;
        bool rotate;
        std::optional<QString> after, before;
    };
    // In "a b a c", "a" is found at index 0, so it has nothing before it unless rotating, when the
    // last element "c" precedes it. For "c" at index 3, rotating wraps the next element round to
    // "a". An unknown or missing object has no neighbours even when rotating.
    const QList<Case> cases {
        { "a", false, "b", std::nullopt }, // the first occurrence counts
        { "a", true, "b", "c" },
        { "c", false, std::nullopt, "a" },
        { "c", true, "a", "a" },
        { "x", true, std::nullopt, std::nullopt },
        { std::nullopt, true, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object.value_or("(missing)").toStdString() + (c.rotate ? " rotating" : ""));
        EXPECT_EQ(pmObjectAfter(list, c.object, c.rotate), c.after);
        EXPECT_EQ(pmObjectBefore(list, c.object, c.rotate), c.before);
    }
    EXPECT_FALSE(pmObjectAfter(QStringList(), QStringLiteral("a"), true).has_value());
}

TEST(PMArrayAdditions, NullPointersAreMissing)
{
    auto one = std::make_shared<int>(1);
    auto two = std::make_shared<int>(2);
    QList<std::shared_ptr<int>> list;
    pmAddObjectIfNotNil(list, one);
    pmAddObjectIfNotNil(list, nullptr);
    // A direct append gets past the filter on purpose: the list is now one, null, two, which the
    // size of 3 confirms.
    list.append(nullptr);
    pmAddObjectIfNotNil(list, two);
    ASSERT_EQ(list.size(), 3);

    EXPECT_EQ(pmBoundsSafeObjectAtIndex(list, 2), two);
    EXPECT_EQ(pmBoundsSafeObjectAtIndex(list, 3), nullptr);
    // A null object is not searched for, although the list holds a null at index 1; a plain search
    // would find it and answer two.
    EXPECT_EQ(pmObjectAfter(list, nullptr, true), nullptr);
    // The first element has nothing before it, so rotating leads to the last one.
    EXPECT_EQ(pmObjectBefore(list, one, true), two);

    QRandomGenerator rng(1);
    // A count of -1 asks for as many as possible; the null is not eligible, so two of the three
    // elements come back.
    const auto chosen = pmSubarrayWith(list, -1, std::nullopt, rng);
    EXPECT_EQ(chosen.size(), 2);
    EXPECT_FALSE(chosen.contains(nullptr));

    QList<std::optional<int>> optionals;
    pmAddObjectIfNotNil(optionals, std::nullopt);
    pmAddObjectIfNotNil(optionals, 5);
    EXPECT_EQ(optionals, QList<std::optional<int>> { 5 });
}

TEST(PMArrayAdditions, TrimAndMapDropEmptyAndMissingResults)
{
    // Trimming touches only the ends: the tab inside "b\tc" stays, while "\n" becomes empty and is
    // dropped.
    EXPECT_EQ(
        pmArrayByTrimmingStringsAndRemovingEmptyOnes({ " a ", "\n", "", "b\tc\r\n" }), QStringList({ "a", "b\tc" }));

    const QList<int> numbers { 1, 2, 3, 4 };
    // Odd numbers map to nothing and are left out, and the result holds plain strings, not
    // optionals.
    const auto evens
        = pmMap(numbers, [](int n) { return n % 2 ? std::nullopt : std::optional<QString>(QString::number(n)); });
    EXPECT_EQ(evens, QStringList({ "2", "4" }));
    EXPECT_TRUE(pmMap(numbers, [](int) { return std::optional<int>(); }).isEmpty());
    EXPECT_TRUE(pmMap(QList<int>(), [](int n) { return std::optional<int>(n); }).isEmpty());
}

TEST(PMArrayAdditions, RandomSubarrayChoosesDistinctEligibleElements)
{
    for (quint32 seed = 0; seed < 20; ++seed) {
        QRandomGenerator rng(seed);
        const QStringList except { "b", "d" };
        // Three are requested and exactly three remain after the exclusions, so each seed must
        // give the same set; sorting removes the random order.
        QStringList three = pmSubarrayWith(kFive, 3, except, rng);
        std::sort(three.begin(), three.end());
        EXPECT_EQ(three, QStringList({ "a", "c", "e" }));

        // A request for more than the eligible elements stops at those three and does not loop or
        // repeat any.
        QStringList stopped = pmSubarrayWith(kFive, 10, except, rng);
        std::sort(stopped.begin(), stopped.end());
        EXPECT_EQ(stopped, QStringList({ "a", "c", "e" }));

        // Distinct means by value: two equal elements yield one choice.
        EXPECT_EQ(pmSubarrayWith(QStringList { "x", "x" }, 2, std::nullopt, rng), QStringList { "x" });
        EXPECT_EQ(pmSubarrayWith(kFive, -1, std::nullopt, rng).size(), 5); // negative: as many as there are
        EXPECT_EQ(pmSubarrayWith(kFive, 2, std::nullopt, rng).size(), 2);
    }
    QRandomGenerator rng(3);
    EXPECT_TRUE(pmSubarrayWith(QStringList(), 3, std::nullopt, rng).isEmpty());
    EXPECT_TRUE(pmSubarrayWith(kFive, 0, std::nullopt, rng).isEmpty());
}

TEST(PMArrayAdditions, RandomSubarrayIsRepeatableAndAsksTheBlock)
{
    // Two generators with the same seed must lead to the same elements in the same order.
    QRandomGenerator first(42), second(42);
    EXPECT_EQ(pmSubarrayWith(kFive, 4, std::nullopt, first), pmSubarrayWith(kFive, 4, std::nullopt, second));

    // The block sees the elements chosen so far: refusing any candidate that sorts before the latest
    // choice makes every result ascend.
    QRandomGenerator rng(9);
    const auto ascending = pmSubarrayWith(
        kFive, 5,
        [](const QString& candidate, const QStringList& chosen) {
            // Answering true refuses the candidate.
            return !chosen.isEmpty() && candidate < chosen.last();
        },
        rng);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    // The first candidate meets an empty choice and cannot be refused, so the result holds at
    // least one element and the sorted check is not passed by an empty list.
    EXPECT_FALSE(ascending.isEmpty());
}

TEST(PMArrayAdditions, ShuffleAndRemovalReduceA32BitValueModuloTheRest)
{
    // i = 0: r = 6 swaps 0 and 0 + 6 % 4 = 2; i = 1: 0xFFFFFFFF % 3 = 0 keeps; i = 2: 5 % 2 = 1 swaps 2 and 3.
    ScriptedBits bits { { 6, 0xFFFFFFFFu, 5, 123 } };
    QStringList list { "a", "b", "c", "d" };
    pmShuffle(list, bits);
    // The list goes from "a b c d" to "c b a d", stays so for the second draw, and ends as "c b d
    // a"; the fourth draw, 123 % 1 = 0, swaps nothing.
    EXPECT_EQ(list, QStringList({ "c", "b", "d", "a" }));
    EXPECT_EQ(bits.next, 4); // one draw per position, the last one included

    // 7 % 3 = 1 picks "b", and the other elements keep their order.
    ScriptedBits removal { { 7 } };
    QStringList three { "a", "b", "c" };
    EXPECT_EQ(pmRemoveRandomObject(three, removal), QStringLiteral("b"));
    EXPECT_EQ(three, QStringList({ "a", "c" }));
    QStringList empty;
    // The script's single value is used up, so a draw for the empty list would read past its end.
    EXPECT_FALSE(pmRemoveRandomObject(empty, removal).has_value());

    QRandomGenerator rng(5);
    QStringList shuffled = kFive;
    pmShuffle(shuffled, rng);
    // Sorting the shuffled copy back to the original shows that no element was lost or doubled.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, kFive);
    QStringList single { "only" };
    pmShuffle(single, rng);
    EXPECT_EQ(single, QStringList { "only" });

    EXPECT_FALSE(pmRandomObject(QStringList(), rng).has_value());
    // This call passes no generator, so only membership in the list can be checked.
    EXPECT_TRUE(kFive.contains(*pmRandomObject(kFive)));
}

TEST(PMDictionaryAdditions, DefaultOnlyForAbsentKeys)
{
    // A stored 0 and a stored empty string look like missing values but count as present; only the
    // absent key gets the 7.
    const QVariantMap map { { "zero", 0 }, { "empty", QString() } };
    EXPECT_EQ(pmObjectOrDefaultForKey(map, "zero", 7), QVariant(0));
    EXPECT_EQ(pmObjectOrDefaultForKey(map, "empty", 7), QVariant(QString()));
    EXPECT_EQ(pmObjectOrDefaultForKey(map, "none", 7), QVariant(7));
    const QHash<QString, int> hash { { "a", 1 } };
    EXPECT_EQ(pmObjectOrDefaultForKey(hash, "a", -1), 1);
    EXPECT_EQ(pmObjectOrDefaultForKey(hash, "b", -1), -1);
}

TEST(PMIndexPathAdditions, NeighboursAndAncestry)
{
    // The previous item is the sibling with the last index lowered by one, so { 1, 3 } gives { 1,
    // 2 }. At last index 0 it is the parent, as { 2, 0 } gives { 2 }; { 0 } and the empty path
    // have none.
    const QList<std::pair<PMIndexPath, std::optional<PMIndexPath>>> previous {
        { { 2, 0 }, PMIndexPath { 2 } },
        { { 0 }, std::nullopt },
        { { 1, 3 }, PMIndexPath { 1, 2 } },
        { {}, std::nullopt },
        { { 4, 0, 0 }, PMIndexPath { 4, 0 } },
    };
    for (const auto& [path, expected] : previous)
        EXPECT_EQ(pmIndexPathOfPreviousItem(path), expected) << path.size();

    // An empty path has no last index to raise, so advancing it starts at { 0 }.
    EXPECT_EQ(pmIndexPathByAdvancingLastIndex({}), PMIndexPath { 0 });
    EXPECT_EQ(pmIndexPathByAdvancingLastIndex({ 1, 2 }), PMIndexPath({ 1, 3 }));
    // A path follows another when it equals that one advanced: { 1, 3 } comes after { 1, 2 }, but
    // a changed parent, a skipped index or an extra level does not count. After the empty path
    // only { 0 } fits, not { 1 }.
    const QList<std::tuple<PMIndexPath, PMIndexPath, bool>> follows {
        { { 0 }, {}, true },
        { { 1, 3 }, { 1, 2 }, true },
        { { 2, 3 }, { 1, 2 }, false },
        { { 1, 4 }, { 1, 2 }, false },
        { { 1, 3, 0 }, { 1, 2 }, false },
        { { 1 }, {}, false },
    };
    for (const auto& [path, previous, expected] : follows)
        EXPECT_EQ(pmIndexPathFollows(path, previous), expected) << path.size() << " after " << previous.size();

    const PMIndexPath child { 1, 2, 0 };
    // An ancestor must be a shorter, non-empty prefix of { 1, 2, 0 }: the path itself, a sibling
    // branch such as { 1, 3 }, the empty path and a missing one all answer false.
    const QList<std::pair<std::optional<PMIndexPath>, bool>> ancestry {
        { PMIndexPath { 1, 2 }, true },
        { PMIndexPath { 1 }, true },
        { PMIndexPath { 1, 2, 0 }, false },
        { PMIndexPath { 1, 3 }, false },
        { PMIndexPath {}, false },
        { std::nullopt, false },
    };
    for (const auto& [ancestor, expected] : ancestry)
        EXPECT_EQ(pmIsDirectOrIndirectChildOfItemAtIndexPath(child, ancestor), expected);
}
