#pragma once
// LWPreviewPagePlan: which pages a deck's preview has. After the cover page come the cards in tree
// order (depth first, each topic card before its children), topic and study cards alike, until the
// page of the study card that reaches the limit (100): the walk ends there, before that card's
// children or any later card. When the deck holds more study cards than were shown, a closing page
// tells how many were left out.
//
// Pure: reads the deck's tree and count and keeps shared pointers to its cards; the deck must not
// change while the plan is used.

#include "LWCard.h"

#include <QtGlobal>

class LWDeck;

struct LWPreviewPagePlan {
    static constexpr qint64 kMaximumStudyCardPages = 100;

    // The cards that get a page of their own, in page order.
    LWCardList cardPages;
    // The study cards among them.
    qint64 studyCardsShown = 0;
    // The number on the closing page; 0: no closing page.
    qint64 studyCardsLeftOut = 0;

    // A null deck (an unreadable file) plans the cover page alone.
    static LWPreviewPagePlan planForDeck(const LWDeck* deck, qint64 maximumStudyCardPages = kMaximumStudyCardPages);
};
