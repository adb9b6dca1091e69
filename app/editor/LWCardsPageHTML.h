#pragma once
// LWCardsPageHTML: the content the card page is loaded with. The page template (the resource
// "cards") holds the placeholder "@@CARDS_BOX@@"; in its place go the cover card followed by every
// card of the deck in depth-first order (a topic, then the cards under it), each card editable, at
// the editor's zoom level. Card HTML is the model's (LWCardHTML), inserted unchanged: the page's
// Content-Security-Policy keeps script inside cards from running.
//
// Pure functions; any thread, as long as the cards are not changed meanwhile. Trees of any depth
// are walked without recursion.

#include "LWCard.h"

#include <QString>

class LWCoverStyle;

class LWCardsPageHTML {
public:
    static inline const QString kCardsBoxPlaceholder = QStringLiteral("@@CARDS_BOX@@");

    // The cover card for the style (with an empty progress pie for the page to fill), then the cards.
    static QString cardsBoxHtml(const LWCoverStyle& coverStyle, const LWCardList& cards, double zoomLevel);
    // The template with every placeholder replaced by `cardsBoxHtml`.
    static QString pageTextWithCardsBox(const QString& pageTemplate, const QString& cardsBoxHtml);
};
