#pragma once
// LWCardsPage: the card editor's page as the native side sees it. One virtual per function of the
// page object `cardsPage` that the deck tree controller calls, with native argument types (card
// identifiers are "c" followed by the primary key, "c0" the cover; lists of identifiers travel as
// QStringList and become JSON text only at the bridge), plus three operations on the view that
// hosts the page (loading the cards, showing the page, searching its text).
//
// The implementation over the web view and its script bridge is asynchronous: every call returns at
// once and nothing is answered, except findText, which answers through its completion. Calls reach
// the page in the order they are made. Tests use a recording fake.
//
// Main thread only. Whoever hands a page to the tree controller keeps it alive as long as the
// controller may call it.

#include "LWCard.h"
#include "LWFindResult.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LWCard;

class LWCardsPage {
public:
    virtual ~LWCardsPage() = default;

    // --- Functions of the page object

    // Inserts the card's editable HTML at the zoom level (no cover style, cover not included) as the
    // card element at `position` among the page's card elements, the cover being 0.
    virtual void insertCard(
        const std::shared_ptr<LWCard>& card, qint64 position, bool updateSequenceNumbers, double zoomLevel)
        = 0;
    // Inserts the cards one after the other from `position` on, as insertCard does each: a paste of
    // thousands of cards reaches the page as one call. Pages that can take them in one go say so.
    virtual void insertCards(const LWCardList& cards, qint64 position, bool updateSequenceNumbers, double zoomLevel)
    {
        for (const std::shared_ptr<LWCard>& card : cards)
            insertCard(card, position++, updateSequenceNumbers, zoomLevel);
    }
    virtual void updateCardSequenceNumbers() = 0;
    virtual void selectCardWithId(const std::optional<QString>& cardId, bool animate) = 0;
    // `topSide` true edits the question (or a topic's title), false the answer.
    virtual void beginEditingCardWithId(const std::optional<QString>& cardId, bool topSide, bool animateScrolling) = 0;
    virtual void beginEditingCoverCard() = 0;
    // An absent target of moveCardsBeforeCardWithId means the very end of the page.
    virtual void moveCardsBeforeCardWithId(const QStringList& cardIds, const std::optional<QString>& targetCardId) = 0;
    virtual void moveCardsAfterCardWithId(const QStringList& cardIds, const std::optional<QString>& targetCardId) = 0;
    virtual void deleteCardsWithIds(const QStringList& cardIds, bool updateSequenceNumbers) = 0;
    // Sizes in whole pixels.
    virtual void updatePendingImage(
        const QString& pendingImageId, const QString& imageSource, qint64 width, qint64 height, qint64 maxWidth)
        = 0;
    virtual void clearFocus() = 0;
    virtual void setZoomLevel(double zoomLevel) = 0;
    // `editorKey` is "top", "bottom" or "title".
    virtual void setEditorContentsForCard(
        const QString& cardId, const QString& editorKey, const std::optional<QString>& html)
        = 0;
    virtual void setCoverStyle(
        const QString& colorClass, const QString& iconClass, const std::optional<QString>& customImageLink)
        = 0;
    virtual void setSearchResultSelectionStyle(bool found) = 0;
    virtual void setDeckProgressInPercent(double progress) = 0;
    // Inserts cleaned HTML where the page's paste or drop numbered `requestId` was aimed (at the caret
    // when that place is gone); the empty HTML only ends the request.
    virtual void insertCleanedContent(qint64 requestId, const QString& html) = 0;

    // --- Formatting and images at the caret (the formatting bar, image insertion and list repair)

    // "bold", "italic", "underline", "insertOrderedList", "insertUnorderedList", "indent", "outdent",
    // "superscript", "subscript", "unscript" (back to the normal baseline), "justifyLeft",
    // "justifyCenter", "justifyRight"; the page ignores anything else.
    virtual void execFormattingCommand(const QString& command) = 0;
    // "left", "right" or "inline".
    virtual void setAlignmentOfSelectedImage(const QString& alignment) = 0;
    virtual void toggleRightMultipleChoiceAnswerOfTextUnderCursor(bool selected) = 0;
    virtual void toggleWrongMultipleChoiceAnswerOfTextUnderCursor(bool selected) = 0;
    // Inserts HTML made by native code (attachment links as stored) at the caret of the card being
    // edited; the page reports the changed side like typed text.
    virtual void insertHtmlAtCaret(const QString& html) = 0;
    // Repairs list items that hold div elements; the page reports every side it changed.
    virtual void fixInvalidListDivTags() = 0;

    // --- The view that hosts the page

    // Loads the card page with `cardsHtml` in place of its cards placeholder (LWCardsPageHTML). The
    // page reports through the tree controller's didLoadCards once its script is ready.
    virtual void loadCards(const QString& cardsHtml) = 0;
    // The page stays covered while it loads.
    virtual void setPageVisible(bool visible) = 0;
    // Searches the cards' texts, not case-sensitive, wrapping around; `completion` gets whether a
    // match was found (and highlighted) and, where the page knows them, its place among the deck's
    // matches and their count. The empty text ends the search and is not found.
    virtual void findText(const QString& text, bool forward, LWFindCompletion completion) = 0;
};
