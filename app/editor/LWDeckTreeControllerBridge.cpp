/*
 * Takes the card page's calls through one gate, forwards(), and acts on them only when it answers
 * true. Most slots then hand their JSON arguments unchanged to the deck tree controller, while the
 * three that carry card HTML pass it through cardHtml() first. Undo and redo go to the document's
 * undo manager, and the two cardsPage reports go to callbacks set from outside. A call that fails
 * the gate, or whose receiver is missing, is dropped without an answer to the page.
 */
#include "LWDeckTreeControllerBridge.h"

#include "LWCardsPageAttachmentLinks.h"
#include "LWDeckTreeController.h"
#include "LWFlashcardsDocument.h"
#include "PMLogger.h"
#include "UndoManager.h"

// A slot's name is its selector without the js_ prefix and the colons, and each colon stands for
// one argument: js_cardDidReceiveFocus:IsInBottomEditor: is cardDidReceiveFocusIsInBottomEditor
// with two parameters. Change an entry and its slot together.
const QStringList LWDeckTreeControllerBridge::kSelectors = {
    QStringLiteral("js_log:"),
    QStringLiteral("js_debug:"),
    QStringLiteral("js_cardTopWasModified:WithNewValue:DidRecordUndoAction:"),
    QStringLiteral("js_cardBottomWasModified:WithNewValue:DidRecordUndoAction:"),
    QStringLiteral("js_topicCardTitleWasModified:WithNewValue:DidRecordUndoAction:"),
    QStringLiteral("js_cardDidReceiveFocus:IsInBottomEditor:"),
    QStringLiteral("js_cardEditorLostFocus"),
    QStringLiteral("js_appendNewStudyCardAfterTab"),
    QStringLiteral("js_updateTextFormattingStyles:"),
    QStringLiteral("js_focusBackOnTOC"),
    QStringLiteral("js_didLoadCards"),
    QStringLiteral("js_didFindCardWithInvalidList:"),
    QStringLiteral("js_didFinishImageInventory:"),
    QStringLiteral("js_showMultipleChoiceHint"),
    QStringLiteral("js_addNewDeck"),
    QStringLiteral("js_blueDotStartingAtPoint:"),
    QStringLiteral("js_undo"),
    QStringLiteral("js_redo"),
    QStringLiteral("js_cleanInsertion:"),
    QStringLiteral("js_cardsPageDidScroll:"),
    QStringLiteral("js_cardsPageDidMeasureCards:"),
};

// The controller comes as a reference, so m_controller is null only after
// disconnectFromController(). The document may be null from the start.
LWDeckTreeControllerBridge::LWDeckTreeControllerBridge(
    LWDeckTreeController& controller, LWFlashcardsDocument* document, QObject* parent)
    : QObject(parent)
    , m_controller(&controller)
    , m_document(document)
{
}

bool LWDeckTreeControllerBridge::forwards() const
{
    // Calls to a disconnected bridge are dropped silently, and the page check is not asked.
    if (!m_controller)
        return false;
    // The check is optional: as long as none is set, a connected bridge forwards. Calling an empty
    // std::function would throw, so it is tested first.
    if (m_isShowingOwnPage && !m_isShowingOwnPage()) {
        PMLOG_WARN(QStringLiteral("Card page call refused: the page does not show the card page."));
        return false;
    }
    return true;
}

QJsonValue LWDeckTreeControllerBridge::cardHtml(const QJsonValue& pageHtml) const
{
    // A value that is not a string goes on as it is, for the controller's argument check to judge.
    // toString() would make an empty string of it, which would look like a card the user had
    // cleared.
    if (!pageHtml.isString() || !m_document)
        return pageHtml;
    return LWCardsPageAttachmentLinks::cardHtmlFromPageHtml(pageHtml.toString(), m_document->transientIdentifier());
}

void LWDeckTreeControllerBridge::log(const QJsonValue& message)
{
    if (forwards())
        m_controller->log(message);
}

void LWDeckTreeControllerBridge::debug(const QJsonValue& message)
{
    if (forwards())
        m_controller->debug(message);
}

void LWDeckTreeControllerBridge::cardTopWasModifiedWithNewValueDidRecordUndoAction(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    // The links must be turned back before this call, because the controller compares the HTML
    // with the stored text to find out whether anything changed.
    if (forwards())
        m_controller->cardTopWasModifiedWithNewValueDidRecordUndoAction(cardId, cardHtml(html), didRecordUndoAction);
}

void LWDeckTreeControllerBridge::cardBottomWasModifiedWithNewValueDidRecordUndoAction(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    if (forwards())
        m_controller->cardBottomWasModifiedWithNewValueDidRecordUndoAction(cardId, cardHtml(html), didRecordUndoAction);
}

void LWDeckTreeControllerBridge::topicCardTitleWasModifiedWithNewValueDidRecordUndoAction(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    if (forwards())
        m_controller->topicCardTitleWasModifiedWithNewValueDidRecordUndoAction(
            cardId, cardHtml(html), didRecordUndoAction);
}

void LWDeckTreeControllerBridge::cardDidReceiveFocusIsInBottomEditor(
    const QJsonValue& cardId, const QJsonValue& isInBottomEditor)
{
    if (forwards())
        m_controller->cardDidReceiveFocusIsInBottomEditor(cardId, isInBottomEditor);
}

void LWDeckTreeControllerBridge::cardEditorLostFocus()
{
    if (forwards())
        m_controller->cardEditorLostFocus();
}

void LWDeckTreeControllerBridge::appendNewStudyCardAfterTab()
{
    if (forwards())
        m_controller->appendNewStudyCardAfterTab();
}

void LWDeckTreeControllerBridge::updateTextFormattingStyles(const QJsonValue& styles)
{
    if (forwards())
        m_controller->updateTextFormattingStyles(styles);
}

void LWDeckTreeControllerBridge::focusBackOnTOC()
{
    if (forwards())
        m_controller->focusBackOnTOC();
}

void LWDeckTreeControllerBridge::didLoadCards()
{
    // Leaves early so that a refused report does not run the hook either.
    if (!forwards())
        return;
    if (m_willReportLoadedCards)
        m_willReportLoadedCards();
    // The hook must not disconnect the bridge, since m_controller is used here without another
    // check.
    m_controller->didLoadCards();
}

void LWDeckTreeControllerBridge::didFindCardWithInvalidList(const QJsonValue& json)
{
    if (forwards())
        m_controller->didFindCardWithInvalidList(json);
}

void LWDeckTreeControllerBridge::didFinishImageInventory(const QJsonValue& json)
{
    if (forwards())
        m_controller->didFinishImageInventory(json);
}

void LWDeckTreeControllerBridge::showMultipleChoiceHint()
{
    if (forwards())
        m_controller->showMultipleChoiceHint();
}

void LWDeckTreeControllerBridge::addNewDeck()
{
    if (forwards())
        m_controller->addNewDeck();
}

void LWDeckTreeControllerBridge::blueDotStartingAtPoint(const QJsonValue& point)
{
    if (forwards())
        m_controller->blueDotStartingAtPoint(point);
}

void LWDeckTreeControllerBridge::undo()
{
    // m_document turns null when the document is deleted. For typed text, the undone step itself
    // sends the old value back to the page, in setEditorValueOfCard.
    if (forwards() && m_document && m_document->undoManager())
        m_document->undoManager()->undo();
}

void LWDeckTreeControllerBridge::redo()
{
    if (forwards() && m_document && m_document->undoManager())
        m_document->undoManager()->redo();
}

void LWDeckTreeControllerBridge::cleanInsertion(const QJsonValue& insertion)
{
    // The slot returns nothing; the cleaned HTML reaches the page later through the controller's
    // insertCleanedContent call, matched by the request it came with.
    if (forwards())
        m_controller->cleanInsertion(insertion);
}

void LWDeckTreeControllerBridge::cardsPageDidScroll(const QJsonValue& json)
{
    // The gate applies although the controller is not involved, so a replaced page cannot report
    // an outdated scroll position. Until setWindowReports() has been called, reports are dropped.
    if (forwards() && m_didScroll)
        m_didScroll(json);
}

void LWDeckTreeControllerBridge::cardsPageDidMeasureCards(const QJsonValue& json)
{
    // As with scrolling, heights measured by a replaced page must not reach the view's current
    // window of cards.
    if (forwards() && m_didMeasureCards)
        m_didMeasureCards(json);
}
