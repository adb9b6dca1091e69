// LWDeckTreeController: text typed into the page, stored into the cards as undoable changes.

#include "LWCardsPageCallbackArguments.h"
#include "LWDeckTreeController.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "PMLogger.h"
#include "PMStringAdditions.h"
#include "PMUndoManagerAdditions.h"
#include "UndoManager.h"

#include <QPointer>

namespace {

// The card's text for the editor key; nothing for a key the card has no editor for.
std::optional<QString> editorValueOfCard(const LWCard& card, const QString& key)
{
    if (card.isTopicCard())
        return key == LWDeckTreeController::kTitleEditorKey ? static_cast<const LWTopicCard&>(card).title()
                                                            : std::nullopt;
    if (!card.isStudyCard())
        return std::nullopt;
    const auto& studyCard = static_cast<const LWStudyCard&>(card);
    if (key == LWDeckTreeController::kTopEditorKey)
        return studyCard.top();
    if (key == LWDeckTreeController::kBottomEditorKey)
        return studyCard.bottom();
    return std::nullopt;
}

void setEditorValueOnCard(LWCard& card, const QString& key, const std::optional<QString>& value)
{
    if (card.isTopicCard() && key == LWDeckTreeController::kTitleEditorKey)
        static_cast<LWTopicCard&>(card).setTitle(value);
    else if (card.isStudyCard() && key == LWDeckTreeController::kTopEditorKey)
        static_cast<LWStudyCard&>(card).setTop(value);
    else if (card.isStudyCard() && key == LWDeckTreeController::kBottomEditorKey)
        static_cast<LWStudyCard&>(card).setBottom(value);
}

bool cardHasEditor(const LWCard& card, const QString& key)
{
    if (key == LWDeckTreeController::kTitleEditorKey)
        return card.isTopicCard();
    return card.isStudyCard() && !static_cast<const LWStudyCard&>(card).isReversed();
}

} // namespace

void LWDeckTreeController::cardWasModified(const char* callback, const QString& key, const QJsonValue& cardId,
    const QJsonValue& html, const QJsonValue& didRecordUndoAction)
{
    const std::optional<LWCardsPageCallbackArguments::CardModification> modification
        = LWCardsPageCallbackArguments::cardModification(cardId, html, didRecordUndoAction);
    if (!modification) {
        PMLOG_WARN(
            QStringLiteral("Ignoring the card page's %1 call: unexpected arguments").arg(QLatin1String(callback)));
        return;
    }
    const std::shared_ptr<LWCard> card = cardForPageIdentifier(modification->cardId);
    if (!card) {
        PMLOG_WARN(QStringLiteral("Modification of unknown card: %1").arg(modification->cardId));
        return;
    }
    if (!cardHasEditor(*card, key))
        return;
    const QString trimmed = pmStringByTrimming(modification->html);
    if (editorValueOfCard(*card, key) == trimmed)
        return;
    if (!modification->didRecordUndoAction) {
        _setEditorValue(trimmed, key, card);
        return;
    }

    // The page says it keeps the undo of this change itself. Its undo is not the document's, so
    // the change is still marked on the document, or it would never be saved.
    endTypingBurst();
    LWFlashcardsDocument* current = document();
    if (!current) {
        setEditorValueOnCard(*card, key, trimmed);
    } else if (key == kTitleEditorKey) {
        current->setTitle(trimmed, std::static_pointer_cast<LWTopicCard>(card));
    } else {
        const auto studyCard = std::static_pointer_cast<LWStudyCard>(card);
        if (key == kTopEditorKey)
            current->setTop(trimmed, studyCard);
        else
            current->setBottom(trimmed, studyCard);
    }
    if (current)
        current->updateChangeCount(DocumentChangeType::ChangeDone);
    m_model->cardsDidChange({ card });
}

void LWDeckTreeController::_setEditorValue(
    const std::optional<QString>& value, const QString& key, const std::shared_ptr<LWCard>& card)
{
    if (card)
        setEditorValueOfCard(this, document(), value, key, card);
}

void LWDeckTreeController::setEditorValueOfCard(LWDeckTreeController* controller, LWFlashcardsDocument* document,
    const std::optional<QString>& value, const QString& key, const std::shared_ptr<LWCard>& card)
{
    const std::optional<QString> oldValue = editorValueOfCard(*card, key);
    setEditorValueOnCard(*card, key, value);
    UndoManager* undoManager = document ? document->undoManagerAfterUpdatingCard(card) : nullptr;
    const bool replaying = pmIsActiveRightNow(undoManager);
    if (undoManager) {
        if (!replaying && controller && controller->continuesTypingBurst(card, key, undoManager)) {
            // The burst's undo step already restores the value from before the burst.
            controller->m_typingBurst->lastChangeMs = controller->m_typingClock();
            document->updateChangeCount(DocumentChangeType::ChangeDone);
        } else {
            // The undo manager belongs to the document, so the document outlives this block; the
            // controller may not, and then the block changes the card and the document only.
            undoManager->registerUndo([guard = QPointer<LWDeckTreeController>(controller), document, oldValue, key,
                                          card] { setEditorValueOfCard(guard.data(), document, oldValue, key, card); });
            if (!replaying && controller)
                controller->beginTypingBurst(card, key, undoManager);
        }
    }
    if (!controller)
        return;
    // While typing, the page already shows the text; undo and redo must show it.
    if (replaying && controller->document() == document)
        controller->m_page.setEditorContentsForCard(card->primaryKeyAsString(), key, value);
    controller->m_model->cardsDidChange({ card });
}

bool LWDeckTreeController::continuesTypingBurst(
    const std::shared_ptr<LWCard>& card, const QString& key, UndoManager* undoManager) const
{
    if (!m_typingBurst)
        return false;
    const TypingBurst& burst = *m_typingBurst;
    return burst.undoManager == undoManager && burst.key == key && burst.card.lock() == card
        && m_typingClock() - burst.lastChangeMs < kTypingBurstPause.count();
}

void LWDeckTreeController::beginTypingBurst(
    const std::shared_ptr<LWCard>& card, const QString& key, UndoManager* undoManager)
{
    endTypingBurst();
    m_typingBurst = TypingBurst { card, key, undoManager, m_typingClock() };
    // Any later change of the undo steps (another step, an undo, a redo) ends the burst, so a
    // merged change never lands in a step that is not the burst's own.
    m_typingBurstUndoConnection
        = connect(undoManager, &UndoManager::changed, this, &LWDeckTreeController::endTypingBurst);
}

void LWDeckTreeController::endTypingBurst()
{
    disconnect(m_typingBurstUndoConnection);
    m_typingBurst.reset();
}
