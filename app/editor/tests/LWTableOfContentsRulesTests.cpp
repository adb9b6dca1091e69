// The outline's pure rules: positions of new and dropped cards, soft limits, the direct search, menu
// validation, the statistics of dropped duplicates, localized formats and the cards handed to the
// study views.

#include "LWEditorTestSupport.h"
#include "LWTableOfContentsRules.h"

using Rules = LWTableOfContentsRules;

// Checks the path arithmetic that places new and dropped cards, without a document or a page. A
// new study card goes to the end of a selected topic or right behind a selected card; a new topic
// goes behind the top-level row that holds the selection, so a at { 0, 0 } gives { 1 }. Drops
// instead take a target's path, its number of cards and a child index.
TEST(LWTableOfContentsRulesTest, NewCardsGoWhereTheSelectionSays)
{
    // T1[a b] c: the selection's last card and its path.
    auto a = lwTestStudyCard("a");
    auto topic = lwTestTopic("T1", { a, lwTestStudyCard("b") });
    auto c = lwTestStudyCard("c");
    struct Case {
        const char* name;
        const LWCard* parent;
        // Nothing when no card is selected; both rules then append to the top level.
        std::optional<PMIndexPath> parentPath;
        PMIndexPath studyCard;
        PMIndexPath topicCard;
    };
    const QList<Case> cases {
        { "nothing selected", nullptr, std::nullopt, { 2 }, { 2 } },
        { "a topic", topic.get(), PMIndexPath { 0 }, { 0, 2 }, { 1 } },
        { "a card inside a topic", a.get(), PMIndexPath { 0, 0 }, { 0, 1 }, { 1 } },
        { "a top-level card", c.get(), PMIndexPath { 1 }, { 2 }, { 2 } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The last argument is the number of top-level cards, which gives { 2 } when nothing is
        // selected.
        EXPECT_EQ(Rules::insertionIndexPathBasedOnParentCard(row.parent, row.parentPath, 2), row.studyCard);
        EXPECT_EQ(Rules::topicInsertionIndexPathBasedOnParentCard(row.parent, row.parentPath, 2), row.topicCard);
    }

    // Drops: onto a node (index -1) go after its last card; the top level is the node without a path.
    EXPECT_EQ(Rules::insertionIndexPathBasedOnTargetNode(PMIndexPath { 0 }, 2, 1), PMIndexPath({ 0, 1 }));
    // With -1 the count becomes the index: two cards in the topic give { 0, 2 }. A real index such
    // as 1 above takes its place.
    EXPECT_EQ(Rules::insertionIndexPathBasedOnTargetNode(PMIndexPath { 0 }, 2, -1), PMIndexPath({ 0, 2 }));
    // An empty topic has count 0, so its first card gets { 3, 0 }.
    EXPECT_EQ(Rules::insertionIndexPathBasedOnTargetNode(PMIndexPath { 3 }, 0, -1), PMIndexPath({ 3, 0 }));
    // Without a target path the result has one index and no parent part.
    EXPECT_EQ(Rules::insertionIndexPathBasedOnTargetNode(std::nullopt, 4, 2), PMIndexPath({ 2 }));
    EXPECT_EQ(Rules::insertionIndexPathBasedOnTargetNode(std::nullopt, 4, -1), PMIndexPath({ 4 }));
    EXPECT_EQ(Rules::insertionIndexPathBasedOnTargetNode(std::nullopt, 0, -1), PMIndexPath({ 0 }));
}

TEST(LWTableOfContentsRulesTest, SoftLimitsWarnFromTheThousandthCardAndAbove200MiB)
{
    struct Case {
        qint64 cards;
        qint64 fileSize;
        Rules::SoftLimit limit;
    };
    // The card count is taken before the new card is added. 209715200 is 200 * 1024 * 1024:
    // exactly that size still passes and one byte more warns. When both limits are exceeded, the
    // card count is the one reported, so the user gets one warning. A size of -1 raises none.
    const QList<Case> cases {
        { 999, -1, Rules::SoftLimit::None },
        { 1000, -1, Rules::SoftLimit::StudyCardCount },
        { 1000, 209715201, Rules::SoftLimit::StudyCardCount },
        { 0, 209715200, Rules::SoftLimit::None },
        { 0, 209715201, Rules::SoftLimit::DeckFileSize },
    };
    for (const Case& row : cases)
        EXPECT_EQ(Rules::softLimitForNewStudyCard(row.cards, row.fileSize), row.limit)
            << row.cards << " " << row.fileSize;
}

TEST(LWTableOfContentsRulesTest, ADirectSearchIsANumberSignAndDigitsAtTheEnd)
{
    // White space around the text and leading zeros don't matter, but the digits must directly
    // follow the sign and run to the end. The largest 64-bit number is still accepted; one more
    // gives nothing instead of wrapping around to another card's number.
    const QList<std::pair<QString, std::optional<qint64>>> cases {
        { "#7", 7 }, { "  #7 \t", 7 }, { "see #7", 7 }, { "#007", 7 },
        { "#9223372036854775807", std::numeric_limits<qint64>::max() }, { "#9223372036854775808", std::nullopt },
        { "#99999999999999999999999", std::nullopt }, { "#7a", std::nullopt }, { "# 7", std::nullopt },
        { "#-7", std::nullopt }, { "#", std::nullopt }, { "7", std::nullopt },
        { QString::fromUtf8("#\xd9\xa7"), std::nullopt }, // an Arabic-Indic seven
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(Rules::directSearchSequenceNumber(text), number) << text.toStdString();

    auto topic = lwTestTopic("T", { lwTestStudyCard("a"), lwTestStudyCard("b") });
    // The topic hands out plain cards, while the number belongs to study cards, so a cast is
    // needed; it holds because the card was made by lwTestStudyCard. The number is set by hand
    // since no deck numbers these cards.
    static_cast<LWStudyCard&>(*topic->cards()->at(1)).setSequenceNumber(7);
    // The search goes down into topics: the one top-level card here is not a study card itself.
    EXPECT_EQ(Rules::studyCardWithSequenceNumber({ topic }, 7), topic->cards()->at(1));
    // A number no card has gives null, not the nearest card.
    EXPECT_EQ(Rules::studyCardWithSequenceNumber({ topic }, 8), nullptr);
}

TEST(LWTableOfContentsRulesTest, DuplicatesKeepTheOlderRatingsFollowedByWhereTheNewerOnesDiffer)
{
    // Ratings: 1 right, 2 wrong, 3 unsure. Dates in seconds; -1: never studied.
    const auto stats = [](QList<qint64> ratings, qint64 seconds) {
        auto made = std::make_shared<LWStudyStats>(ratings);
        made->setLastStudied(seconds < 0 ? std::nullopt : std::optional(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)));
        return made;
    };
    struct Case {
        const char* name;
        std::shared_ptr<LWStudyStats> existing;
        std::shared_ptr<LWStudyStats> incoming;
        std::optional<QList<qint64>> ratings; // nothing: unchanged
        qint64 date;
    };
    // In the first case the incoming 1 3 is older and the deck's 1 1 2 newer. They share the first
    // 1, so the newer rest 1 2 is appended: 1 3 1 2, with the newer date 200. If the older list is
    // the start of the newer one, as 1 2 is of 1 2 3, the result equals the newer list. A side
    // never studied adds no ratings.
    const Case cases[] = {
        { "the deck's card studied later", stats({ 1, 1, 2 }, 200), stats({ 1, 3 }, 100), QList<qint64> { 1, 3, 1, 2 }, 200 },
        { "the incoming card studied later", stats({ 1, 2 }, 100), stats({ 1, 2, 3 }, 200), QList<qint64> { 1, 2, 3 }, 200 },
        { "the same ratings", stats({ 1, 2 }, 100), stats({ 1, 2 }, 300), std::nullopt, 0 },
        { "the deck's card never studied", stats({}, -1), stats({ 2 }, 100), QList<qint64> { 2 }, 100 },
        { "the incoming card never studied", stats({ 3 }, 100), stats({}, -1), QList<qint64> { 3 }, 100 },
    };
    for (const Case& c : cases) {
        const std::shared_ptr<LWStudyStats> merged = Rules::mergedStudyStats(*c.existing, *c.incoming);
        // Null means leave the deck's card alone. Equal ratings give null even if the dates
        // differ, as with 100 and 300 above.
        ASSERT_EQ(merged != nullptr, c.ratings.has_value()) << c.name;
        // The assertion has already matched null with the expected lack of ratings, so nothing is
        // left to compare.
        if (!merged)
            continue;
        EXPECT_EQ(merged->pastResults(), *c.ratings) << c.name;
        EXPECT_EQ(merged->lastStudied(), QDateTime::fromSecsSinceEpoch(c.date, Qt::UTC)) << c.name;
    }
}

TEST(LWTableOfContentsRulesTest, FormatsTakeTheirNumbersAsText)
{
    // Placeholders are filled from left to right whether written as %ld or %d; the numbered form
    // %1 and %2 works too.
    EXPECT_EQ(Rules::formatWithNumbers(QStringLiteral("%ld of %ld cards"), { 2, 5 }), QStringLiteral("2 of 5 cards"));
    EXPECT_EQ(Rules::formatWithNumbers(QStringLiteral("up to %d"), { 1000 }), QStringLiteral("up to 1000"));
    EXPECT_EQ(Rules::formatWithNumbers(QStringLiteral("%1 and %2"), { 3, 4 }), QStringLiteral("3 and 4"));
    // A number put in is never read as a placeholder, and extra placeholders stay.
    EXPECT_EQ(Rules::formatWithNumbers(QStringLiteral("%d %d %@ %s"), { 1 }), QStringLiteral("1 %d %@ %s"));
}

TEST(LWTableOfContentsRulesTest, MenuItemsFollowTheSelectionAndTheEditor)
{
    struct Case {
        const char* action;
        Rules::MenuState state;
        bool enabled;
    };
    // The first flag alone enables deleting, and with it set copying works too. Inserting an image
    // depends on the second flag, not the first. The third matters to cutting without a selection:
    // enabled while it is false, disabled once it is true. Adding a topic and pasting need no
    // selection.
    const QList<Case> cases {
        { "deleteSelectedCards:", { false, true, false }, false },
        { "deleteSelectedCards:", { true, false, false }, true },
        { "clearStudyStatisticsForSelectedCards:", { false, false, true }, false },
        { "letUserInsertImage:", { true, false, true }, false },
        { "letUserInsertImage:", { false, true, false }, true },
        { "addNewTopicCard:", { false, false, true }, true },
        { "copy:", { false, false, true }, false },
        { "cut:", { false, false, true }, false },
        { "cut:", { false, false, false }, true },
        { "copy:", { true, false, true }, true },
        { "paste:", { false, false, true }, true },
    };
    for (const Case& row : cases)
        EXPECT_EQ(Rules::validateMenuItem(row.action, row.state), row.enabled) << row.action;
}

using LWTableOfContentsStudyCardsTest = LWEditorFixture;

TEST_F(LWTableOfContentsStudyCardsTest, StudyViewsGetTheSelectionOrWhatItStandsFor)
{
    // T1[a b] c, keys T1 1, a 2, b 3, c 4.
    EXPECT_EQ(operations->cardsForStudyingBasedOnSelection(), std::nullopt);
    // With nothing selected, studying starts at the first card and takes the study cards in
    // outline order, with T1 replaced by its cards.
    EXPECT_EQ(operations->cardsForStudyingStartingAtSelectedCard(),
        LWCardList({ cardWithKey(2), cardWithKey(3), cardWithKey(4) }));

    select({ { 0, 1 } });
    // A single card inside a topic stands for its whole topic, so T1 is returned, not b.
    EXPECT_EQ(operations->cardsForStudyingBasedOnSelection(), LWCardList({ cardWithKey(1) }));
    // The list starts at b, runs to the end and wraps around, so a comes last and no card is lost.
    EXPECT_EQ(operations->cardsForStudyingStartingAtSelectedCard(),
        LWCardList({ cardWithKey(3), cardWithKey(4), cardWithKey(2) }));

    select({ { 1 } });
    // A single top-level card has no topic to stand for, and the answer is the same as with no
    // selection.
    EXPECT_EQ(operations->cardsForStudyingBasedOnSelection(), std::nullopt);
    select({ { 0 } });
    EXPECT_EQ(operations->cardsForStudyingBasedOnSelection(), LWCardList({ cardWithKey(1) }));
    EXPECT_EQ(operations->cardsForStudyingStartingAtSelectedCard(),
        LWCardList({ cardWithKey(2), cardWithKey(3), cardWithKey(4) }));
    // Selected as c, then a, but returned in outline order. With several cards selected each
    // stands for itself, and a is no longer replaced by its topic.
    select({ { 1 }, { 0, 0 } });
    EXPECT_EQ(operations->cardsForStudyingBasedOnSelection(), LWCardList({ cardWithKey(2), cardWithKey(4) }));
    EXPECT_EQ(operations->cardsForStudyingSelectedCardsOnly(), LWCardList({ cardWithKey(2), cardWithKey(4) }));
}
