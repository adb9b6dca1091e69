// LWTableOfContentsViewController: rows dragged in from another deck window's outline. They arrive as
// copies with the images they show, read from the source document; cards this deck already has are
// reported first, and the user chooses to skip them (merging their statistics into the deck's cards),
// to add them all, or to cancel.

#include "LWCardClipboard.h"
#include "LWDeckTreeController.h"
#include "LWLocalizedStrings.h"
#include "LWMainBundleStrings.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsCardOperations.h"
#include "LWTableOfContentsRules.h"
#include "LWTableOfContentsViewController.h"
#include "PMLogger.h"
#include "UndoManager.h"

#include <QPointer>

namespace {

// The controller that owns an outline: the editor view the outline sits in.
LWTableOfContentsViewController* controllerOfOutline(QObject* object)
{
    auto* outline = qobject_cast<LWTOCOutlineView*>(object);
    for (QObject* ancestor = outline ? outline->parent() : nullptr; ancestor; ancestor = ancestor->parent()) {
        if (auto* controller = qobject_cast<LWTableOfContentsViewController*>(ancestor))
            return controller->outlineView() == outline ? controller : nullptr;
    }
    return nullptr;
}

} // namespace

LWCardList LWTableOfContentsViewController::cardsBeingDraggedAndDocumentIdentifier(QString* identifier) const
{
    if (identifier)
        *identifier = flashcardsDocument() ? flashcardsDocument()->transientIdentifier() : QString();
    LWCardList copies;
    for (const std::shared_ptr<LWCard>& card : m_outline->draggedCards()) {
        if (card)
            copies << card->copy();
    }
    return copies;
}

bool LWTableOfContentsViewController::_acceptCrossDocumentDrop(
    QObject* dragSource, const std::shared_ptr<LWCard>& target, qint64 childIndex)
{
    LWTableOfContentsViewController* source = controllerOfOutline(dragSource);
    if (!source || source == this || !deck())
        return false;
    QString sourceIdentifier;
    LWCardList cards = source->cardsBeingDraggedAndDocumentIdentifier(&sourceIdentifier);
    const PMIndexPath indexPath = m_cardOperations->_insertionIndexPathBasedOnTargetNode(target, childIndex);
    qint64 evaluated = 0;
    const LWCardList pairs = deck()->findDuplicateStudyCardPairsBasedOn(cards, &evaluated);
    if (pairs.isEmpty()) {
        _loadImagesAndAddDroppedCards(cards, indexPath, sourceIdentifier);
        return true;
    }

    // The drop itself is refused; the cards arrive when the user has answered.
    LWEditorAlert alert;
    alert.messageText = LWTableOfContentsRules::formatWithNumbers(
        LWDeckViewLocalizedString(QStringLiteral("DuplicatesTitleFormat")), { pairs.size() / 2, evaluated });
    alert.informativeText = LWDeckViewLocalizedString(QStringLiteral("DuplicatesMessage"));
    alert.buttonTitles = { LWDeckViewLocalizedString(QStringLiteral("DuplicatesSkipTitle")),
        LWDeckViewLocalizedString(QStringLiteral("DuplicatesAddAll")),
        LWMainBundleLocalizedString(QStringLiteral("Cancel")) };
    LWPresentEditorAlertAsDocumentActivity(
        flashcardsDocument(), this, [this] { return static_cast<LWEditorAlertPresenter*>(this); }, alert,
        [this, cards, pairs, indexPath, sourceIdentifier](int response) mutable {
            if (response == LWEditorAlertPresenter::kThirdButtonReturn || !deck())
                return;
            if (response == LWEditorAlertPresenter::kFirstButtonReturn) {
                deck()->removeDuplicateStudyCards(pairs, cards);
                m_cardOperations->_mergeStudyStatsOfDuplicateCards(pairs);
            }
            _loadImagesAndAddDroppedCards(
                cards, m_cardOperations->stillValidInsertionIndexPath(indexPath), sourceIdentifier);
        });
    return false;
}

void LWTableOfContentsViewController::_loadImagesAndAddDroppedCards(
    const LWCardList& cards, const PMIndexPath& indexPath, const QString& sourceDocumentIdentifier)
{
    // The names come from the cards themselves, so the source window may have closed meanwhile; the
    // source document must still be open.
    const std::optional<QMap<QString, QByteArray>> images = LWCardClipboard::loadImagesOfCards(
        cards, LWFlashcardsDocument::documentForIdentifier(sourceDocumentIdentifier, documentController()));
    if (!images) {
        presentImagesNotRetrievedError();
        return;
    }
    if (cards.isEmpty())
        return;
    m_cardOperations->_addExternalCards(cards, *images, indexPath);
    if (LWFlashcardsDocument* document = flashcardsDocument())
        document->undoManager()->setActionName(LWDeckViewLocalizedString(QStringLiteral("UndoAddingCards")));
}
