#include "LWCardsPageHTML.h"

#include "LWCardHTML.h"
#include "LWCardWalk.h"

QString LWCardsPageHTML::cardsBoxHtml(const LWCoverStyle& coverStyle, const LWCardList& cards, double zoomLevel)
{
    QString html;
    LWCardHTML::appendCoverCardAsHtmlTo(html, coverStyle, zoomLevel);
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        LWCardHTML::appendCardAsHtmlTo(*card, html, true, nullptr, false, zoomLevel);
        return true;
    });
    return html;
}

QString LWCardsPageHTML::pageTextWithCardsBox(const QString& pageTemplate, const QString& cardsBoxHtml)
{
    QString text = pageTemplate;
    return text.replace(kCardsBoxPlaceholder, cardsBoxHtml);
}
