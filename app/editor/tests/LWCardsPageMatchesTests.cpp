// Stepping from the card page's window to the next match outside it, in deck order both ways, and
// the list's lifetime (one text, one deck revision).

#include "LWCardsPageMatches.h"

#include <gtest/gtest.h>

namespace {

using Range = LWCardsPageWindow::Range;

struct Step {
    QList<qsizetype> matches;
    Range window;
    bool forward;
    std::optional<qsizetype> expected;
};

} // namespace

TEST(LWCardsPageMatches, NextMatchOutsideTheWindow)
{
    const Step steps[] = {
        // Forward: the first match at or after the window's end.
        { { 3, 10, 40, 90 }, { 5, 20 }, true, 40 },
        { { 3, 10, 20, 90 }, { 5, 20 }, true, 20 },
        // ... wrapping around to the deck's first match, which lies before the window.
        { { 3, 10 }, { 5, 20 }, true, 3 },
        // Every match inside the window: Chromium's own wrap is the right step.
        { { 6, 10, 19 }, { 5, 20 }, true, std::nullopt },
        { { 0, 10 }, { 0, 20 }, true, std::nullopt },
        // Back: the last match before the window's start.
        { { 3, 4, 10, 40 }, { 5, 20 }, false, 4 },
        { { 3, 5, 40 }, { 5, 20 }, false, 3 },
        // ... wrapping around to the deck's last match, after the window.
        { { 10, 40, 90 }, { 5, 20 }, false, 90 },
        { { 10, 19 }, { 5, 20 }, false, std::nullopt },
        // No matches at all; an empty window.
        { {}, { 5, 20 }, true, std::nullopt },
        { {}, { 5, 20 }, false, std::nullopt },
        { { 7 }, { 0, 0 }, true, 7 },
        { { 7 }, { 0, 0 }, false, 7 },
    };
    for (const Step& step : steps) {
        LWCardsPageMatches matches;
        matches.setMatches(QStringLiteral("x"), 1, step.matches);
        EXPECT_EQ(matches.nextOutside(step.window, step.forward), step.expected)
            << "matches " << step.matches.size() << " window " << step.window.first << "-" << step.window.last
            << (step.forward ? " forward" : " back");
    }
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

TEST(LWCardsPageMatches, TheDeckWidePlaceOfTheMatchThePageHighlights)
{
    // Cards 3 (two matches), 10, 40 (three) and 90 of the deck have the text: seven matches.
    LWCardsPageMatches matches;
    matches.setMatches(QStringLiteral("x"), 1, { 3, 10, 40, 90 }, { 2, 1, 3, 1 });
    EXPECT_EQ(matches.matchCount(), 7);
    const struct {
        Range window;
        qint64 active;
        qint64 count; // as the page counts the window's matches
        std::optional<qint64> number;
        std::optional<qint64> total;
        std::optional<qsizetype> card = std::nullopt; // the card that holds the match
    } cases[] = {
        { { 0, 20 }, 1, 3, 1, 7, 3 },
        { { 0, 20 }, 3, 3, 3, 7, 10 },
        { { 5, 50 }, 2, 4, 4, 7, 40 },
        { { 40, 41 }, 3, 3, 6, 7, 40 },
        { { 60, 100 }, 1, 1, 7, 7, 90 },
        // The page sees one match more in the window than the deck's texts have (a window it held a
        // moment before, or its own text around the cards): the count stays that of the texts.
        { { 5, 50 }, 5, 5, 6, 7, 40 },
        // Matches only the page sees (none in the window's texts) count as the page counts them.
        { { 50, 60 }, 2, 2, 8, 9 },
        // An active match out of range is held inside the window's matches.
        { { 5, 50 }, 9, 4, 6, 7, 40 },
        // Nothing in the window: not found.
        { { 50, 60 }, 0, 0, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        std::optional<qsizetype> card = -1;
        const LWFindResult result = matches.deckResult(c.window, c.active, c.count, &card);
        EXPECT_EQ(result.found, c.count > 0);
        EXPECT_EQ(card, c.card) << c.window.first << "-" << c.window.last << " " << c.active;
        EXPECT_EQ(result.matchNumber, c.number) << c.window.first << "-" << c.window.last << " " << c.active;
        EXPECT_EQ(result.matchCount, c.total) << c.window.first << "-" << c.window.last << " " << c.active;
    }
    // Without counts each card has one match.
    matches.setMatches(QStringLiteral("y"), 1, { 3, 10 });
    EXPECT_EQ(matches.matchesBefore(10), 1);
    EXPECT_EQ(matches.matchCount(), 2);
}
