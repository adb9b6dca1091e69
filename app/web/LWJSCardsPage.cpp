/*
 * Translates native calls into calls on the card page's script objects. Most wrappers only arrange
 * their arguments and go through callCardsPage, which puts the function name in front and names
 * the target object; the execCommand wrapper addresses the document object directly. Optional
 * texts, card lists and sizes pass through small converters first, so each argument keeps its
 * position and a form the page can take. Nothing is stored here: results come back only through
 * the callback a wrapper passes along.
 */
#include "LWJSCardsPage.h"

#include "LWCardHTML.h"
#include "LWCardImageSupport.h"
#include "LWCardWalk.h"

#include <cmath>

namespace {

const QString kCardsPage = QStringLiteral("cardsPage");

// An invalid QVariant stands for the absent text. An empty text that is present stays a text, so
// the page can tell "cleared" from "not given".
QVariant textOrNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The range is tested before the cast because
// converting NaN or an out-of-range double to an integer is undefined in C++. The lower test is
// strict since -2^63 itself fits.
qint64 wholeNumber(double value)
{
    // 2^63 itself is out of range; the truncation of anything below it is not.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit)
        return 0;
    return static_cast<qint64>(std::trunc(value));
}

// Takes in the cards below each node as well, so moving or deleting a topic on the page covers its
// children without the caller listing them.
QVariant cardIdsOfTreeNodes(const LWCardList& treeNodes)
{
    QStringList ids;
    LWJSAppendCardIdsOfTreeNodes(ids, treeNodes);
    // A list goes to the page as its JSON text.
    return ids;
}

// The arguments are taken by value, so prepending changes only this copy. Selecting "c12" with
// animation thus reaches the caller object as "cardsPage" with the list "selectCardWithId", "c12",
// true.
void callCardsPage(
    LWJSPageCaller& page, const QString& function, QVariantList arguments = {}, const LWJSResultCallback& result = {})
{
    arguments.prepend(function);
    page.callJavaScriptFunction(kCardsPage, arguments, result);
}

} // namespace

void LWJSCardsPage_insertCard(LWJSPageCaller& page, const LWCard& card, qint64 position, bool updateSequenceNumbers,
    double zoomLevel, const std::optional<QString>& transientDocumentIdentifier)
{
    QString html;
    // The HTML must be complete before the next step, which rewrites the attachment links found in
    // it.
    LWCardHTML::appendCardAsHtmlTo(card, html, true, nullptr, false, zoomLevel);
    html = LWCardImageSupport::rewriteAttachmentLinksInHtml(html, transientDocumentIdentifier);
    callCardsPage(page, QStringLiteral("insertCard"), { html, position, updateSequenceNumbers });
}

void LWJSCardsPage_updateCardSequenceNumbers(LWJSPageCaller& page)
{
    callCardsPage(page, QStringLiteral("updateCardSequenceNumbers"));
}

void LWJSCardsPage_selectCardWithId(LWJSPageCaller& page, const std::optional<QString>& cardId, bool animate)
{
    callCardsPage(page, QStringLiteral("selectCardWithId"), { textOrNull(cardId), animate });
}

void LWJSCardsPage_beginEditingCardWithId(
    LWJSPageCaller& page, const std::optional<QString>& cardId, bool topSide, bool animateScrolling)
{
    callCardsPage(page, QStringLiteral("beginEditingCardWithId"), { textOrNull(cardId), topSide, animateScrolling });
}

void LWJSCardsPage_beginEditingCoverCard(LWJSPageCaller& page)
{
    callCardsPage(page, QStringLiteral("beginEditingCoverCard"));
}

void LWJSCardsPage_moveCardsBeforeCardWithId(
    LWJSPageCaller& page, const LWCardList& treeNodes, const std::optional<QString>& targetCardId)
{
    // The identifiers are collected as texts at this moment, so a call that is held back does not
    // depend on the nodes still existing. An absent target still fills the second position, as
    // null.
    callCardsPage(
        page, QStringLiteral("moveCardsBeforeCardWithId"), { cardIdsOfTreeNodes(treeNodes), textOrNull(targetCardId) });
}

void LWJSCardsPage_moveCardsAfterCardWithId(
    LWJSPageCaller& page, const LWCardList& treeNodes, const std::optional<QString>& targetCardId)
{
    callCardsPage(
        page, QStringLiteral("moveCardsAfterCardWithId"), { cardIdsOfTreeNodes(treeNodes), textOrNull(targetCardId) });
}

void LWJSCardsPage_deleteCardsWithIds(LWJSPageCaller& page, const LWCardList& treeNodes, bool updateSequenceNumbers)
{
    // Call this while the nodes still have their children if the cards below them are to go too,
    // since the list is read from the tree here.
    callCardsPage(page, QStringLiteral("deleteCardsWithIds"), { cardIdsOfTreeNodes(treeNodes), updateSequenceNumbers });
}

void LWJSCardsPage_execFormattingCommand(LWJSPageCaller& page, const QString& command)
{
    callCardsPage(page, QStringLiteral("execFormattingCommand"), { command });
}

void LWJSDocument_execCommand(LWJSPageCaller& page, const QString& command, const std::optional<QString>& value)
{
    // Bypasses callCardsPage because the target is another object, so the function name is placed
    // first by hand. The value is sent even when absent, as null.
    page.callJavaScriptFunction(QStringLiteral("document"),
        { QStringLiteral("execCommand"), command, QStringLiteral("false"), textOrNull(value) }, {});
}

void LWJSCardsPage_insertHtmlAtPoint(LWJSPageCaller& page, qint64 x, qint64 y, const QString& html)
{
    callCardsPage(page, QStringLiteral("insertHtmlAtPoint"), { x, y, html });
}

void LWJSCardsPage_cleanupImageResizeBoxes(LWJSPageCaller& page)
{
    callCardsPage(page, QStringLiteral("cleanupImageResizeBoxes"), { true });
}

void LWJSCardsPage_fixInvalidListDivTags(LWJSPageCaller& page)
{
    callCardsPage(page, QStringLiteral("fixInvalidListDivTags"));
}

void LWJSCardsPage_updatePendingImage(LWJSPageCaller& page, const QString& pendingImageId, const QString& imageSource,
    double width, double height, double maxWidth)
{
    // The three sizes are cut separately: a width of 320.75 goes as 320, and a height that is NaN
    // goes as 0 without affecting the others.
    callCardsPage(page, QStringLiteral("updatePendingImage"),
        { pendingImageId, imageSource, wholeNumber(width), wholeNumber(height), wholeNumber(maxWidth) });
}

void LWJSCardsPage_setAlignmentOfSelectedImage(LWJSPageCaller& page, const QString& alignment)
{
    callCardsPage(page, QStringLiteral("setAlignmentOfSelectedImage"), { alignment });
}

void LWJSCardsPage_clearFocus(LWJSPageCaller& page)
{
    callCardsPage(page, QStringLiteral("clearFocus"));
}

void LWJSCardsPage_alignmentOfSelectedImage(LWJSPageCaller& page, const LWJSResultCallback& result)
{
    // The empty list has to be written out to reach the callback parameter behind it.
    callCardsPage(page, QStringLiteral("alignmentOfSelectedImage"), {}, result);
}

void LWJSCardsPage_listAllCardImageSourcesUsedInCards(
    LWJSPageCaller& page, const QSet<QString>& cardIds, const LWJSResultCallback& result)
{
    // A QSet has no fixed order, so sorting makes equal sets produce equal calls. The order is
    // that of texts, not numbers: "c10" comes before "c2".
    QStringList ids(cardIds.begin(), cardIds.end());
    ids.sort();
    // The inner braces make the whole list a single argument rather than one argument per
    // identifier.
    callCardsPage(page, QStringLiteral("listAllCardImageSourcesUsedInCards"), { ids }, result);
}

void LWJSCardsPage_alignmentOfTextUnderCursor(LWJSPageCaller& page, const LWJSResultCallback& result)
{
    callCardsPage(page, QStringLiteral("alignmentOfTextUnderCursor"), {}, result);
}

void LWJSCardsPage_setZoomLevel(LWJSPageCaller& page, double zoomLevel)
{
    // The factor keeps its fraction, unlike the sizes of a pending image: 1.25 goes as 1.25.
    callCardsPage(page, QStringLiteral("setZoomLevel"), { zoomLevel });
}

void LWJSCardsPage_setEditorContentsForCard(
    LWJSPageCaller& page, const QString& cardId, const QString& editorKey, const std::optional<QString>& html)
{
    // Absent HTML goes as null and empty HTML as an empty text, so callers must choose between the
    // two deliberately.
    callCardsPage(page, QStringLiteral("setEditorContentsForCard"), { cardId, editorKey, textOrNull(html) });
}

void LWJSCardsPage_setCoverStyle(LWJSPageCaller& page, const std::optional<QString>& colorClass,
    const std::optional<QString>& iconClass, const std::optional<QString>& imageLink)
{
    // Each part is converted on its own, so a missing icon leaves the image link in third place.
    callCardsPage(page, QStringLiteral("setCoverStyle"),
        { textOrNull(colorClass), textOrNull(iconClass), textOrNull(imageLink) });
}

void LWJSCardsPage_insertCleanedContent(LWJSPageCaller& page, qint64 requestId, const QString& html)
{
    callCardsPage(page, QStringLiteral("insertCleanedContent"), { requestId, html });
}

void LWJSCardsPage_setSearchResultSelectionStyle(LWJSPageCaller& page, bool found)
{
    callCardsPage(page, QStringLiteral("setSearchResultSelectionStyle"), { found });
}

void LWJSCardsPage_setDeckProgressInPercent(LWJSPageCaller& page, double progress)
{
    // Passed on as given, neither rounded nor limited to a range, so the caller decides the
    // precision.
    callCardsPage(page, QStringLiteral("setDeckProgressInPercent"), { progress });
}

void LWJSCardsPage_toggleRightMultipleChoiceAnswerOfTextUnderCursor(LWJSPageCaller& page, bool selected)
{
    // No card identifier is sent; the call depends on where the cursor is when the page runs it,
    // which may be later than this moment.
    callCardsPage(page, QStringLiteral("toggleRightMultipleChoiceAnswerOfTextUnderCursor"), { selected });
}

void LWJSCardsPage_toggleWrongMultipleChoiceAnswerOfTextUnderCursor(LWJSPageCaller& page, bool selected)
{
    callCardsPage(page, QStringLiteral("toggleWrongMultipleChoiceAnswerOfTextUnderCursor"), { selected });
}

void LWJSCardsPage_showRatingsViewHint(LWJSPageCaller& page)
{
    callCardsPage(page, QStringLiteral("showRatingsViewHint"));
}

void LWJSCardsPage_listAllCardImageSources(LWJSPageCaller& page, const LWJSResultCallback& result)
{
    // Takes no identifiers, unlike the variant for a set of cards, so callers need not gather any
    // first.
    callCardsPage(page, QStringLiteral("listAllCardImageSources"), {}, result);
}

void LWJSCardsPage_setWindowIsMain(LWJSPageCaller& page, bool isMain)
{
    callCardsPage(page, QStringLiteral("setWindowIsMain"), { isMain });
}

// Adds to the list without clearing it, so several calls can gather into one list; identifiers
// already there are not checked for duplicates.
void LWJSAppendCardIdsOfTreeNodes(QStringList& cardIds, const LWCardList& treeNodes)
{
    lwWalkCards(treeNodes, [&cardIds](const std::shared_ptr<LWCard>& card) {
        cardIds.append(card->primaryKeyAsString());
        return true;
    });
}
