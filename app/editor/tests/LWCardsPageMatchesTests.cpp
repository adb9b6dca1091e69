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
