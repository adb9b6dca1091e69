#pragma once
// LWTableOfContentsCardOperations: the card operations of the editor view: adding study,
// multiple-choice and topic cards at the place the selection gives (with soft limits that warn but
// never refuse), deleting the selected cards, inserting cards from outside (imports, pasting) with
// their images, clearing statistics, moving cards dragged within the outline, edit and find requests
// from other views, and the cards handed to the study views.
//
// Every insertion and removal goes through the two undoable steps _addCards and _removeCards, which
// register each other on the document's undo manager, so undo and redo replay them alternately; the
// caller names the undo action afterwards. Moves are undone by replaying them backwards. The tree
// controller mirrors every change into the card page; the document is told through its
// change-recording operations, so it renumbers, recounts, marks itself changed and saves itself.
//
// Alerts (the soft limits, the confirmation before clearing statistics) run as activities of the
// document and are shown by the alert presenter, which the editor view implements.
//
// Ownership: the editor view owns this object; the tree controller, the document and the presenter
// are not owned (the document is tracked and may go away). Undo steps registered here do nothing
// once this object is gone. Main thread only.

#include "LWCard.h"
#include "LWFindResult.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "PMIndexPathAdditions.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LWDeck;
class LWDeckTreeController;
class LWEditorAlertPresenter;
struct LWEditorAlert;

class LWTableOfContentsCardOperations : public QObject {
    Q_OBJECT
public:
    enum class DropOperation { None, Copy, Move };

    explicit LWTableOfContentsCardOperations(LWDeckTreeController* deckTreeController, QObject* parent = nullptr);
    ~LWTableOfContentsCardOperations() override;

    LWDeckTreeController* deckTreeController() const { return m_deckTreeController; }
    LWFlashcardsDocument* flashcardsDocument() const { return m_flashcardsDocument; }
    void setFlashcardsDocument(LWFlashcardsDocument* document) { m_flashcardsDocument = document; }
    void setAlertPresenter(LWEditorAlertPresenter* presenter) { m_alertPresenter = presenter; }

    // --- Actions

    void addNewStudyCard();
    void addNewMultipleChoiceCard();
    void addNewTopicCard();
    void deleteSelectedCards();
    // Asks first; clears the statistics of the cards selected when the user confirms.
    void clearStudyStatisticsForSelectedCards();
    bool validateMenuItem(const QString& action, bool outlineIsFirstResponder) const;

    // --- Operations other views reach through the deck window

    // Gives every card (nested ones too) a new key, stores each image unless the document already
    // has an attachment of that name, inserts the cards after the selection as one undoable step and
    // edits the last card visited. The caller names the undo action.
    void addExternalCards(const LWCardList& cards, const QMap<QString, QByteArray>& images);
    void beginEditingTopOfCard(const std::shared_ptr<LWCard>& card);
    void beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card);
    void beginEditingCardWithIdentifier(const QString& cardId, bool defaultSide);
    void beginEditingCoverCard();
    // "#" and a card number edits that study card's question and answers true at once; any other
    // text is searched in the card page.
    void findAndHighlightNextText(const QString& text, bool direction, LWFindCompletion completion);

    // --- Cards for the study views (see LWTableOfContentsRules)

    // In outline order.
    LWCardList selectedCards() const;
    LWCardList cardsForStudyingSelectedCardsOnly() const { return selectedCards(); }
    std::optional<LWCardList> cardsForStudyingBasedOnSelection() const;
    LWCardList cardsForStudyingStartingAtSelectedCard() const;

    // --- Moving cards dragged within the outline

    // What a drop at the target (null: the top level) and child index (-1: onto the target) would
    // do. `draggedCards` are the outline's own dragged cards (empty for a drag from elsewhere);
    // `dragHasSourceInApplication` tells a drag from another view of this application.
    DropOperation validateDrop(const LWCardList& draggedCards, bool dragHasSourceInApplication,
        const std::shared_ptr<LWCard>& target, qint64 childIndex) const;
    // Moves the dragged cards (a card inside a dragged topic moves with that topic) so that they
    // follow each other at the drop place, as one undoable step "UndoMovingCards". False without
    // dragged cards or for a drop into a dragged topic.
    bool _acceptReorderingDrop(
        const LWCardList& draggedCards, const std::shared_ptr<LWCard>& target, qint64 childIndex);
    // Replays recorded moves forward (each card from its source to its target path) or backwards,
    // and registers the opposite replay.
    void _replayMovesInReverse(bool reverse, const QList<PMIndexPath>& sources, const QList<PMIndexPath>& targets);

    // --- Duplicates of cards dropped from another deck

    // For each pair (a card of this deck, then the incoming card equal to it) in the flat list, the deck
    // card's statistics in each direction become the merge with the incoming card's
    // (LWTableOfContentsRules::mergedStudyStats); the incoming cards stay as they are. No undo step; a
    // merge that changed statistics marks the document changed, so that it is saved.
    void _mergeStudyStatsOfDuplicateCards(const LWCardList& pairs);
    // A drop place kept while the user decides about duplicates, checked again before it is used: the
    // path when it still names a place in the tree, else the end of the top level.
    PMIndexPath stillValidInsertionIndexPath(const PMIndexPath& indexPath) const;

    // --- Steps (also used by pasting and dropping)

    // Inserts the cards at the paths (each taken after the insertions before it) as one batch and
    // registers _removeCards with the same lists. Empty lists do nothing.
    void _addCards(const LWCardList& cards, const QList<PMIndexPath>& indexPaths);
    // Removes the cards at the paths and registers _addCards with the same lists.
    void _removeCards(const LWCardList& cards, const QList<PMIndexPath>& indexPaths);
    void _addExternalCards(
        const LWCardList& cards, const QMap<QString, QByteArray>& images, const PMIndexPath& indexPath);
    // The drop place for a target node (null: the top level) and the platform's child index.
    PMIndexPath _insertionIndexPathBasedOnTargetNode(const std::shared_ptr<LWCard>& target, qint64 childIndex) const;
    void _addNewCard(const std::shared_ptr<LWCard>& card, const std::shared_ptr<LWCard>& parentCard,
        const std::optional<PMIndexPath>& parentIndexPath);
    void _addNewStudyCardWithTop(const QString& top, const QString& bottom);
    // Clears both directions of every study card in and below the cards; no undo step.
    void _clearStudyStatisticsForCards(const LWCardList& cards);
    std::shared_ptr<LWStudyCard> _studyCardForDirectSearchByCardSequenceNumber(
        const std::optional<QString>& text) const;

private:
    std::shared_ptr<LWDeck> deck() const;
    // The selection's last card and its path (both absent without a selection).
    std::pair<std::shared_ptr<LWCard>, std::optional<PMIndexPath>> selectionAnchor() const;
    void presentAlert(const LWEditorAlert& alert, std::function<void(int response)> ended);
    void setUndoActionName(const QString& key);

    LWDeckTreeController* m_deckTreeController;
    QPointer<LWFlashcardsDocument> m_flashcardsDocument;
    LWEditorAlertPresenter* m_alertPresenter = nullptr;
};
