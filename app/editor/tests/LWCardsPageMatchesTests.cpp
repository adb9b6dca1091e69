// Stepping through the deck's matches in page order both ways, from a match or from a place between
// matches, the card that holds each match, and the list's lifetime (one text, one deck revision).

#include "LWCardsPageMatches.h"

#include <gtest/gtest.h>

TEST(LWCardsPageMatches, StepsFromAMatchOrAPlaceToTheNextMatchWrappingAround)
{
    // Cards 3 (two matches), 10, 40 (three) and 90 of the deck have the text: seven matches.
    LWCardsPageMatches matches;
    matches.setMatches(QStringLiteral("x"), 1, { 3, 10, 40, 90 }, { 2, 1, 3, 1 });
    ASSERT_EQ(matches.matchCount(), 7);
    using Place = LWCardsPageMatches::Place;
    const struct {
        Place place;
        bool forward;
        qint64 expected;
    } steps[] = {
        // From a match: the one after it and the one before it, across cards.
        { { 3, 1 }, true, 2 },
        { { 3, 2 }, true, 3 },
        { { 10, 1 }, true, 4 },
        { { 40, 2 }, false, 4 },
        { { 40, 1 }, false, 3 },
        // Around the deck's ends.
        { { 90, 1 }, true, 1 },
        { { 3, 1 }, false, 7 },
        // From the start of a card: going forward its own first match, going back the last before it.
        { { 40, 0 }, true, 4 },
        { { 40, 0 }, false, 3 },
        { { 0, 0 }, true, 1 },
        { { 0, 0 }, false, 7 },
        // A card without matches: the next ones after it, the previous ones before it.
        { { 20, 0 }, true, 4 },
        { { 20, 0 }, false, 3 },
        { { 95, 0 }, true, 1 },
        { { 95, 0 }, false, 7 },
        // A match the card no longer has (its text changed): it stands on the card's last match.
        { { 10, 4 }, true, 4 },
        { { 10, 4 }, false, 2 },
        { { 20, 1 }, true, 4 },
    };
    for (const auto& step : steps) {
        EXPECT_EQ(matches.matchNumberNextTo(step.place, step.forward), step.expected)
            << "card " << step.place.index << " occurrence " << step.place.occurrence
            << (step.forward ? " forward" : " back");
    }

    // Every match is visited once each way round, in order, and each lies in its card.
    const qsizetype cards[] = { 3, 3, 10, 40, 40, 40, 90 };
    for (const bool forward : { true, false }) {
        Place place { 0, 0 };
        QList<qint64> visited;
        for (int i = 0; i < 7; ++i) {
            const std::optional<qint64> number = matches.matchNumberNextTo(place, forward);
            ASSERT_TRUE(number);
            const std::optional<qsizetype> card = matches.cardIndexOfMatch(*number);
            ASSERT_TRUE(card);
            EXPECT_EQ(*card, cards[*number - 1]);
            visited << *number;
            place = { *card, *number - matches.matchesBefore(*card) };
        }
        EXPECT_EQ(visited, forward ? QList<qint64>({ 1, 2, 3, 4, 5, 6, 7 }) : QList<qint64>({ 7, 6, 5, 4, 3, 2, 1 }));
    }

    EXPECT_EQ(matches.cardIndexOfMatch(0), std::nullopt);
    EXPECT_EQ(matches.cardIndexOfMatch(8), std::nullopt);
    // No match at all: nothing to step to.
    matches.setMatches(QStringLiteral("y"), 1, {});
    EXPECT_EQ(matches.matchNumberNextTo({ 0, 0 }, true), std::nullopt);
    EXPECT_EQ(matches.matchNumberNextTo({ 5, 1 }, false), std::nullopt);
    // Without counts each card has one match.
    matches.setMatches(QStringLiteral("z"), 1, { 3, 10 });
    EXPECT_EQ(matches.matchesBefore(10), 1);
    EXPECT_EQ(matches.matchCount(), 2);
}

TEST(LWCardsPageMatches, HeldForOneTextAndDeckRevision)
{
    LWCardsPageMatches matches;
    EXPECT_FALSE(matches.holds(QString(), 0));
    matches.setMatches(QStringLiteral("Stop"), 7, { 1, 2 });
    EXPECT_TRUE(matches.holds(QStringLiteral("Stop"), 7));
    EXPECT_FALSE(matches.holds(QStringLiteral("Sto"), 7));
    EXPECT_FALSE(matches.holds(QStringLiteral("Stop"), 8));
    matches.clear();
    EXPECT_FALSE(matches.holds(QStringLiteral("Stop"), 7));
    EXPECT_TRUE(matches.indexes().isEmpty());
}
