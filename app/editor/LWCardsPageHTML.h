#pragma once
// LWCardsPageHTML: the content the card page is loaded with. The page template (the resource
// "cards") holds the placeholder "@@CARDS_BOX@@"; in its place goes the cover card at the editor's
// zoom level. The deck's cards are not part of it: the page holds a window of them around its
// viewport (LWCardsPageFeed, whose first window the view loads with the page), so a page of any
// deck loads about as fast as an empty one.
//
// Pure functions; any thread.

#include "LWCard.h"

#include <QString>

class LWCoverStyle;

class LWCardsPageHTML {
public:
    static inline const QString kCardsBoxPlaceholder = QStringLiteral("@@CARDS_BOX@@");

    // The cover card for the style (with an empty progress pie for the page to fill).
    static QString cardsBoxHtml(const LWCoverStyle& coverStyle, double zoomLevel);
    // The template with every placeholder replaced by `cardsBoxHtml`.
    static QString pageTextWithCardsBox(const QString& pageTemplate, const QString& cardsBoxHtml);
};
