#pragma once
// LWCStudyTools: random picking of study cards and the making of multiple-choice questions.
//
// Picking draws up to n entries of a card list at random, as cards (direction 0), as reversed proxies
// of cards (1) or either (2), each entry at most once. Generating asks each picked entry as a question:
// a multiple-choice card (its answer side holds the marker) with its own choices, at most once per test
// and always forward; any other card with up to four answer sides of other cards as wrong choices.
//
// Wrong choices are never the asked card, never a multiple-choice card, and never look like the right
// answer or like each other: two sides count as the same when they show the same plain text, or, for
// sides without text (pictures), the same HTML. The sides compared are those shown: answer sides for a
// forward question, question sides for a reversed one. A missing side equals nothing.
//
// Randomness comes from the source of uniform 32-bit values given (a seeded one in tests). Class
// operations only; any thread, one source per thread.

#include "LWCMultipleChoiceQuestion.h"
#include "LWStudyCard.h"

#include <QString>
#include <functional>

class LWCStudyTools {
public:
    LWCStudyTools() = delete;

    // The most wrong choices a question offers.
    static constexpr qint64 kMaximumNumberOfWrongAnswers = 4;
    // Seeds handed to the page for ordering a multiple-choice card's own choices: 1 ... kMaximumRandomSeed.
    static constexpr qint64 kMaximumRandomSeed = 9999;

    // Up to n entries of `cards` drawn at random, in the order drawn: the cards themselves (direction
    // 0), new reversed proxies of them (1), or either, each way at most once (2). Any other direction,
    // a count below 1 or an empty list gives an empty list. Null cards are never drawn.
    static LWStudyCardList pick(qint64 n, const LWStudyCardList& cards, qint64 studyDirection,
        const std::function<quint32()>& random);

    // Up to n questions about entries picked from `cards` in `studyDirection`, their wrong choices drawn
    // from `cardsForWrongAnswers` (forward cards).
    static LWCMultipleChoiceQuestionList generate(qint64 n, const LWStudyCardList& cards,
        const LWStudyCardList& cardsForWrongAnswers, qint64 studyDirection,
        const std::function<quint32()>& random);

    // The card's answer side contains the marker; a card without an answer side is no such card.
    static bool _studyCardContainsMultipleChoiceAnswers(const LWStudyCard& card);
};
