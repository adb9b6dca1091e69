/*
 * Builds the HTML of a deck as strings and keeps no state between calls. Card pages are made in
 * groups of four: cardPages steps through the list, _renderPageWithCards lays out one side of a
 * group, and slotFor supplies each cell. Lecture notes walk the card tree instead and append to
 * the caller's string. Card text and topic titles pass through LWCardPageHTMLFilter and stay
 * markup, while cover texts are escaped as plain text. The finished pages are put into a template
 * by fillPages.
 */
#include "LWDeckPrintHTML.h"

#include "LWCardPageHTMLFilter.h"
#include "LWCardWalk.h"
#include "LWTopicCard.h"
#include "PMStringAdditions.h"

namespace {

struct Slot {
    QString id;
    QString prefix;
    QString number;
    QString text;
};

Slot slotFor(const LWStudyCardList& cards, qsizetype index, bool isFrontSide, const QString& prefix)
{
    Slot slot;
    // Positions past the end of the list give an empty slot, so the last page keeps its four
    // cells. With 5 cards, the group at 4 has one filled slot and three empty ones.
    if (index < 0 || index >= cards.size() || !cards.at(index))
        return slot;
    const std::shared_ptr<LWStudyCard>& card = cards.at(index);
    slot.id = card->primaryKeyAsString();
    slot.text = LWCardPageHTMLFilter::filteredCardHTML((isFrontSide ? card->top() : card->bottom()).value_or(QString()));
    // Emptiness is tested after filtering. A card whose side is empty keeps its id but shows
    // neither prefix nor number.
    if (!slot.text.isEmpty()) {
        slot.prefix = prefix;
        slot.number = QString::number(index + 1);
    }
    return slot;
}

} // namespace

QString LWDeckPrintHTML::_renderPageWithCards(
    const LWStudyCardList& cards, qsizetype s, bool isFrontSide, const Prefixes& prefixes)
{
    const QString side = isFrontSide ? QStringLiteral("front") : QStringLiteral("back");
    const QString editor = isFrontSide ? QStringLiteral("top") : QStringLiteral("bottom");
    const QString& prefix = isFrontSide ? prefixes.question : prefixes.answer;
    // On the back page the columns change places, so each answer lies behind its question.
    const Slot tl = slotFor(cards, isFrontSide ? s : s + 1, isFrontSide, prefix);
    // For s = 4 the front reads 4, 5 / 6, 7 and the back 5, 4 / 7, 6, counted from 0.
    const Slot tr = slotFor(cards, isFrontSide ? s + 1 : s, isFrontSide, prefix);
    const Slot bl = slotFor(cards, isFrontSide ? s + 2 : s + 3, isFrontSide, prefix);
    const Slot br = slotFor(cards, isFrontSide ? s + 3 : s + 2, isFrontSide, prefix);

    // Both lambdas leave their last elements open; the text appended after each call below has to
    // close them, th after a header, div and td after a box.
    const auto header = [&side](const Slot& slot) {
        return QStringLiteral("<th class='") + side + slot.id + QStringLiteral("'>") + slot.prefix + slot.number;
    };
    const auto box = [&side, &editor](const Slot& slot) {
        return QStringLiteral("<td class='card'><div class='editor ") + editor + QStringLiteral("' data-card='") + side
            + slot.id + QStringLiteral("'>") + slot.text;
    };
    QString page;
    page += QStringLiteral("<table class='") + side + QStringLiteral("'><tbody><tr>") + header(tl);
    page += QStringLiteral("</th>") + header(tr);
    page += QStringLiteral("</th></tr><tr>") + box(tl);
    page += QStringLiteral("</div></td>") + box(tr);
    page += QStringLiteral("</div></td></tr><tr>") + header(bl);
    page += QStringLiteral("</th>") + header(br);
    page += QStringLiteral("</th></tr><tr>") + box(bl);
    page += QStringLiteral("</div></td>") + box(br);
    page += QStringLiteral("</div></td></tr></tbody></table>");
    return page;
}

QString LWDeckPrintHTML::cardPages(const LWStudyCardList& cards, const Prefixes& prefixes)
{
    QString pages;
    // Both sides are added for each group, even when the answers are empty, so fronts and backs
    // stay paired. Five cards give s = 0 and 4, hence four tables.
    for (qsizetype s = 0; s < cards.size(); s += 4) {
        pages += _renderPageWithCards(cards, s, true, prefixes);
        pages += _renderPageWithCards(cards, s, false, prefixes);
    }
    return pages;
}

qint64 LWDeckPrintHTML::_appendLectureNotesForCards(const LWCardList& cards, QString& into, qint64 level, qint64 number)
{
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card, qsizetype depth) {
        if (card->isTopicCard()) {
            // The depth in the walk is added to the starting level: level 1 at depth 2 gives h3.
            const QString tag = QString::number(level + depth);
            const std::optional<QString>& title = static_cast<const LWTopicCard&>(*card).title();
            into += QStringLiteral("<h") + tag + QLatin1Char('>') + LWCardPageHTMLFilter::filteredCardHTML(title.value_or(QString()))
                + QStringLiteral("</h") + tag
                + QStringLiteral(">\n\n");
        } else if (card->isStudyCard()) {
            const auto& studyCard = static_cast<const LWStudyCard&>(*card);
            into += QStringLiteral("<div class='study card'><table><tr><td><div class='top editor'>")
                + LWCardPageHTMLFilter::filteredCardHTML(studyCard.top().value_or(QString())) + QStringLiteral("</div></td><td class='card-sequence'>")
                + QString::number(number) + QStringLiteral("</td></tr><tr><td colspan='2'><div class='bottom editor'>")
                + LWCardPageHTMLFilter::filteredCardHTML(studyCard.bottom().value_or(QString())) + QStringLiteral("</div></td></tr></table></div>\n");
            // Only study cards advance the number, and they do so even when both sides are empty.
            // Starting at 1, three study cards return 4, which a following call can take as its
            // start.
            ++number;
        }
        return true;
    });
    return number;
}

QString LWDeckPrintHTML::coverPage(const QString& coverTemplate, const Cover& cover)
{
    QString page = coverTemplate;
    // The address goes into an attribute: escaped, and empty rather than left as a placeholder.
    page.replace(QStringLiteral("@@COVER_IMAGE_PATH@@"), pmStringByEscapingHTML(cover.imageAddress.value_or(QString())));
    page.replace(QStringLiteral("@@DECK_TITLE@@"), pmStringByEscapingHTML(cover.title));
    page.replace(QStringLiteral("@@SAVED_DATE@@"), pmStringByEscapingHTML(cover.dateText));
    // Only a count of exactly 1 takes the singular noun, so 0 takes the plural. Number and noun
    // are joined first and escaped together.
    page.replace(QStringLiteral("@@NUMBER_OF_CARDS_TEXT@@"),
        pmStringByEscapingHTML(QStringLiteral("%1 %2").arg(QString::number(cover.studyCardsCount),
            cover.studyCardsCount == 1 ? cover.singularNoun : cover.pluralNoun)));
    return page;
}

QString LWDeckPrintHTML::fillPages(const QString& pageTemplate, const QString& pages)
{
    QString page = pageTemplate;
    // The pages are already HTML, so they go in unescaped. Inserted text is not searched again, so
    // a card containing the placeholder does not expand.
    page.replace(QStringLiteral("@@PAGES@@"), pages);
    return page;
}
