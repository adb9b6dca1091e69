// The grouping strategies of the ratings view and the order of cards inside their groups.
#include "LWCardGroupingStrategy.h"
#include "LWRatingsTestSupport.h"
#include "LWReversedStudyCard.h"
#include "UserDefaults.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lwtest;

namespace {

// A card without a question adds an empty text, so the result has one entry per card and positions
// stay comparable.
QStringList tops(const LWStudyCardList& cards)
{
    QStringList result;
    for (const auto& card : cards)
        result << card->top().value_or(QString());
    return result;
}

// Cards of every kind of record: wrong last (most difficult), unsure only (1 and 3 ratings), right
// last, and unrated.
LWStudyCardList mixedCards()
{
    // UnratedLastInBothDirections picks cards out of this list by index: 0 is new1, 1 is right, 2
    // is unsure3 and 4 is unsure1. Changing the order here changes what its compareObject() checks
    // compare.
    return { studyCard(QStringLiteral("new1")), studyCard(QStringLiteral("right"), { 1, 1 }),
        studyCard(QStringLiteral("unsure3"), { 3, 3, 3 }), studyCard(QStringLiteral("wrong"), { 1, 2 }),
        studyCard(QStringLiteral("unsure1"), { 3 }), studyCard(QStringLiteral("new2")) };
}

// Gives each test its own defaults file in a fresh temporary folder, so a number of boxes stored
// by one test cannot reach the next.
class LeitnerBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test mode points the standard locations at separate test folders, away from the user's
        // own data.
        QStandardPaths::setTestModeEnabled(true);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
    }
    // Declared before the defaults and therefore destroyed after them: the folder still exists
    // while the UserDefaults object goes away.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
};

} // namespace

TEST(LWStatsSortDescriptor, UnratedLastInBothDirections)
{
    const LWStudyCardList cards = mixedCards();
    const LWStatsSortDescriptor ascending(QStringLiteral("studyStats"), true);
    EXPECT_EQ(tops(ascending.sorted(cards)), QStringList({ "wrong", "unsure1", "unsure3", "right", "new1", "new2" }));
    // Only the rated cards turn round. The new cards stay at the end and keep their input order,
    // which simply reversing the ascending result would break by putting new2 first.
    EXPECT_EQ(tops(ascending.reversedSortDescriptor().sorted(cards)),
        QStringList({ "right", "unsure3", "unsure1", "wrong", "new1", "new2" }));
    EXPECT_EQ(ascending.reversedSortDescriptor().key(), QStringLiteral("studyStats"));

    // Equal values other than the unsure-only one compare equal; the same card too.
    const auto a = studyCard(QStringLiteral("a"), { 1, 1 });
    const auto b = studyCard(QStringLiteral("b"), { 1, 1 });
    EXPECT_EQ(ascending.compareObject(*a, *b), 0);
    EXPECT_EQ(ascending.compareObject(*a, *a), 0);
    // Both cards have nothing but unsure ratings, yet they do not tie: the one with a single
    // rating comes before the one with three.
    EXPECT_EQ(ascending.compareObject(*cards[4], *cards[2]), -1);
    EXPECT_EQ(ascending.compareObject(*cards[0], *cards[1]), 1);
    // The same sign as in the ascending check above: comparing an unrated card with a rated one is
    // not negated by reversing, and that is what keeps unrated cards last.
    EXPECT_EQ(ascending.reversedSortDescriptor().compareObject(*cards[0], *cards[1]), 1);
}

TEST(LWDifficultyGroupingStrategy, ThresholdsOrderAndTitles)
{
    using S = LWDifficultyGroupingStrategy;
    // A limit belongs to the easier group: 9.99 is still difficult and 10.0 is not, 79.99 is not
    // yet memorized and 80.0 is. Negative values count as difficult.
    const std::pair<double, S::Group> values[]
        = { { -50, S::Difficult }, { 0.01, S::Difficult }, { 9.99, S::Difficult }, { 10.0, S::SomewhatDifficult },
              { 79.99, S::SomewhatDifficult }, { 80.0, S::Memorized }, { 100, S::Memorized } };
    for (const auto& [value, group] : values)
        EXPECT_EQ(S::_groupForCombinedValue(value), group) << value;

    RecordingBuilder builder;
    const LWStudyCardList cards = mixedCards();
    const auto ascending = S().groupStudyCards(cards, true, builder);
    // The six cards are spread 2 + 3 + 0 + 1, so each lands in exactly one group, and the group
    // without cards is listed all the same.
    EXPECT_EQ(titles(ascending),
        QStringList({ "Not Studied (2)", "Difficult Cards (3)", "Somewhat Difficult (0)", "Memorized (1)" }));
    EXPECT_EQ(tops(ascending[1]->representedEntryObjects()), QStringList({ "wrong", "unsure1", "unsure3" }));
    // One question covers all four titles; asking once per group would give 4.
    EXPECT_EQ(builder.countQuestions, 1);
    EXPECT_EQ(tops(cards), tops(mixedCards())) << "the input keeps its order";

    builder.counts = false;
    // Descending reverses the three difficulty groups only; the unstudied cards keep the first
    // place.
    EXPECT_EQ(titles(S().groupStudyCards(cards, false, builder)),
        QStringList({ "Not Studied", "Memorized", "Somewhat Difficult", "Difficult Cards" }));
    EXPECT_EQ(titles(S().groupStudyCards({}, true, builder)).size(), 4);
}

TEST(LWAlphabeticGroupingStrategy, OneGroupWithTheCountAlways)
{
    RecordingBuilder builder;
    builder.counts = false;
    // The markup must not take part in the ordering. Compared as raw text, "<" (0x3C) would put
    // the banana card before "Apple" (0x41).
    const LWStudyCardList cards = { studyCard(QStringLiteral("<b>banana</b>")), studyCard(QStringLiteral("Apple")),
        studyCard(QStringLiteral("cherry")) };
    const auto up = LWAlphabeticGroupingStrategy().groupStudyCards(cards, true, builder);
    ASSERT_EQ(up.size(), 1);
    // The builder has counts switched off, but this title carries its count regardless.
    EXPECT_EQ(up[0]->representedGroupObject(), QStringLiteral("A → Z (3 cards)"));
    EXPECT_EQ(tops(up[0]->representedEntryObjects()), QStringList({ "Apple", "<b>banana</b>", "cherry" }));
    const auto down = LWAlphabeticGroupingStrategy().groupStudyCards(cards.mid(0, 1), false, builder);
    EXPECT_EQ(down[0]->representedGroupObject(), QStringLiteral("Z → A (1 card)"));
    EXPECT_EQ(
        titles(LWAlphabeticGroupingStrategy().groupStudyCards({}, true, builder)), QStringList({ "A → Z (no cards)" }));
}

TEST(LWAlphabeticGroupingStrategy, OrdersByTheLanguageWhateverTheCase)
{
    RecordingBuilder builder;
    builder.counts = false;
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QLocale before;
    struct Case {
        QLocale locale;
        LWStudyCardList cards;
        QStringList expected;
    };
    const QList<Case> cases {
        { QLocale::c(),
            { studyCard(QStringLiteral("blau")), studyCard(QStringLiteral("Zahlen")), studyCard(QStringLiteral("Bild")),
                studyCard(QStringLiteral("apfel")) },
            { "apfel", "Bild", "blau", "Zahlen" } },
        { QLocale(QLocale::German, QLocale::Germany),
            { studyCard(QStringLiteral("rot")), studyCard(QStringLiteral("\u00c4pfel")), studyCard(QStringLiteral("Zahlen")),
                studyCard(QStringLiteral("fett")), studyCard(QStringLiteral("Hund")) },
            { "\u00c4pfel", "fett", "Hund", "rot", "Zahlen" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The strategy is handed no locale, so the one of the case has to be the default before
        // the cards are grouped.
        QLocale::setDefault(c.locale);
        const auto groups = LWAlphabeticGroupingStrategy().groupStudyCards(c.cards, true, builder);
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(tops(groups[0]->representedEntryObjects()), c.expected);
    }
    QLocale::setDefault(before);
}

TEST_F(LeitnerBoxes, NumberOfBoxesIsClampedInTheStrategy)
{
    // One strategy object serves the whole loop below, so a stored number must take effect on the
    // next call without building a new strategy.
    const LWLeitnerGroupingStrategy strategy(defaults.get());
    EXPECT_EQ(strategy._numberOfLeitnerBoxes(), 5);
    // The result stays within 4 and 20, and text that is no number gives 4. The last value needs
    // more than 32 bits: cut down to 32 it would be 0 and end up as 4 instead of 20.
    const std::pair<QVariant, qint64> settings[] = { { 3, 4 }, { 12, 12 }, { 25, 20 }, { -7, 4 },
        { QStringLiteral("lots"), 4 }, { QVariant::fromValue(qint64(1) << 40), 20 } };
    RecordingBuilder builder;
    for (const auto& [value, boxes] : settings) {
        defaults->setObject(QStringLiteral("LWNumberOfLeitnerBoxes"), value);
        EXPECT_EQ(strategy._numberOfLeitnerBoxes(), boxes) << value.toString().toStdString();
        // A run of 40 right answers is longer than the largest number of boxes, yet it must not
        // add a box. The extra group is the one for unstudied cards.
        EXPECT_EQ(
            strategy.groupStudyCards({ studyCard(QStringLiteral("x"), QList<qint64>(40, 1)) }, true, builder).size(),
            boxes + 1);
    }
}

TEST_F(LeitnerBoxes, RunsOfRightAnswersAndTitles)
{
    // The run is counted back from the latest rating to the first that is not 1, so { 1, 1, 2, 1,
    // 1 } gives 2 and a final 3 gives 0. It is not capped here: 30 stays 30, and the grouping puts
    // it into the last box.
    const std::pair<QList<qint64>, qint64> runs[]
        = { { { 1, 1, 2, 1, 1 }, 2 }, { { 1, 1, 3 }, 0 }, { QList<qint64>(30, 1), 30 }, { { 2 }, 0 }, { {}, 0 } };
    for (const auto& [ratings, run] : runs)
        EXPECT_EQ(LWLeitnerGroupingStrategy::_countCorrectRatingsInARow(LWStudyStats(ratings)), run);

    const LWStudyCardList cards
        = { studyCard(QStringLiteral("two"), { 1, 1, 2, 1, 1 }), studyCard(QStringLiteral("unsure"), { 1, 1, 3 }),
              studyCard(QStringLiteral("many"), QList<qint64>(30, 1)), studyCard(QStringLiteral("one"), { 2, 1 }),
              studyCard(QStringLiteral("wrong"), { 2 }), studyCard(QStringLiteral("new")) };
    RecordingBuilder builder;
    const auto groups = LWLeitnerGroupingStrategy(defaults.get()).groupStudyCards(cards, true, builder);
    // With the default of five boxes, the start box takes runs of 0 and boxes 1 to 3 their own
    // number. Box 4 takes the run of 30 too, and its title names no number of recalls.
    EXPECT_EQ(titles(groups),
        QStringList({ "Not Studied (1 card)", "Start Box (2 difficult cards)", "Box 1 (1 card correctly recalled once)",
            "Box 2 (1 card correctly recalled twice)", "Box 3 (no cards)", "Box 4 (1 card)" }));
    // The input has the unsure card first; inside a box the cards are sorted by difficulty, so the
    // wrong one leads.
    EXPECT_EQ(tops(groups[1]->representedEntryObjects()), QStringList({ "wrong", "unsure" }));
    EXPECT_EQ(tops(groups[5]->representedEntryObjects()), QStringList({ "many" }));
    builder.counts = false;
    // Descending leaves the order of the boxes as it is, and without cards every box is still
    // listed.
    EXPECT_EQ(titles(LWLeitnerGroupingStrategy(defaults.get()).groupStudyCards({}, false, builder)),
        QStringList({ "Not Studied", "Start Box", "Box 1", "Box 2", "Box 3", "Box 4" }));
}

TEST(LWLastStudiedGroupingStrategy, WeeklyBucketsByCalendarDay)
{
    const LWLastStudiedGroupingStrategy strategy(juneClock());
    // Today is 15 June 2026 for this clock. The bucket is the number of calendar days divided by 7
    // and rounded up, with 7 as the limit: 8 June is 7 days back and gives 1, 7 June gives 2, 4
    // May is 42 days back and gives 6, and 3 May gives 7.
    struct Case {
        std::optional<QDateTime> lastStudied;
        qint64 bucket;
    } cases[] = {
        { at(2026, 6, 15, 0), 0 },
        { at(2026, 6, 14, 23), 1 },
        { at(2026, 6, 8), 1 },
        { at(2026, 6, 7), 2 },
        { at(2026, 5, 4), 6 },
        { at(2026, 5, 3), 7 },
        { at(2020, 1, 1), 7 },
        // A date after today counts as today; a rated card without a date is old.
        { at(2026, 6, 16), 0 },
        { at(2027, 1, 1), 0 },
        { std::nullopt, 7 },
    };
    for (const Case& c : cases) {
        LWStudyStats stats({ 1 });
        stats.setLastStudied(c.lastStudied);
        EXPECT_EQ(strategy._howManyWeeksAgoStudied(stats), c.bucket)
            << (c.lastStudied ? c.lastStudied->toString(Qt::ISODate).toStdString() : "none");
    }
    // Having no ratings at all is told apart from being rated without a date, which fell into
    // bucket 7 above.
    EXPECT_EQ(strategy._howManyWeeksAgoStudied(LWStudyStats()), LWLastStudiedGroupingStrategy::kNotStudied);
}

TEST(LWLastStudiedGroupingStrategy, TitlesToDoCountsAndTrailingEmptyBuckets)
{
    const LWLastStudiedGroupingStrategy strategy(juneClock());
    // 26 May is 20 days before the clock's today, which makes bucket 3. The card dated in
    // September counts as studied today, so that bucket holds three cards, of which only the
    // unsure one is to do.
    const LWStudyCardList cards
        = { studyCard(QStringLiteral("today-right"), { 1, 1, 1, 1, 1, 1, 1, 1 }, at(2026, 6, 15)),
              studyCard(QStringLiteral("today-unsure"), { 3 }, at(2026, 6, 15)),
              studyCard(QStringLiteral("three-weeks"), { 2 }, at(2026, 5, 26)), studyCard(QStringLiteral("new")),
              studyCard(QStringLiteral("future"), { 1, 1, 1, 1, 1, 1, 1, 1 }, at(2026, 9, 1)) };
    RecordingBuilder builder;
    const auto groups = strategy.groupStudyCards(cards, true, builder);
    // Empty weeks between filled ones keep their place, while those after the last filled week are
    // dropped.
    EXPECT_EQ(titles(groups),
        QStringList({ "Not Studied (1 card)", "Studied Today (3 cards — 1 to do)", "Last Week (no cards)",
            "2 Weeks Ago (no cards)", "3 Weeks Ago (1 card — 1 to do)" }));
    EXPECT_EQ(builder.countQuestions, 1);
    // The limit is the one at which the difficulty grouping calls a card memorized.
    EXPECT_TRUE(LWLastStudiedGroupingStrategy::_isToDo(79.99));
    EXPECT_FALSE(LWLastStudiedGroupingStrategy::_isToDo(80.0));

    builder.counts = false;
    // Without cards every weekly bucket is a trailing empty one, so only the unstudied group is
    // left.
    EXPECT_EQ(titles(strategy.groupStudyCards({}, true, builder)), QStringList({ "Not Studied" }));
    // The direction does not change the order of the weeks.
    EXPECT_EQ(titles(strategy.groupStudyCards(cards, false, builder)),
        QStringList({ "Not Studied", "Studied Today", "Last Week", "2 Weeks Ago", "3 Weeks Ago" }));
}
