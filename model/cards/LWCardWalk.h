#pragma once
// lwWalkCards: the one depth-first walk over a card tree, with an explicit stack so that trees of any
// depth are safe. Visits every non-null card in list order, each topic before its children, and stops
// when `visit` returns false. A `visit` that takes a second argument also gets the card's depth (0 for
// the cards of the list given, 1 for their children, ...). The lists must not change during the walk.

#include "LWCard.h"

#include <type_traits>
#include <vector>

// True when `visit` stopped the walk.
template <class Visit> bool lwWalkCards(const LWCardList& cards, Visit&& visit)
{
    struct Position {
        const LWCardList* list;
        qsizetype next;
        qsizetype depth;
    };
    std::vector<Position> stack { { &cards, 0, 0 } };
    while (!stack.empty()) {
        Position& position = stack.back();
        if (position.next >= position.list->size()) {
            stack.pop_back();
            continue;
        }
        const std::shared_ptr<LWCard>& card = position.list->at(position.next++);
        if (!card)
            continue;
        const qsizetype depth = position.depth;
        if constexpr (std::is_invocable_v<Visit, const std::shared_ptr<LWCard>&, qsizetype>) {
            if (!visit(card, depth))
                return true;
        } else {
            if (!visit(card))
                return true;
        }
        // `position` may dangle after the push; it is not used again in this round.
        if (const LWCardList* children = card->cards())
            stack.push_back({ children, 0, depth + 1 });
    }
    return false;
}
