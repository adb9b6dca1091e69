#pragma once
// LWStudyMethodDelegate: what a study method tells the study screen that runs it, and asks of it.
// The study screen (LWBetterStudyViewController) implements it; tests implement it with fakes.
//
// A method holds its delegate by a plain pointer and never deletes it; the screen outlives the
// methods it makes (it drops them before it goes). Main thread only.

#include "LWStudyCard.h"

#include <QStringList>
#include <memory>
#include <optional>

class LWAbstractStudyMethodController;

class LWStudyMethodDelegate {
public:
    virtual ~LWStudyMethodDelegate() = default;

    // A rating was recorded on the card (already on its statistics).
    virtual void studyMethodDidRateCard(LWAbstractStudyMethodController* method, const std::shared_ptr<LWStudyCard>& card)
        = 0;
    // The titles of the topics that enclose the card in the deck, outermost first; empty at the top
    // level; nothing when the card is not in the deck.
    virtual std::optional<QStringList> titlesOfParentTopicCardsForCard(const std::shared_ptr<LWStudyCard>& card) = 0;
    // Start a new session of the same method with these cards (possibly none).
    virtual void studyMethodStartOverWithCards(LWAbstractStudyMethodController* method, const LWStudyCardList& cards)
        = 0;
    // The method now studies in this direction (0 forward, 1 reverse, 2 both); sent even when unchanged.
    virtual void studyMethodDidChangePreferredStudyDirection(LWAbstractStudyMethodController* method, qint64 direction)
        = 0;
};
