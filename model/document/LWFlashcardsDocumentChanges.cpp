// The change-recording operations of LWFlashcardsDocument: keep the deck's derived numbers current,
// mark the document changed as each operation's name says, and tell the views what changed.

#include "LWFlashcardsDocument.h"
#include "PMLogger.h"
#include "UndoManager.h"

// Guard for the operations below that dereference m_deck. Without a deck it logs a warning naming
// the operation and returns false, and the caller then returns before it touches the deck, counts
// a change or emits a signal.
bool LWFlashcardsDocument::hasDeckToChange(const char* operation) const
{
    if (m_deck)
        return true;
    PMLOG_WARN(QStringLiteral("%1 ignored: the document %2 has no deck").arg(QLatin1String(operation), displayName()));
    return false;
}

// Makes no updateChangeCount call: the undo step registered here stands for the change.
void LWFlashcardsDocument::setCoverStyle(std::shared_ptr<LWCoverStyle> coverStyle)
{
    if (!hasDeckToChange("setCoverStyle"))
        return;
    // Read before the deck gets the new style, or the undo would restore the style just set. The
    // lambda's shared pointer keeps the old one alive.
    std::shared_ptr<LWCoverStyle> previous = m_deck->coverStyle();
    m_deck->setCoverStyle(std::move(coverStyle));
    // Undoing sets the previous style through this operation, which registers the redo.
    undoManager()->registerUndo([this, previous] { setCoverStyle(previous); });
    emit coverStyleChanged();
}

void LWFlashcardsDocument::addNewAttachmentWithData(const QByteArray& data, const QString& fileName)
{
    // Storing unpacks the file, and the unpacked copy takes over the encoded cards, which the decode
    // of an open may still be filling.
    finishCardLoad();
    m_zipBackedPersistence->addNewAttachmentWithData(data, fileName);
    // No undo step is registered for an attachment, so the change is counted directly.
    updateChangeCount(DocumentChangeType::ChangeDone);
}

void LWFlashcardsDocument::addNewCoverImageWithData(const QByteArray& data, const QString& fileName)
{
    // Not marked: the cover-style change that shows the picture is. Waits as addNewAttachmentWithData does.
    finishCardLoad();
    m_zipBackedPersistence->addNewAttachmentWithData(data, fileName);
}

// Call it once the card is already changed, since the signal goes out before the manager is
// returned, and register the undo on the result. A null card skips the signal but still yields the
// manager.
UndoManager* LWFlashcardsDocument::undoManagerAfterUpdatingCard(const std::shared_ptr<LWCard>& card)
{
    if (card)
        emit cardsChanged({ card });
    return undoManager();
}

// Registers no undo and counts no change; it sets the text and tells the views. A null card is
// ignored.
void LWFlashcardsDocument::setTop(const std::optional<QString>& text, const std::shared_ptr<LWStudyCard>& card)
{
    if (!card)
        return;
    card->setTop(text);
    emit cardsChanged({ card });
}

void LWFlashcardsDocument::setBottom(const std::optional<QString>& text, const std::shared_ptr<LWStudyCard>& card)
{
    if (!card)
        return;
    card->setBottom(text);
    emit cardsChanged({ card });
}

void LWFlashcardsDocument::setTitle(const std::optional<QString>& text, const std::shared_ptr<LWTopicCard>& card)
{
    if (!card)
        return;
    card->setTitle(text);
    emit cardsChanged({ card });
}

void LWFlashcardsDocument::didReorderCards_usedUndoManager()
{
    if (!hasDeckToChange("didReorderCards_usedUndoManager"))
        return;
    // The same cards in another order: sequence numbers change but counts and progress do not, so
    // countsChanged is not sent.
    m_deck->updateCardSequenceNumbers();
    emit cardTreeChanged();
}

void LWFlashcardsDocument::didAddCards_usedUndoManager()
{
    if (!hasDeckToChange("didAddCards_usedUndoManager"))
        return;
    // Both updates come before the signals, so a slot that reads the deck finds current numbers.
    // The cards must already be in the deck when this is called.
    m_deck->updateStudyCardsCountAndDeckProgress();
    m_deck->updateCardSequenceNumbers();
    emit cardTreeChanged();
    emit countsChanged();
}

void LWFlashcardsDocument::didRemoveCards_usedUndoManager()
{
    if (!hasDeckToChange("didRemoveCards_usedUndoManager"))
        return;
    m_deck->updateStudyCardsCountAndDeckProgress();
    m_deck->updateCardSequenceNumbers();
    emit cardTreeChanged();
    emit countsChanged();
}

void LWFlashcardsDocument::didUpdateStudyStatsForMultipleCards_recordChange(const LWCardList& cards)
{
    if (!hasDeckToChange("didUpdateStudyStatsForMultipleCards_recordChange"))
        return;
    // Study results leave the order alone, so the sequence numbers are not renewed. An empty card
    // list still recounts and marks the document.
    m_deck->updateStudyCardsCountAndDeckProgress();
    updateChangeCount(DocumentChangeType::ChangeDone);
    emit studyStatsChanged(cards);
    emit countsChanged();
}

void LWFlashcardsDocument::didUpdatePreferredLanguages_recordChange()
{
    updateChangeCount(DocumentChangeType::ChangeDone);
    emit preferredLanguagesChanged();
}

void LWFlashcardsDocument::didUpdateUserDocumentSettings_recordChange()
{
    updateChangeCount(DocumentChangeType::ChangeDone);
    emit settingsChanged();
}

void LWFlashcardsDocument::updatePreferredStudyDirection(qint64 direction)
{
    if (!hasDeckToChange("updatePreferredStudyDirection"))
        return;
    // Nothing is compared first: setting the direction already in place still counts a change and
    // sends the signal.
    m_deck->setPreferredStudyDirection(direction);
    updateChangeCount(DocumentChangeType::ChangeDone);
    emit preferredStudyDirectionChanged();
}
