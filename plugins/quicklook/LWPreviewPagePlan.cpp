/*
 * Gathers cards in one walk, then subtracts the study cards met from the deck's own count.
 */
#include "LWPreviewPagePlan.h"

#include "LWDeck.h"

LWPreviewPagePlan LWPreviewPagePlan::planForDeck(const LWDeck* deck, qint64 maximumStudyCardPages)
{
    LWPreviewPagePlan plan;
    if (!deck)
        return plan;
    LWDeck::traverseAllCards(deck->cards(), [&](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool& stop) {
        plan.cardPages.append(card);
        if (!isTopicCard)
            ++plan.studyCardsShown;
        // Checked after appending, so a limit of 0 still plans the first card.
        if (plan.studyCardsShown >= maximumStudyCardPages)
            stop = true;
    });
    plan.studyCardsLeftOut = std::max<qint64>(0, deck->studyCardsCount() - plan.studyCardsShown);
    return plan;
}
