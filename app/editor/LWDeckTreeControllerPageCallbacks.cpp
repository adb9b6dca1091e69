// LWDeckTreeController: the page's callbacks. Their arguments come from page script and are checked
// (LWCardsPageCallbackArguments) before anything is done with them.

#include "LWCardsPageCallbackArguments.h"
#include "LWDeckEditorDelegate.h"
#include "LWDeckTreeController.h"
#include "LWEditorAlertPresenter.h"
#include "LWLocalizedStrings.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "PMLogger.h"

namespace {

using Arguments = LWCardsPageCallbackArguments;

// Logs the callback's name only, not the values the page sent.
void logInvalidArguments(const char* callback)
{
    PMLOG_WARN(QStringLiteral("Ignoring the card page's %1 call: unexpected arguments").arg(QLatin1String(callback)));
}

} // namespace

// Returns null both for an identifier that cannot be read and for a key the model does not find,
// so callers must check the result.
std::shared_ptr<LWCard> LWDeckTreeController::cardForPageIdentifier(const QString& cardId) const
{
    const std::optional<qint64> primaryKey = Arguments::cardPrimaryKey(cardId);
    return primaryKey ? m_model->findCardWithPrimaryKey(*primaryKey) : nullptr;
}

void LWDeckTreeController::log(const QJsonValue& message)
{
    // The page's text is the argument and not the format, so a %1 inside it is logged as it
    // stands.
    PMLOG_INFO(QStringLiteral("JS: %1").arg(Arguments::loggedMessage(message)));
}

void LWDeckTreeController::debug(const QJsonValue& message)
{
    PMLOG_DEBUG(QStringLiteral("JS: %1").arg(Arguments::loggedMessage(message)));
}

// The key decides which text changes; the name serves only the warning. cardWasModified trims the
// HTML and drops the call when the card is unknown, is reversed or already holds that text.
void LWDeckTreeController::cardTopWasModifiedWithNewValueDidRecordUndoAction(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    cardWasModified(
        "cardTopWasModifiedWithNewValueDidRecordUndoAction", kTopEditorKey, cardId, html, didRecordUndoAction);
}

void LWDeckTreeController::cardBottomWasModifiedWithNewValueDidRecordUndoAction(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    // A typing burst continues only for the same card and key, so typing here never merges into an
    // undo step of the top editor.
    cardWasModified(
        "cardBottomWasModifiedWithNewValueDidRecordUndoAction", kBottomEditorKey, cardId, html, didRecordUndoAction);
}

void LWDeckTreeController::topicCardTitleWasModifiedWithNewValueDidRecordUndoAction(
    const QJsonValue& cardId, const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    // Only topic cards have a title editor, so this call is ignored for a study card's identifier.
    cardWasModified(
        "topicCardTitleWasModifiedWithNewValueDidRecordUndoAction", kTitleEditorKey, cardId, html, didRecordUndoAction);
}

void LWDeckTreeController::cardDidReceiveFocusIsInBottomEditor(
    const QJsonValue& cardId, const QJsonValue& isInBottomEditor)
{
    const std::optional<Arguments::CardFocus> focus = Arguments::cardFocus(cardId, isInBottomEditor);
    // Refused before any state changes, so the editing flags keep describing the last valid focus.
    if (!focus) {
        logInvalidArguments("cardDidReceiveFocusIsInBottomEditor");
        return;
    }
    const QString& identifier = focus->cardId;
    // The cover is not looked up in the tree. m_editingCard keeps its old card here, but
    // editingCard() answers null while m_isEditingCard is false.
    if (identifier == QLatin1String("c0")) {
        m_isEditingCover = true;
        m_isEditingCard = false;
        if (m_editorDelegate)
            m_editorDelegate->didStartEditingCover();
        return;
    }
    const std::shared_ptr<LWCard> card = cardForPageIdentifier(identifier);
    // A card that is already among several selected ones leaves the selection alone; selecting it
    // again would reduce the selection to that one card.
    if (card && !selectedObjects().contains(card)) {
        PMLOG_DEBUG(QStringLiteral("Selecting card after HTML card received focus: %1").arg(identifier));
        // The outline follows the page; the page already shows the card it focused.
        const bool ignored = std::exchange(m_ignoreSelectionUpdates, true);
        setSelectedObject(card);
        // Restores the earlier value instead of writing false, so a caller that had already set
        // the flag keeps it set.
        m_ignoreSelectionUpdates = ignored;
    }
    // These fields are set before the delegate is told, so it finds the new state if it asks. The
    // speech menu reads them too, to choose the side to speak.
    m_isEditingCover = false;
    m_isEditingCard = true;
    m_isEditingBottomPart = focus->isInBottomEditor;
    // Held weakly, and null for an unknown card, so editingCard() can return null even while
    // m_isEditingCard is true.
    m_editingCard = card;
    if (m_editorDelegate)
        m_editorDelegate->didStartEditingCard();
}

void LWDeckTreeController::cardEditorLostFocus()
{
    m_isEditingCard = false;
    m_isEditingCover = false;
    m_isEditingBottomPart = false;
    // Typing that resumes after the focus was lost starts a new undo step, even within the burst's
    // pause.
    endTypingBurst();
    if (m_editorDelegate)
        m_editorDelegate->updateTextFormattingWithStyles(0);
}

void LWDeckTreeController::appendNewStudyCardAfterTab()
{
    PMLOG_DEBUG(QStringLiteral("Append new study card after tab."));
    // No card is inserted here: the signal asks for the action, and whoever handles it does the
    // work.
    emit actionSentToFirstResponder(QStringLiteral("addNewStudyCard:"));
}

void LWDeckTreeController::updateTextFormattingStyles(const QJsonValue& styles)
{
    const std::optional<quint64> mask = Arguments::textFormattingStyles(styles);
    // Tests for a missing mask, not for zero: a mask of 0 is valid and is passed on, as
    // cardEditorLostFocus() does itself.
    if (!mask) {
        logInvalidArguments("updateTextFormattingStyles");
        return;
    }
    if (m_editorDelegate)
        m_editorDelegate->updateTextFormattingWithStyles(*mask);
}

void LWDeckTreeController::focusBackOnTOC()
{
    if (m_editorDelegate)
        m_editorDelegate->focusTableOfContents();
}

void LWDeckTreeController::didFindCardWithInvalidList(const QJsonValue& json)
{
    const std::optional<Arguments::InvalidListReport> report = Arguments::invalidListReport(json);
    if (!report) {
        logInvalidArguments("didFindCardWithInvalidList");
        return;
    }
    if (m_editorDelegate)
        m_editorDelegate->handleInvalidListOnCard(report->sequence, report->top);
}

void LWDeckTreeController::didFinishImageInventory(const QJsonValue& json)
{
    // Entries that name no file are left out.
    const std::optional<QStringList> imageFileNames = Arguments::imageInventoryFileNames(json);
    // An empty list is a valid inventory and still reaches the delegate; only a report that cannot
    // be read stops here.
    if (!imageFileNames) {
        logInvalidArguments("didFinishImageInventory");
        return;
    }
    if (m_editorDelegate)
        m_editorDelegate->didFinishImageInventoryWithImageFileNames(*imageFileNames);
}

void LWDeckTreeController::showMultipleChoiceHint()
{
    LWEditorAlert alert;
    alert.messageText = LWDeckViewLocalizedString(QStringLiteral("MultipleChoiceHintTitle"),
        QStringLiteral("Multiple Choice answers have to be listed at the very beginning of the answer section."));
    alert.informativeText = LWDeckViewLocalizedString(QStringLiteral("MultipleChoiceHintText"),
        QStringLiteral("Add your multiple choice answers as bulleted list at the beginning of the answer section."));
    alert.buttonTitles = { QStringLiteral("OK") };
    // The lambda reads m_alertPresenter when it is called, so a presenter replaced before then is
    // the one used.
    LWPresentEditorAlertAsDocumentActivity(document(), this, [this] { return m_alertPresenter; }, alert, {});
}
