/*
 * Builds the cover card's HTML and puts it wherever the template has the placeholder; a template
 * without one comes back unchanged.
 */
#include "LWCardsPageHTML.h"

#include "LWCardHTML.h"

QString LWCardsPageHTML::cardsBoxHtml(const LWCoverStyle& coverStyle, double zoomLevel)
{
    QString html;
    LWCardHTML::appendCoverCardAsHtmlTo(html, coverStyle, zoomLevel);
    return html;
}

QString LWCardsPageHTML::pageTextWithCardsBox(const QString& pageTemplate, const QString& cardsBoxHtml)
{
    QString text = pageTemplate;
    return text.replace(kCardsBoxPlaceholder, cardsBoxHtml);
}
