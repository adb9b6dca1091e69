#pragma once
// lwWalkCards: the one depth-first walk over a card tree, with an explicit stack so that trees of any
// depth are safe. Visits every non-null card in list order, each topic before its children, and stops
// when `visit` returns false. The lists must not change during the walk.

#include "LWCard.h"

#include <vector>

// True when `visit` stopped the walk.
template <class Visit> bool lwWalkCards(const LWCardList& cards, Visit&& visit)
{
    struct Position {
        const LWCardList* list;
        qsizetype next;
    };
    std::vector<Position> stack { { &cards, 0 } };
    while (!stack.empty()) {
        Position& position = stack.back();
        if (position.next >= position.list->size()) {
            stack.pop_back();
            continue;
        }
        const std::shared_ptr<LWCard>& card = position.list->at(position.next++);
        if (!card)
            continue;
        if (!visit(card))
            return true;
        // `position` may dangle after the push; it is not used again in this round.
        if (const LWCardList* children = card->cards())
            stack.push_back({ children, 0 });
    }
    return false;
}
