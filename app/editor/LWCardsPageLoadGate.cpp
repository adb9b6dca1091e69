/*
 * Wraps page function calls in lambdas that take the target page as a parameter and hands them to
 * send(), which queues them while the gate is closed and runs them at once when it is open. The
 * target is looked up when a call runs, so setTarget() also redirects calls already queued.
 * Arguments are captured by copy, because the caller's references may be gone by the time of the
 * replay. loadCards, setPageVisible and findText skip send() and go straight to the target.
 */
#include "LWCardsPageLoadGate.h"

#include <utility>

LWCardsPageLoadGate::LWCardsPageLoadGate(LWCardsPage* target)
    : m_target(target)
{
}

void LWCardsPageLoadGate::open()
{
    // Set before the replay: a call made back through the gate by a replayed one then runs at
    // once, ahead of the queued calls still to come.
    m_open = true;
    // A call that is replayed cannot queue another (the gate is open now), so one pass empties it.
    const QList<Call> queued = std::exchange(m_queue, {});
    for (const Call& call : queued) {
        // Checked for each call, since a replayed call may clear the target; without one, the
        // queued calls are dropped, not kept for later.
        if (m_target)
            call(*m_target);
    }
}

void LWCardsPageLoadGate::send(Call call)
{
    // The gate is tested before the target, so calls are queued even when no target is set yet.
    if (!m_open)
        m_queue.append(std::move(call));
    else if (m_target)
        call(*m_target);
}

void LWCardsPageLoadGate::insertCard(
    const std::shared_ptr<LWCard>& card, qint64 position, bool updateSequenceNumbers, double zoomLevel)
{
    // The copied pointer keeps the card alive until the replay, which passes on the card as it is
    // then, not as it was when queued.
    send([=](LWCardsPage& page) { page.insertCard(card, position, updateSequenceNumbers, zoomLevel); });
}

void LWCardsPageLoadGate::insertCards(
    const LWCardList& cards, qint64 position, bool updateSequenceNumbers, double zoomLevel)
{
    send([=](LWCardsPage& page) { page.insertCards(cards, position, updateSequenceNumbers, zoomLevel); });
}

void LWCardsPageLoadGate::updateCardSequenceNumbers()
{
    send([](LWCardsPage& page) { page.updateCardSequenceNumbers(); });
}

void LWCardsPageLoadGate::selectCardWithId(const std::optional<QString>& cardId, bool animate)
{
    send([=](LWCardsPage& page) { page.selectCardWithId(cardId, animate); });
}

void LWCardsPageLoadGate::beginEditingCardWithId(
    const std::optional<QString>& cardId, bool topSide, bool animateScrolling)
{
    send([=](LWCardsPage& page) { page.beginEditingCardWithId(cardId, topSide, animateScrolling); });
}

void LWCardsPageLoadGate::beginEditingCoverCard()
{
    send([](LWCardsPage& page) { page.beginEditingCoverCard(); });
}

void LWCardsPageLoadGate::moveCardsBeforeCardWithId(
    const QStringList& cardIds, const std::optional<QString>& targetCardId)
{
    // The order of the replay matters here: the identifiers may name cards that an earlier queued
    // call inserts.
    send([=](LWCardsPage& page) { page.moveCardsBeforeCardWithId(cardIds, targetCardId); });
}

void LWCardsPageLoadGate::moveCardsAfterCardWithId(
    const QStringList& cardIds, const std::optional<QString>& targetCardId)
{
    send([=](LWCardsPage& page) { page.moveCardsAfterCardWithId(cardIds, targetCardId); });
}

void LWCardsPageLoadGate::deleteCardsWithIds(const QStringList& cardIds, bool updateSequenceNumbers)
{
    send([=](LWCardsPage& page) { page.deleteCardsWithIds(cardIds, updateSequenceNumbers); });
}

void LWCardsPageLoadGate::updatePendingImage(
    const QString& pendingImageId, const QString& imageSource, qint64 width, qint64 height, qint64 maxWidth)
{
    send([=](LWCardsPage& page) { page.updatePendingImage(pendingImageId, imageSource, width, height, maxWidth); });
}

void LWCardsPageLoadGate::clearFocus()
{
    send([](LWCardsPage& page) { page.clearFocus(); });
}

void LWCardsPageLoadGate::setZoomLevel(double zoomLevel)
{
    // Queued calls are not merged: after 1.0 and then 1.5, the page gets both and ends at 1.5.
    send([=](LWCardsPage& page) { page.setZoomLevel(zoomLevel); });
}

void LWCardsPageLoadGate::setEditorContentsForCard(
    const QString& cardId, const QString& editorKey, const std::optional<QString>& html)
{
    send([=](LWCardsPage& page) { page.setEditorContentsForCard(cardId, editorKey, html); });
}

void LWCardsPageLoadGate::setCoverStyle(
    const QString& colorClass, const QString& iconClass, const std::optional<QString>& customImageLink)
{
    send([=](LWCardsPage& page) { page.setCoverStyle(colorClass, iconClass, customImageLink); });
}

void LWCardsPageLoadGate::setSearchResultSelectionStyle(bool found)
{
    send([=](LWCardsPage& page) { page.setSearchResultSelectionStyle(found); });
}

void LWCardsPageLoadGate::setDeckProgressInPercent(double progress)
{
    send([=](LWCardsPage& page) { page.setDeckProgressInPercent(progress); });
}

void LWCardsPageLoadGate::execFormattingCommand(const QString& command)
{
    send([=](LWCardsPage& page) { page.execFormattingCommand(command); });
}

void LWCardsPageLoadGate::setAlignmentOfSelectedImage(const QString& alignment)
{
    send([=](LWCardsPage& page) { page.setAlignmentOfSelectedImage(alignment); });
}

void LWCardsPageLoadGate::toggleRightMultipleChoiceAnswerOfTextUnderCursor(bool selected)
{
    send([=](LWCardsPage& page) { page.toggleRightMultipleChoiceAnswerOfTextUnderCursor(selected); });
}

void LWCardsPageLoadGate::toggleWrongMultipleChoiceAnswerOfTextUnderCursor(bool selected)
{
    send([=](LWCardsPage& page) { page.toggleWrongMultipleChoiceAnswerOfTextUnderCursor(selected); });
}

void LWCardsPageLoadGate::insertHtmlAtCaret(const QString& html)
{
    send([=](LWCardsPage& page) { page.insertHtmlAtCaret(html); });
}

void LWCardsPageLoadGate::fixInvalidListDivTags()
{
    send([](LWCardsPage& page) { page.fixInvalidListDivTags(); });
}

void LWCardsPageLoadGate::loadCards(const QString& cardsHtml)
{
    // Leaves the gate's state and queue alone: closing it and discarding outdated calls before a
    // load, and opening it afterwards, are up to the caller.
    if (m_target)
        m_target->loadCards(cardsHtml);
}

void LWCardsPageLoadGate::setPageVisible(bool visible)
{
    if (m_target)
        m_target->setPageVisible(visible);
}

void LWCardsPageLoadGate::findText(const QString& text, bool forward, LWFindCompletion completion)
{
    // The completion is called even without a target, so a caller waiting for the result is not
    // left hanging.
    if (m_target)
        m_target->findText(text, forward, std::move(completion));
    else if (completion)
        completion(false);
}

void LWCardsPageLoadGate::insertCleanedContent(qint64 requestId, const QString& html)
{
    send([=](LWCardsPage& page) { page.insertCleanedContent(requestId, html); });
}
