#pragma once
// LWJSCardsPage: the native wrappers of the card page's functions, one per function of its window
// object "cardsPage" (and LWJSDocument_execCommand for the window's "document"). Each converts its
// native values and calls the page through a LWJSPageCaller (normally the page's LWPageCallQueue,
// which holds calls until the page has loaded its cards).
//
// Card identifiers on the page are the cards' primaryKeyAsString texts ("c0" is the cover card). An
// absent identifier or text goes to the page as null, and the arguments behind it still arrive. A
// list of identifiers travels as the JSON text of an array. Wrappers of functions that return a
// value hand it to `result` unchanged (as LWJSProxy describes); the others drop it.
//
// Links in HTML or sources handed to the page must be page links: card HTML built here has its
// "card-attachment" links rewritten for the document's transient identifier
// (LWCardImageSupport::rewriteAttachmentLinksInHtml); callers rewrite the links they pass in.
//
// Threads: main thread only.

#include "LWCard.h"
#include "LWJSPageCaller.h"

#include <QSet>
#include <QStringList>

// insertCard(html, position, updateSequenceNumbers): the card's editable HTML at the zoom level (no
// cover style, cover not included), its attachment links rewritten for the open document with
// `transientDocumentIdentifier` (left as they are without one); `position` is the index the card
// takes among the page's card elements, the cover card being 0.
void LWJSCardsPage_insertCard(LWJSPageCaller& page, const LWCard& card, qint64 position, bool updateSequenceNumbers,
    double zoomLevel, const std::optional<QString>& transientDocumentIdentifier);
// updateCardSequenceNumbers()
void LWJSCardsPage_updateCardSequenceNumbers(LWJSPageCaller& page);
// selectCardWithId(id, animate)
void LWJSCardsPage_selectCardWithId(LWJSPageCaller& page, const std::optional<QString>& cardId, bool animate);
// beginEditingCardWithId(id, topSide, animateScrolling): topSide true edits the question.
void LWJSCardsPage_beginEditingCardWithId(
    LWJSPageCaller& page, const std::optional<QString>& cardId, bool topSide, bool animateScrolling);
// beginEditingCoverCard()
void LWJSCardsPage_beginEditingCoverCard(LWJSPageCaller& page);
// moveCardsBeforeCardWithId(idsJson, targetId): the ids of the nodes and all cards below them.
void LWJSCardsPage_moveCardsBeforeCardWithId(
    LWJSPageCaller& page, const LWCardList& treeNodes, const std::optional<QString>& targetCardId);
// moveCardsAfterCardWithId(idsJson, targetId)
void LWJSCardsPage_moveCardsAfterCardWithId(
    LWJSPageCaller& page, const LWCardList& treeNodes, const std::optional<QString>& targetCardId);
// deleteCardsWithIds(idsJson, updateSequenceNumbers)
void LWJSCardsPage_deleteCardsWithIds(LWJSPageCaller& page, const LWCardList& treeNodes, bool updateSequenceNumbers);
// execFormattingCommand(command): "bold", "italic", "underline", "insertOrderedList", ...
void LWJSCardsPage_execFormattingCommand(LWJSPageCaller& page, const QString& command);
// document.execCommand(command, "false", value): the second argument is the text "false".
void LWJSDocument_execCommand(LWJSPageCaller& page, const QString& command, const std::optional<QString>& value);
// insertHtmlAtPoint(x, y, html): HTML made by native code, inserted where a drop at the point of
// the view (CSS pixels) lands in an editor.
void LWJSCardsPage_insertHtmlAtPoint(LWJSPageCaller& page, qint64 x, qint64 y, const QString& html);
// cleanupImageResizeBoxes(true)
void LWJSCardsPage_cleanupImageResizeBoxes(LWJSPageCaller& page);
// fixInvalidListDivTags()
void LWJSCardsPage_fixInvalidListDivTags(LWJSPageCaller& page);
// updatePendingImage(pendingId, src, width, height, maxWidth): the sizes as whole numbers, fractions
// cut off (values that are not finite or out of the 64-bit range go as 0).
void LWJSCardsPage_updatePendingImage(LWJSPageCaller& page, const QString& pendingImageId, const QString& imageSource,
    double width, double height, double maxWidth);
// setAlignmentOfSelectedImage(alignment): "left", "right" or "inline".
void LWJSCardsPage_setAlignmentOfSelectedImage(LWJSPageCaller& page, const QString& alignment);
// clearFocus()
void LWJSCardsPage_clearFocus(LWJSPageCaller& page);
// alignmentOfSelectedImage() -> text
void LWJSCardsPage_alignmentOfSelectedImage(LWJSPageCaller& page, const LWJSResultCallback& result);
// listAllCardImageSourcesUsedInCards(idsJson) -> JSON text of an array of image sources; the ids
// are sent sorted.
void LWJSCardsPage_listAllCardImageSourcesUsedInCards(
    LWJSPageCaller& page, const QSet<QString>& cardIds, const LWJSResultCallback& result);
// alignmentOfTextUnderCursor() -> text
void LWJSCardsPage_alignmentOfTextUnderCursor(LWJSPageCaller& page, const LWJSResultCallback& result);
// setZoomLevel(factor)
void LWJSCardsPage_setZoomLevel(LWJSPageCaller& page, double zoomLevel);
// setEditorContentsForCard(id, editorKey, html): editorKey "top", "bottom" or "title".
void LWJSCardsPage_setEditorContentsForCard(
    LWJSPageCaller& page, const QString& cardId, const QString& editorKey, const std::optional<QString>& html);
// setCoverStyle(colorClass, iconClass, imageLink)
void LWJSCardsPage_setCoverStyle(LWJSPageCaller& page, const std::optional<QString>& colorClass,
    const std::optional<QString>& iconClass, const std::optional<QString>& imageLink);
// insertCleanedContent(requestId, html): HTML with page links, to insert where the page's paste or
// drop `requestId` was aimed.
void LWJSCardsPage_insertCleanedContent(LWJSPageCaller& page, qint64 requestId, const QString& html);
// setSearchResultSelectionStyle(found)
void LWJSCardsPage_setSearchResultSelectionStyle(LWJSPageCaller& page, bool found);
// setDeckProgressInPercent(progress)
void LWJSCardsPage_setDeckProgressInPercent(LWJSPageCaller& page, double progress);
// toggleRightMultipleChoiceAnswerOfTextUnderCursor(selected)
void LWJSCardsPage_toggleRightMultipleChoiceAnswerOfTextUnderCursor(LWJSPageCaller& page, bool selected);
// toggleWrongMultipleChoiceAnswerOfTextUnderCursor(selected)
void LWJSCardsPage_toggleWrongMultipleChoiceAnswerOfTextUnderCursor(LWJSPageCaller& page, bool selected);
// showRatingsViewHint()
void LWJSCardsPage_showRatingsViewHint(LWJSPageCaller& page);
// listAllCardImageSources() -> JSON text of all image sources on the page
void LWJSCardsPage_listAllCardImageSources(LWJSPageCaller& page, const LWJSResultCallback& result);
// setWindowIsMain(flag)
void LWJSCardsPage_setWindowIsMain(LWJSPageCaller& page, bool isMain);

// Appends, for each node in order, its card's identifier and then those of every card below it,
// depth-first, parents before children (a topic's children are its child cards).
void LWJSAppendCardIdsOfTreeNodes(QStringList& cardIds, const LWCardList& treeNodes);
