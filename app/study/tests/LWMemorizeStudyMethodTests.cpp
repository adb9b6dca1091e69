/*
 * Exercises the two study methods as the page uses them: cards are rated by index, and the tests
 * check where each rated card goes, which counts and statistics change, and which JSON the page
 * gets back. Tests on the fixture build their method through make() or wire it to the same
 * recording delegate, so the delegate's log shows what was reported. Clock, random numbers and
 * texts come from the test environment, which makes durations, shuffles and titles predictable.
 * The tests after the fixture's ones cover the conversion of loose page values, a page object that
 * outlives its method, and the typing settings.
 */
#include "LWBlurredStudyMethodController.h"
#include "LWCoverStyle.h"
#include "LWMemorizeStudyMethod.h"
#include "LWReversedStudyCard.h"
#include "LWStudyTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// The environment and the delegate belong to the fixture, so methods made in one test share them.
// Loops over cases therefore have to reset whatever an earlier case leaves behind and a later one
// checks.
class LWMemorizeStudyMethodTest : public ::testing::Test {
protected:
    // The default settings object is built anew on each call, so a setting cannot leak from one
    // method to the next. A test that needs a setting, such as shuffling, passes its own object
    // with the value already stored.
    std::shared_ptr<LWMemorizeStudyMethod> make(const LWStudyCardList& cards, qint64 direction = 0,
        std::shared_ptr<LWCUserDocumentSettings> settings = std::make_shared<LWCUserDocumentSettings>())
    {
        auto method = std::make_shared<LWMemorizeStudyMethod>(
            cards, direction, nullptr, std::move(settings), test.environment());
        // The method gets a plain pointer to a fixture member. This holds because the methods are
        // locals of the test body and are gone before the fixture is destroyed.
        method->setDelegate(&delegate);
        return method;
    }

    // Tests change the random values, strings and clock here directly. Random values must be in
    // place before make(), while the clock may also move afterwards, which is how a session gets
    // its length.
    LWStudyTestEnvironment test;
    LWRecordingStudyMethodDelegate delegate;
};

// Asks for the target position first and rates second, because the page depends on both answers
// agreeing: the place that was announced must be the place where the card ends up.
TEST_F(LWMemorizeStudyMethodTest, UnsureAndHardRatingsMoveTheCardAndTellWhereTheNextCardIs)
{
    struct Case {
        const char* name;
        qint64 count;
        qint64 index;
        bool hard;
        // Index of the card in the list after the move, not a distance from its old place.
        qint64 position;
        // Tells whether the page must step to the next index. A card moved later leaves its index
        // to its successor, so the page stays; a card moved to an earlier place pushes the ones
        // between up by one, so the next card is one index further.
        bool advance;
    };
    // Unsure aims 7 places later and hard 3. From index 6 of 10, hard gives 9, the last index, and
    // still fits. From index 7 it gives 10, which is too far, and the card lands at 1; unsure from
    // index 5 gives 12 and lands at 3. With one card there is nowhere to go, so it stays at 0 and
    // the page is told to advance.
    const Case cases[] = {
        { "unsure near the start shows the card 7 cards later", 10, 0, false, 7, false },
        { "unsure too near the end wraps to before its place", 10, 5, false, 3, true },
        { "hard that just fits goes to the last place", 10, 6, true, 9, false },
        { "hard too near the end wraps", 10, 7, true, 1, true },
        { "a single card stays", 1, 0, true, 0, true },
        { "a single card stays (unsure)", 1, 0, false, 0, true },
        { "unsure in a long list", 20, 2, false, 9, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto method = make(lwStudyTestCards(c.count));
        // The key is taken before rating, since afterwards the same index may hold another card.
        const qint64 key = method->cardsToStudy().at(c.index)->primaryKey();
        const qint64 asked = c.hard ? method->js_insertionIndexWhenRatingCardAsHardAtIndex(c.index)
                                    : method->js_insertionIndexWhenRatingCardAsUnsureAtIndex(c.index);
        EXPECT_EQ(asked, c.position);
        EXPECT_EQ(lwKeys(method->cardsToStudy()), lwKeys(lwStudyTestCards(c.count))) << "asking moves nothing";
        const bool advance = c.hard ? method->js_rateCardAsHardAtIndex(c.index, 5)
                                    : method->js_rateCardAsUnsureAtIndex(c.index, 5);
        EXPECT_EQ(advance, c.advance);
        EXPECT_EQ(method->cardsToStudy().at(c.position)->primaryKey(), key);
        EXPECT_EQ(method->cardsToStudy().size(), c.count);
    }
}

// Follows one card through a run of ratings. It is alone in the list, so index 0 remains valid
// even after a hard or unsure rating that would otherwise move it.
TEST_F(LWMemorizeStudyMethodTest, SessionRecordsFollowTheRatingsAndTheCardsGetTheirRatingCodes)
{
    struct Case {
        const char* name;
        QList<qint64> earlierRatings;
        QStringList ratings;
        bool justLearned, confirmed, difficult;
        QList<qint64> storedRatings;
    };
    // The stored codes are 1 for easy, 2 for hard and 3 for unsure, appended to the earlier ones.
    // Earlier ratings decide the outcome: hard then easy makes a new card learned, but a card that
    // already had a rating stays difficult for this session.
    const Case cases[] = {
        { "new card, hard then easy: learned", {}, { "hard", "easy" }, true, false, false, { 2, 1 } },
        { "studied card, hard then easy: still difficult", { 1 }, { "hard", "easy" }, false, false, true, { 1, 2, 1 } },
        { "studied card rated easy: confirmed", { 2 }, { "easy" }, false, true, false, { 2, 1 } },
        { "new card unsure", {}, { "unsure" }, false, false, true, { 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = lwStudyTestCard(1, c.earlierRatings);
        auto method = make({ card });
        for (const QString& rating : c.ratings) {
            if (rating == QLatin1String("easy"))
                method->js_rateCardAsEasyAtIndex(0, 0);
            else if (rating == QLatin1String("unsure"))
                method->js_rateCardAsUnsureAtIndex(0, 0);
            else
                method->js_rateCardAsHardAtIndex(0, 0);
        }
        const _LWMemorizedCardStats& record = method->statisticsByCardPrimaryKey().value(1);
        EXPECT_EQ(record.didJustLearn, c.justLearned);
        EXPECT_EQ(record.didConfirmAsMemorized, c.confirmed);
        EXPECT_EQ(record.isDifficultCard, c.difficult);
        // Builds a list with one entry of 1 per rating, so two ratings of 0 seconds must give { 1,
        // 1 }.
        EXPECT_EQ(record.studySessionTimesInSeconds, QList<qint64>(c.ratings.size(), 1)) << "0 seconds count as 1";
        EXPECT_EQ(card->studyStats()->pastResults(), c.storedRatings);
        EXPECT_EQ(delegate.calls.size(), c.ratings.size());
        // The delegate outlives the case, so without this the call count of the next case would
        // include these calls.
        delegate.calls.clear();
    }
}

// With direction 2 each card appears twice, the reversal carrying the negated key. The ratings of
// the two entries must stay apart although both belong to the same card object.
TEST_F(LWMemorizeStudyMethodTest, BothDirectionsMakeSeparateEntriesWhoseRatingsLandOnTheirOwnStatistics)
{
    auto cards = lwStudyTestCards(3);
    auto method = make(cards, 2);
    EXPECT_EQ(lwKeys(method->cardsToStudy()), QStringLiteral("1 -1 2 -2 3 -3"));

    // Index 1 holds key -1; 1 + 3 puts it at index 4, and keys 2, -2 and 3 each move down one
    // place.
    method->js_rateCardAsHardAtIndex(1, 4); // the reversal of card 1 is shown again 3 cards later
    method->js_rateCardAsEasyAtIndex(0, 4);
    EXPECT_EQ(lwKeys(method->cardsToStudy()), QStringLiteral("1 2 -2 3 -1 -3"));
    EXPECT_EQ(cards[0]->studyStats()->pastResults(), QList<qint64> { 1 });
    EXPECT_EQ(cards[0]->reverseStudyStats()->pastResults(), QList<qint64> { 2 });
    EXPECT_EQ(lwJsonObject(method->js_cardAtIndex(0))[QStringLiteral("rating")].toString(), QStringLiteral("easy"));
    // Index 4 is where the reversal landed. Its top is the answer text, and its sequence is still
    // 1, so that number does not follow the position in the list.
    const QJsonObject reversed = lwJsonObject(method->js_cardAtIndex(4));
    EXPECT_EQ(reversed[QStringLiteral("rating")].toString(), QStringLiteral("hard"));
    EXPECT_TRUE(reversed[QStringLiteral("reversed")].toBool());
    EXPECT_EQ(reversed[QStringLiteral("top")].toString(), QStringLiteral("a1"));
    EXPECT_EQ(reversed[QStringLiteral("sequence")].toInt(), 1);
    // Six entries less the two rated ones. A card and its reversal count separately.
    EXPECT_EQ(method->js_numberOfUnratedCards(), 4);

    // Unsure then easy moves the key between the sets; it counts once.
    method->js_rateCardAsUnsureAtIndex(4, 1);
    EXPECT_EQ(method->js_numberOfHardCards(), 0);
    EXPECT_EQ(method->js_numberOfUnsureCards(), 1);
    // Index 4 is still the right one: 4 + 7 lies beyond the six entries and the unsure rating
    // leaves the card where it was. Had it moved, this call would rate another entry and the
    // unsure count would stay at 1.
    method->js_rateCardAsEasyAtIndex(4, 1);
    EXPECT_EQ(method->js_numberOfUnsureCards(), 0);
    EXPECT_EQ(method->js_numberOfEasyCards(), 2);
    EXPECT_EQ(method->js_numberOfUnratedCards(), 4);
}

// A new arrangement clears the sets behind the rating counts but not the session's records, so a
// summary can still include what was rated before the change.
TEST_F(LWMemorizeStudyMethodTest, RearrangingEmptiesTheRatingsKeepsTheRecordsAndAlwaysTellsTheDirection)
{
    auto method = make(lwStudyTestCards(2));
    method->js_rateCardAsHardAtIndex(0, 3);
    method->js_rearrangeCardsBasedOnStudyDirection(QStringLiteral("both"), false);
    EXPECT_EQ(lwKeys(method->cardsToStudy()), QStringLiteral("1 -1 2 -2"));
    EXPECT_EQ(method->js_numberOfHardCards(), 0);
    EXPECT_EQ(method->statisticsByCardPrimaryKey().size(), 1);
    EXPECT_EQ(method->js_studyDirection(), QStringLiteral("both"));
    method->js_rearrangeCardsBasedOnStudyDirection(QStringLiteral("sideways"), false);
    EXPECT_EQ(method->studyDirection(), 2) << "an unknown word keeps the direction";
    // The unknown word is reported too, with the direction that was kept, so the delegate hears of
    // each request and not just of real changes.
    EXPECT_EQ(delegate.calls, (QStringList { "didRateCard 1", "didChangeDirection 2", "didChangeDirection 2" }));
}

TEST_F(LWMemorizeStudyMethodTest, ShufflingUsesTheInjectedSourceAndUnshufflingRestoresTheOrder)
{
    auto settings = std::make_shared<LWCUserDocumentSettings>();
    settings->setBoolSetting(true, kLWCUserWantsShuffledCardsUserSettingKey);
    // i = 0 swaps with 0 + 2 % 4, i = 1 with 1 + 1 % 3, then 2 with 2 + 0, 3 with 3.
    test.randomValues = { 2, 1, 0, 0 };
    auto method = make(lwStudyTestCards(4), 0, settings);
    EXPECT_EQ(lwKeys(method->cardsToStudy()), QStringLiteral("3 1 2 4"));
    // Passing false goes back to the original order and needs no further random values.
    method->js_shuffleCards(false);
    EXPECT_EQ(lwKeys(method->cardsToStudy()), QStringLiteral("1 2 3 4"));
}

// Checks how a card record is filled and that an index outside the list gives a complete but empty
// record, which the page can read without a special case.
TEST_F(LWMemorizeStudyMethodTest, CardRecordsCarryTopicsColourAndAnEmptyRecordOutsideTheList)
{
    auto cover = std::make_shared<LWCoverStyle>();
    cover->setStartHexColor(QStringLiteral("#12ab34"));
    auto memorize = std::make_shared<LWMemorizeStudyMethod>(
        lwStudyTestCards(2), 0, cover, std::make_shared<LWCUserDocumentSettings>(), test.environment());
    memorize->setDelegate(&delegate);
    // Titles are looked up by primary key, so key 1 is the card at index 0. Tags are removed and
    // entities decoded before the titles are joined; an empty list becomes a no-break space
    // instead of an empty text.
    delegate.titles[1] = { QStringLiteral("<b>A</b>"), QStringLiteral("B &amp; C") };
    delegate.titles[2] = {};
    const QJsonObject inTopics = lwJsonObject(memorize->js_cardAtIndex(0));
    EXPECT_EQ(inTopics.keys().size(), 7);
    EXPECT_EQ(inTopics[QStringLiteral("topics")].toString(), QStringLiteral("A \u00BB B & C"));
    EXPECT_EQ(inTopics[QStringLiteral("colorClass")].toString(), QStringLiteral("color-12ab34"));
    EXPECT_EQ(lwJsonObject(memorize->js_cardAtIndex(1))[QStringLiteral("topics")].toString(), QStringLiteral("\u00A0"));

    // One below the range, one equal to the list's size, and the largest value, which would
    // overflow if a bounds check added to it first.
    for (qint64 outside : { qint64(-1), qint64(2), std::numeric_limits<qint64>::max() }) {
        const QJsonObject empty = lwJsonObject(memorize->js_cardAtIndex(outside));
        EXPECT_EQ(empty[QStringLiteral("top")].toString(), QString());
        EXPECT_EQ(empty[QStringLiteral("sequence")].toInt(), 0);
        EXPECT_EQ(empty[QStringLiteral("rating")].toString(), QStringLiteral("none"));
        EXPECT_EQ(empty[QStringLiteral("topics")].toString(), QStringLiteral("\u00A0"));
    }
    EXPECT_FALSE(memorize->js_rateCardAsHardAtIndex(2, 1));
    EXPECT_FALSE(memorize->js_rateCardAsUnsureAtIndex(std::nullopt, 1));
    // Rating as easy returns nothing, so the empty delegate log below is what shows that this
    // call, like the two before it, had no effect.
    memorize->js_rateCardAsEasyAtIndex(-1, 1);
    EXPECT_TRUE(delegate.calls.isEmpty());

    // The typing method has no cover style.
    LWBlurredStudyMethodController typing(lwStudyTestCards(1), 0, std::make_shared<LWCUserDocumentSettings>());
    // Without a cover style the class keeps its prefix and has no colour after it.
    EXPECT_EQ(lwJsonObject(typing.js_cardAtIndex(0))[QStringLiteral("colorClass")].toString(), QStringLiteral("color-"));
}

// The page shows the first card from the start record without asking: it must be the card the
// page would have asked for, in every order the session's list can have.
TEST_F(LWMemorizeStudyMethodTest, TheSessionStartRecordCarriesTheFirstCardAsThePageWouldAskForIt)
{
    struct Case {
        const char* name;
        qint64 direction;
        bool shuffle;
        const char* directionWord;
        qint64 count;
    };
    const Case cases[] = {
        { "question first", 0, false, "question", 3 },
        { "answer first: a reversal comes first", 1, false, "answer", 3 },
        { "both directions", 2, false, "both", 6 },
        { "shuffled", 0, true, "question", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = std::make_shared<LWCUserDocumentSettings>();
        settings->setBoolSetting(c.shuffle, kLWCUserWantsShuffledCardsUserSettingKey);
        // Refilled for each case, as a shuffle uses the values up. With three cards the first swap
        // is 0 + 2 % 3, so card 3 comes first and the shuffled case differs from the unshuffled
        // one.
        test.randomValues = { 2, 1, 0, 0 };
        delegate.titles[2] = { QStringLiteral("Topic") };
        auto method = make(lwStudyTestCards(3), c.direction, settings);
        const std::optional<QJsonObject> start = method->pageSessionStart();
        // Stops the test here if there is no record, because the lines below dereference it.
        ASSERT_TRUE(start);
        EXPECT_EQ((*start)[QStringLiteral("numberOfCards")].toInteger(), c.count);
        EXPECT_EQ((*start)[QStringLiteral("studyDirection")].toString(), QString::fromLatin1(c.directionWord));
        EXPECT_EQ((*start)[QStringLiteral("disableAnimations")].toBool(), method->js_disableAnimations());
        // Compares whole objects, so a field added to one of the two ways of building a card
        // record but not the other makes this fail.
        EXPECT_EQ((*start)[QStringLiteral("firstCard")].toObject(), lwJsonObject(method->js_cardAtIndex(0)));
    }
    // The typing method's kept page starts the same way.
    const LWBlurredStudyMethodController typing(lwStudyTestCards(1), 0, std::make_shared<LWCUserDocumentSettings>());
    // A missing start record turns into an empty object, which fails the comparison instead of
    // being dereferenced.
    EXPECT_EQ(typing.pageSessionStart().value_or(QJsonObject())[QStringLiteral("firstCard")].toObject(),
        lwJsonObject(typing.js_cardAtIndex(0)));
}

// The length comes from the clock between making the method and asking for the summary, not from
// the seconds passed with the ratings, which are 1 throughout.
TEST_F(LWMemorizeStudyMethodTest, SummaryCountsTheSessionAndTellsItsLength)
{
    test.strings[QStringLiteral("StudySummaryMemTitleFormat")] = QStringLiteral("%ld cards in %@");
    test.strings[QStringLiteral("StudySummaryMemSubtitle")] = QStringLiteral("%ld s per card");
    test.strings[QStringLiteral("StudySummaryMemTitleFormatSingular")] = QStringLiteral("%ld card in %@");
    test.strings[QStringLiteral("StudySummaryMemSubtitleSingular")] = QStringLiteral("%ld s per card");
    struct Case {
        const char* name;
        qint64 seconds;
        int rated;
        const char* title;
        const char* subtitle;
    };
    // Seconds per card are the elapsed time over the rated cards: 125 * 60 is 7500, and half of
    // that is 3750. With no rated card the result is 0, so there is no division by zero. The title
    // rounds to minutes, so 30 seconds become 1 and 90 become 2, and a count of 0 takes the plural
    // text.
    const Case cases[] = {
        { "nothing rated", 30, 0, "0 cards in 1 minute", "0 s per card" },
        { "half a minute", 30, 1, "1 card in 1 minute", "30 s per card" },
        { "two hours five minutes", 125 * 60, 2, "2 cards in 2 hours, 5 minutes", "3750 s per card" },
        { "exactly an hour", 3600, 2, "2 cards in 1 hour", "1800 s per card" },
        { "half minutes round away from zero", 90, 1, "1 card in 2 minutes", "90 s per card" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto method = make(lwStudyTestCards(3));
        // Easy ratings leave the order alone, so rising indexes reach different cards.
        for (int i = 0; i < c.rated; ++i)
            method->js_rateCardAsEasyAtIndex(i, 1);
        test.now = test.now.addSecs(c.seconds);
        const QJsonObject summary = lwJsonObject(method->js_studySessionSummary());
        EXPECT_EQ(summary.keys().size(), 8);
        EXPECT_EQ(summary[QStringLiteral("title")].toString(), QLatin1String(c.title));
        EXPECT_EQ(summary[QStringLiteral("subtitle")].toString(), QLatin1String(c.subtitle));
        EXPECT_EQ(summary[QStringLiteral("justLearnedCount")].toInt(), c.rated);
        // Texts that were not set above come back as their key in brackets, which shows which of
        // the two forms was chosen.
        EXPECT_EQ(summary[QStringLiteral("justLearnedTitle")].toString(),
            c.rated == 1 ? QStringLiteral("[StudySummaryMemJustLearnedHTMLSingular]")
                         : QStringLiteral("[StudySummaryMemJustLearnedHTML]"));
        // Puts the shared clock back so that the cases do not build on each other.
        test.now = test.now.addSecs(-c.seconds);
    }
}

TEST_F(LWMemorizeStudyMethodTest, PerCardStatisticsScaleTimesNameCardsAndEscapeTheNames)
{
    test.strings[QStringLiteral("StudySummaryMemIndividualCardTitleFormatHTML")] = QStringLiteral("<b>%@</b> %@");
    test.strings[QStringLiteral("StudySummaryMemIndividualCardSubtitleFormat")] = QStringLiteral("%ld× %@");
    auto cards = lwStudyTestCards(3);
    // A top with markup but no text, together with an empty bottom, leaves nothing to name this
    // card by.
    cards[1]->setTop(QStringLiteral("<p></p>"));
    cards[1]->setBottom(QString());
    cards[2]->setTop(QStringLiteral("1 &lt; 2"));
    auto method = make(cards);
    method->js_rateCardAsEasyAtIndex(0, 60);
    // The two ratings of this card add up to 120 seconds, shown as 2 minutes, with an average of
    // 60. Being the longest total it sets the scale: it gets 100, and the first card with 60
    // seconds gets 50.
    method->js_rateCardAsEasyAtIndex(1, 90);
    method->js_rateCardAsEasyAtIndex(1, 30);
    const QJsonArray entries = lwJsonArray(method->js_statisticsForAllCards());
    ASSERT_EQ(entries.size(), 2) << "cards without a record are left out";
    EXPECT_EQ(entries[0][QStringLiteral("titleHTML")].toString(), QStringLiteral("<b>q1</b> 1 minute"));
    EXPECT_EQ(entries[0][QStringLiteral("relativeTime")].toInt(), 50);
    EXPECT_EQ(entries[1][QStringLiteral("titleHTML")].toString(), QStringLiteral("<b>#2</b> 2 minutes"));
    EXPECT_EQ(entries[1][QStringLiteral("subtitle")].toString(), QStringLiteral("2× 60 seconds"));
    EXPECT_EQ(entries[1][QStringLiteral("relativeTime")].toInt(), 100);

    const QJsonArray contents = lwJsonArray(method->js_cardTableOfContents());
    // The table of contents uses a general word for a nameless card, where the statistics use its
    // number, #2.
    EXPECT_EQ(contents[1][QStringLiteral("title")].toString(), QStringLiteral("Card"));
    // Here the title is plain text, so the entity is decoded. In titleHTML the same name must be
    // escaped again, or its "<" would be read as markup.
    EXPECT_EQ(contents[2][QStringLiteral("title")].toString(), QStringLiteral("1 < 2"));
    EXPECT_EQ(contents[2][QStringLiteral("rating")].toString(), QStringLiteral("none"));

    // The third card had no record in the first method, so a second one is made to get its
    // statistics entry.
    auto escaped = make({ cards[2] });
    escaped->js_rateCardAsEasyAtIndex(0, 1);
    EXPECT_EQ(lwJsonArray(escaped->js_statisticsForAllCards())[0][QStringLiteral("titleHTML")].toString(),
        QStringLiteral("<b>1 &lt; 2</b> 1 second"));

    // Every total at 1 second or less: the totals times 100.
    auto quick = make(lwStudyTestCards(2));
    quick->js_rateCardAsEasyAtIndex(0, 0);
    // The 0 seconds count as 1, and 1 times 100 is 100.
    EXPECT_EQ(lwJsonArray(quick->js_statisticsForAllCards())[0][QStringLiteral("relativeTime")].toInt(), 100);
}

TEST_F(LWMemorizeStudyMethodTest, StartingOverKeepsTheCardsOfTheChosenKinds)
{
    auto cards = lwStudyTestCards(4);
    // An earlier easy rating makes these two cards already studied, so the ratings below count as
    // confirmed and difficult instead of learned.
    cards[1]->setStudyStats(std::make_shared<LWStudyStats>(QList<qint64> { 1 }));
    cards[2]->setStudyStats(std::make_shared<LWStudyStats>(QList<qint64> { 1 }));
    auto method = make(cards);
    method->js_rateCardAsEasyAtIndex(0, 1); // learned
    method->js_rateCardAsEasyAtIndex(1, 1); // confirmed
    method->js_rateCardAsHardAtIndex(2, 1); // difficult, moves to the end
    struct Case {
        bool learned, difficult, memorized;
        const char* keys;
    };
    const Case cases[] = {
        { true, false, false, "1" },
        { false, true, false, "3" },
        { false, false, true, "2" },
        { true, true, true, "1 2 3" },
        { false, false, false, "" },
    };
    // One method serves all the cases, so starting over must leave its records as they were. Card
    // 4 was never rated and is in no kind, not even with all three chosen. With none chosen the
    // delegate is still called, with an empty list.
    for (const Case& c : cases) {
        delegate.calls.clear();
        method->js_startOverWithJustLearnedCards(c.learned, c.difficult, c.memorized);
        EXPECT_EQ(delegate.calls, QStringList { QStringLiteral("startOver ") + QLatin1String(c.keys) });
    }
}

// Script numbers arrive as doubles, and in C++ converting one that does not fit the integer type
// is undefined. Values must therefore be checked before the conversion.
TEST(LWStudyPageArguments, NumbersFromThePageAreConvertedDeliberately)
{
    using M = LWAbstractStudyMethodController;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(M::pageIndex(QJsonValue(3.9)), 3);
    // The fraction is cut off toward zero, so -0.5 becomes the valid index 0 and not -1.
    EXPECT_EQ(M::pageIndex(QJsonValue(-0.5)), 0);
    EXPECT_EQ(M::pageIndex(QJsonValue(nan)), std::nullopt);
    EXPECT_EQ(M::pageIndex(QJsonValue(inf)), std::nullopt);
    EXPECT_EQ(M::pageIndex(QJsonValue(1e300)), std::nullopt);
    EXPECT_EQ(M::pageIndex(QJsonValue(QStringLiteral("2"))), std::nullopt);
    EXPECT_EQ(M::pageIndex(QJsonValue()), std::nullopt);
    // Seconds have no empty result: what is not finite becomes 0, and a huge finite number is held
    // at 1000000000, which keeps later sums small.
    EXPECT_EQ(M::pageSeconds(QJsonValue(12.7)), 12);
    EXPECT_EQ(M::pageSeconds(QJsonValue(nan)), 0);
    EXPECT_EQ(M::pageSeconds(QJsonValue(-inf)), 0);
    EXPECT_EQ(M::pageSeconds(QJsonValue(1e300)), 1000000000);
    EXPECT_TRUE(M::pageBool(QJsonValue(true)));
    EXPECT_TRUE(M::pageBool(QJsonValue(1)));
    // NaN compares unequal to 0, so a plain test against zero would take it for true.
    EXPECT_FALSE(M::pageBool(QJsonValue(nan)));
    EXPECT_FALSE(M::pageBool(QJsonValue(QStringLiteral("true"))));
}

TEST(LWStudyPageArguments, ThePageObjectOfAReplacedMethodAnswersNothing)
{
    LWStudyTestEnvironment test;
    auto method = std::make_shared<LWMemorizeStudyMethod>(
        lwStudyTestCards(2), 0, nullptr, std::make_shared<LWCUserDocumentSettings>(), test.environment());
    std::unique_ptr<QObject> pageObject = method->makePageObject();
    auto* memorize = qobject_cast<LWMemorizeStudyMethodPageObject*>(pageObject.get());
    ASSERT_NE(memorize, nullptr);
    EXPECT_EQ(memorize->numberOfCards().toInt(), 2);
    EXPECT_EQ(memorize->rateCardAsHardAtIndexStudiedSeconds(QJsonValue(std::nan("")), QJsonValue(1)).toBool(), false);
    // Drops the last owner of the method while the page object lives on, which works because the
    // page object does not keep the method alive.
    method.reset();
    EXPECT_TRUE(memorize->numberOfCards().isNull());
    // There is no result to check; the call just has to return without touching the destroyed
    // method.
    memorize->rateCardAsEasyAtIndexStudiedSeconds(QJsonValue(0), QJsonValue(1));
}

TEST(LWBlurredStudyMethod, TypingSettingsComeFromTheDocumentAndStoringThemReportsTheChange)
{
    auto settings = std::make_shared<LWCUserDocumentSettings>();
    LWBlurredStudyMethodController typing(lwStudyTestCards(1), 0, settings);
    int changes = 0;
    typing.setDidChangeSettings([&] { ++changes; });
    EXPECT_TRUE(typing.js_matchLetterByLetter()) << "registered default \"letter\"";
    EXPECT_EQ(typing.js_escapedIgnoredCharacters(), std::nullopt);
    // Storing the value that is already there is not a change, so the counter stays at 0.
    typing.js_setEscapedIgnoredCharacters(std::nullopt);
    EXPECT_EQ(changes, 0);
    typing.js_setEscapedIgnoredCharacters(QStringLiteral("\\-\\."));
    EXPECT_EQ(typing.js_escapedIgnoredCharacters(), QStringLiteral("\\-\\."));
    EXPECT_EQ(changes, 1);
    // Written straight to the shared settings, past the controller. The next line sees it because
    // the match type is read from the document on each call and not remembered.
    settings->setStringSetting(QStringLiteral("word"), LWBlurredStudyMethodController::kMatchTypeSettingKey);
    EXPECT_FALSE(typing.js_matchLetterByLetter());
    EXPECT_EQ(typing.bodyCSSClassName(), QStringLiteral("blurred-study-method"));
    EXPECT_TRUE(typing.canSpeakTop() && typing.canSpeakBottom() && typing.canToggleCardList());
}

} // namespace
