/*
 * Carries out the outline's card commands by reading a place from the current selection, letting
 * LWTableOfContentsRules turn it into an index path and handing cards and paths to the tree
 * controller. New cards run through _addNewCard and cards from outside through _addExternalCards;
 * both end in _addCards, which shares the registering of undo steps with _removeCards. A command
 * names its undo action only after such a step has been registered. Without a document the tree
 * still changes, but no undo step is kept and no change is reported.
 */
#include "LWTableOfContentsCardOperations.h"

#include "FileWrapper.h"
#include "LWCardWalk.h"
#include "LWDeck.h"
#include "LWDeckTreeController.h"
#include "LWEditorAlertPresenter.h"
#include "LWLocalizedStrings.h"
#include "LWTableOfContentsRules.h"
#include "LWTopicCard.h"
#include "PMLogger.h"
#include "UndoManager.h"


// The controller is used without a null check throughout, so it must be non-null and outlive this
// object. The document and the presenter are set separately and may be absent until then.
LWTableOfContentsCardOperations::LWTableOfContentsCardOperations(
    LWDeckTreeController* deckTreeController, QObject* parent)
    : QObject(parent)
    , m_deckTreeController(deckTreeController)
{
}

LWTableOfContentsCardOperations::~LWTableOfContentsCardOperations() = default;

// Prefers the document's deck and falls back to the tree controller's content when there is no
// document or it has no deck yet. The result can still be null, which is why the callers test it
// before asking for keys or cards.
std::shared_ptr<LWDeck> LWTableOfContentsCardOperations::deck() const
{
    if (m_flashcardsDocument && m_flashcardsDocument->deck())
        return m_flashcardsDocument->deck();
    return m_deckTreeController->content();
}

std::pair<std::shared_ptr<LWCard>, std::optional<PMIndexPath>> LWTableOfContentsCardOperations::selectionAnchor() const
{
    // The last selected path decides the place, so with [0] and [2] selected a new card is placed
    // relative to [2]. The card and its path are returned together because the rules need both:
    // the card's kind and its position.
    const QList<PMIndexPath> paths = m_deckTreeController->selectionIndexPaths();
    if (paths.isEmpty())
        return { nullptr, std::nullopt };
    return { m_deckTreeController->model()->cardAtIndexPath(paths.last()), paths.last() };
}

void LWTableOfContentsCardOperations::presentAlert(const LWEditorAlert& alert, std::function<void(int response)> ended)
{
    // The presenter is handed over as a function, so m_alertPresenter is read when that function
    // is called and not when the alert is requested.
    LWPresentEditorAlertAsDocumentActivity(
        m_flashcardsDocument, this, [this] { return m_alertPresenter; }, alert, std::move(ended));
}

void LWTableOfContentsCardOperations::setUndoActionName(const QString& key)
{
    // The name goes to the undo manager's current step, so this has to follow the call that
    // registers the step.
    if (m_flashcardsDocument)
        m_flashcardsDocument->undoManager()->setActionName(LWDeckViewLocalizedString(key));
}

// --- Adding and removing ----------------------------------------------------------------------------

// New cards start empty: the card page shows the placeholders ("NewCardTopInitialValue",
// "NewCardBottomInitialValue") in their place, and nothing else ever sees them.
void LWTableOfContentsCardOperations::addNewStudyCard()
{
    _addNewStudyCardWithTop(QString(), QString());
}

void LWTableOfContentsCardOperations::addNewMultipleChoiceCard()
{
    _addNewStudyCardWithTop(QString(), QString());
}

void LWTableOfContentsCardOperations::addNewTopicCard()
{
    const std::shared_ptr<LWDeck> currentDeck = deck();
    if (!currentDeck)
        return;
    // The key is taken from the deck before the card enters the tree, because _addNewCard already
    // needs it to start editing.
    auto topic = LWTopicCard::topicCardWithTitle(
        LWDeckViewLocalizedString(QStringLiteral("NewTopicCardInitialValue"), QStringLiteral("Topic")),
        currentDeck->nextAvailableCardPrimaryKey());
    // The anchor is read before the insertion, since the path must describe the tree as it is
    // without the new card.
    const auto [parentCard, parentIndexPath] = selectionAnchor();
    _addNewCard(topic, parentCard, parentIndexPath);
    setUndoActionName(QStringLiteral("UndoAddingTopic"));
}

void LWTableOfContentsCardOperations::_addNewStudyCardWithTop(const QString& top, const QString& bottom)
{
    const std::shared_ptr<LWDeck> currentDeck = deck();
    if (!currentDeck)
        return;
    const QString deckName = m_flashcardsDocument ? m_flashcardsDocument->displayName() : QString();
    // A size of -1 means that no document can supply one; it lies below the size limit, so no size
    // warning follows from it.
    const qint64 fileSize = m_flashcardsDocument ? m_flashcardsDocument->lastAvailableFileSize() : -1;
    LWEditorAlert alert;
    alert.buttonTitles = { QStringLiteral("OK") };
    // At most one alert appears for a new card: the rules test the card count first, so a deck
    // beyond both limits only gets the count warning. The alerts have a single button and pass no
    // callback, as the answer changes nothing.
    switch (LWTableOfContentsRules::softLimitForNewStudyCard(currentDeck->studyCardsCount(), fileSize)) {
    case LWTableOfContentsRules::SoftLimit::StudyCardCount:
        PMLOG_INFO(QStringLiteral("Soft limit of number of study cards reached for deck: %1.").arg(deckName));
        alert.messageText
            = LWTableOfContentsRules::formatWithNumbers(LWDeckViewLocalizedString(QStringLiteral("CardSoftLimitAlertMessageFormat"),
                                   QStringLiteral("You can only add up to %d cards per deck.")),
                { LWTableOfContentsRules::kStudyCardsSoftLimit });
        alert.informativeText = LWDeckViewLocalizedString(QStringLiteral("CardSoftLimitAlertText"),
            QStringLiteral(
                "Please add a new deck for any additional cards or make room by moving selected cards into a "
                "new deck."));
        presentAlert(alert, {});
        break;
    case LWTableOfContentsRules::SoftLimit::DeckFileSize:
        PMLOG_INFO(QStringLiteral("Deck soft limit reached for deck: %1.").arg(deckName));
        alert.messageText = LWDeckViewLocalizedString(
            QStringLiteral("DeckSizeSoftLimitTitle"), QStringLiteral("The size of this deck exceeds 200 MB."));
        alert.informativeText = LWDeckViewLocalizedString(QStringLiteral("DeckSizeSoftLimitMessage"),
            QStringLiteral("Please consider adding new cards into a new deck to keep the file size below 200 MB."));
        presentAlert(alert, {});
        break;
    case LWTableOfContentsRules::SoftLimit::None:
        break;
    }
    // The limits only warn: the card is added while the sheet is still shown.
    auto card = LWStudyCard::studyCardWithTop(top, bottom, currentDeck->nextAvailableCardPrimaryKey());
    const auto [parentCard, parentIndexPath] = selectionAnchor();
    _addNewCard(card, parentCard, parentIndexPath);
    setUndoActionName(QStringLiteral("UndoAddingCard"));
}

// Picks the path by the kind of card: a topic goes beside the anchor or its topic, any other card
// may go inside a selected topic. The top-level count is taken before inserting, because it serves
// as the end position when nothing is selected. Editing starts last, as the controller finds the
// card by its key and the card must be in the tree by then.
void LWTableOfContentsCardOperations::_addNewCard(const std::shared_ptr<LWCard>& card,
    const std::shared_ptr<LWCard>& parentCard, const std::optional<PMIndexPath>& parentIndexPath)
{
    const qsizetype topLevelCount = m_deckTreeController->model()->topLevelCards().size();
    const PMIndexPath path = card->isTopicCard()
        ? LWTableOfContentsRules::topicInsertionIndexPathBasedOnParentCard(
            parentCard.get(), parentIndexPath, topLevelCount)
        : LWTableOfContentsRules::insertionIndexPathBasedOnParentCard(parentCard.get(), parentIndexPath, topLevelCount);
    _addCards({ card }, { path });
    m_deckTreeController->beginEditingCardWithIdentifier(card->primaryKeyAsString(), true);
}

void LWTableOfContentsCardOperations::_addCards(const LWCardList& cards, const QList<PMIndexPath>& indexPaths)
{
    if (cards.isEmpty())
        return;
    // Updating of sequence numbers is held back during the batch and done once afterwards for the
    // final order. The flag must be set back before the update call below, or later edits would
    // leave the numbers stale.
    m_deckTreeController->setDisableUpdatingSequenceNumbers(true);
    m_deckTreeController->insertObjects(cards, indexPaths);
    m_deckTreeController->setDisableUpdatingSequenceNumbers(false);
    // Only the last card of the batch is passed on for selection.
    m_deckTreeController->updateCardSequenceNumbersInWebViewSelectCard(cards.last()->primaryKeyAsString());
    if (!m_flashcardsDocument)
        return;
    // The step holds shared pointers to the cards, so they survive while they are out of the tree
    // and the same objects come back on undo or redo. When this runs as part of an undo, the
    // registration becomes the matching redo step.
    m_flashcardsDocument->undoManager()->registerUndo(
        [guard = QPointer<LWTableOfContentsCardOperations>(this), cards, indexPaths] {
            if (guard)
                guard->_removeCards(cards, indexPaths);
        });
    m_flashcardsDocument->didAddCards_usedUndoManager();
}

// Works out where each card is now, removes them all in one call and registers the reinsertion.
// Cards and paths are parallel lists: entry i of one belongs to entry i of the other.
void LWTableOfContentsCardOperations::_removeCards(const LWCardList& cards, const QList<PMIndexPath>& indexPaths)
{
    if (cards.isEmpty())
        return;
    const LWDeckTreeModel& tree = *m_deckTreeController->model();
    QList<PMIndexPath> removalPaths;
    for (qsizetype i = 0; i < cards.size() && i < indexPaths.size(); ++i) {
        PMIndexPath path = indexPaths.at(i);
        // Compares object identity, not content, so an equal card that happens to sit at the path
        // is not taken for the recorded one.
        if (tree.cardAtIndexPath(path) != cards.at(i)) {
            // Undo steps follow each other exactly, so this means the tree was changed behind them.
            PMLOG_WARN(QStringLiteral("Removing %1: it is not at its recorded place").arg(cards.at(i)->description()));
            path = tree.indexPathForCard(cards.at(i).get()).value_or(PMIndexPath {});
        }
        removalPaths << path;
    }
    // The paths are collected in full before anything is removed, because taking out one card
    // shifts the siblings behind it. They all refer to the tree as it stands before the call.
    m_deckTreeController->removeObjectsAtArrangedObjectIndexPaths(removalPaths);
    if (!m_flashcardsDocument)
        return;
    // The recorded paths are registered, not the corrected ones. In outline order they also work
    // for inserting one after the other: with A to E at [0] to [4], removing B at [1] and D at [3]
    // leaves A, C, E; inserting B at [1] gives A, B, C, E, and D at [3] then restores the old
    // order.
    m_flashcardsDocument->undoManager()->registerUndo(
        [guard = QPointer<LWTableOfContentsCardOperations>(this), cards, indexPaths] {
            if (guard)
                guard->_addCards(cards, indexPaths);
        });
    m_flashcardsDocument->didRemoveCards_usedUndoManager();
}

void LWTableOfContentsCardOperations::deleteSelectedCards()
{
    const LWCardList cards = m_deckTreeController->selectedObjects();
    if (cards.isEmpty())
        return;
    // The selected objects and the selection paths must come in the same order, as _removeCards
    // pairs them by position. The cards are held in a local list because the removal changes the
    // selection, while the undo name still depends on how many there were.
    _removeCards(cards, m_deckTreeController->selectionIndexPaths());
    setUndoActionName(cards.size() < 2 ? QStringLiteral("UndoDeletingCard") : QStringLiteral("UndoDeletingCards"));
}

// --- Cards from outside -------------------------------------------------------------------------------

void LWTableOfContentsCardOperations::addExternalCards(const LWCardList& cards, const QMap<QString, QByteArray>& images)
{
    // The place follows the selection at the time of the call; a caller that has its own place,
    // such as a drop, uses _addExternalCards directly.
    const auto [parentCard, parentIndexPath] = selectionAnchor();
    _addExternalCards(cards, images,
        LWTableOfContentsRules::insertionIndexPathBasedOnParentCard(
            parentCard.get(), parentIndexPath, m_deckTreeController->model()->topLevelCards().size()));
}

void LWTableOfContentsCardOperations::_addExternalCards(
    const LWCardList& givenCards, const QMap<QString, QByteArray>& images, const PMIndexPath& indexPath)
{
    // Works on a copy so that null entries can be dropped. The check below comes before any key or
    // image is handled, so a list without usable cards stores no images either.
    LWCardList cards = givenCards;
    cards.removeAll(nullptr);
    const std::shared_ptr<LWDeck> currentDeck = deck();
    if (cards.isEmpty() || !currentDeck)
        return;
    // `cards` keeps every card alive: the last one is only pointed at, not shared once per card.
    const LWCard* lastVisited = nullptr;
    // Nested cards are visited too and get keys from this deck, so that keys brought from another
    // deck cannot clash with those in use. Since the list is neither empty nor holds null,
    // lastVisited is set afterwards; it may be a card inside a topic. Returning true keeps the
    // walk going.
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        card->setPrimaryKey(currentDeck->nextAvailableCardPrimaryKey());
        lastVisited = card.get();
        return true;
    });
    if (m_flashcardsDocument && !images.isEmpty()) {
        // One line for all images: a paste of many cards brings many, and a line each costs more
        // than storing them.
        qsizetype added = 0;
        qsizetype present = 0;
        // Images are stored before the cards are inserted, so the attachments exist by the time
        // the cards reach the page. A name that is already present keeps its stored data, and the
        // incoming data is dropped.
        for (auto it = images.cbegin(); it != images.cend(); ++it) {
            // The names come from outside the document (an import, the clipboard).
            if (!FileWrapper::isSafeFileName(it.key())) {
                PMLOG_WARN(QStringLiteral("Skipping external image with an unusable name: %1").arg(it.key()));
            } else if (m_flashcardsDocument->hasCardAttachmentWithName(it.key())) {
                ++present;
            } else {
                m_flashcardsDocument->addNewAttachmentWithData(it.value(), it.key());
                ++added;
            }
        }
        PMLOG_DEBUG(QStringLiteral("Added %1 external images; skipped %2 whose names the deck already has.")
                        .arg(added)
                        .arg(present));
    }
    // Builds one path per top-level card by counting up from the first: three cards starting at
    // [2, 1] get [2, 1], [2, 2] and [2, 3]. This fits _addCards, where each path counts the cards
    // inserted before it. Nested cards get no path, as they come along inside their topic.
    QList<PMIndexPath> indexPaths { indexPath };
    while (indexPaths.size() < cards.size())
        indexPaths << pmIndexPathByAdvancingLastIndex(indexPaths.last());
    // The card that gets the caret becomes selected when the page reports its focus.
    m_deckTreeController->setSelectsInsertedObjects(false);
    _addCards(cards, indexPaths);
    // Selecting is switched on again right after the batch, so that later insertions select their
    // cards as usual.
    m_deckTreeController->setSelectsInsertedObjects(true);
    m_deckTreeController->beginEditingCardWithIdentifier(lastVisited->primaryKeyAsString(), true, false);
}

// Translates a drop target into an insertion path. A null target and a target that is no longer in
// the tree are treated alike: the child index then counts within the top level.
PMIndexPath LWTableOfContentsCardOperations::_insertionIndexPathBasedOnTargetNode(
    const std::shared_ptr<LWCard>& target, qint64 childIndex) const
{
    const LWDeckTreeModel& tree = *m_deckTreeController->model();
    const std::optional<PMIndexPath> targetPath = target ? tree.indexPathForCard(target.get()) : std::nullopt;
    if (!targetPath)
        return LWTableOfContentsRules::insertionIndexPathBasedOnTargetNode(
            std::nullopt, tree.topLevelCards().size(), childIndex);
    // The child count only matters for a negative child index, where it makes the drop append to
    // the target's cards. A target without a card list counts as having none.
    const qsizetype childCount = target->cards() ? target->cards()->size() : 0;
    return LWTableOfContentsRules::insertionIndexPathBasedOnTargetNode(targetPath, childCount, childIndex);
}

// --- Statistics ---------------------------------------------------------------------------------------

void LWTableOfContentsCardOperations::clearStudyStatisticsForSelectedCards()
{
    if (m_deckTreeController->selectedObjects().isEmpty())
        return;
    LWEditorAlert alert;
    alert.messageText = LWDeckViewLocalizedString(QStringLiteral("ClearStatsTitle"),
        QStringLiteral("Would you like to clear the study statistics for the selected cards?"));
    alert.informativeText
        = LWDeckViewLocalizedString(QStringLiteral("ClearStatsMessage"), QStringLiteral("You can't undo this action."));
    alert.buttonTitles
        = { LWDeckViewLocalizedString(QStringLiteral("ClearStatsOKButton"), QStringLiteral("Clear Statistics")),
              LWDeckViewLocalizedString(QStringLiteral("ClearStatsCancelButton"), QStringLiteral("Cancel")) };
    // Clearing cannot be undone, so the button that does it is not made the default one.
    alert.firstButtonIsDefault = false;
    // Any response but the first button leaves the statistics alone. If the selection has become
    // empty by the time of the answer, the walk finds nothing and the document is not told.
    presentAlert(alert, [this](int response) {
        if (response == LWEditorAlertPresenter::kFirstButtonReturn)
            _clearStudyStatisticsForCards(m_deckTreeController->selectedObjects());
    });
}

void LWTableOfContentsCardOperations::_clearStudyStatisticsForCards(const LWCardList& cards)
{
    LWCardList cleared;
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        // A topic has no statistics of its own; returning true still lets the walk go on to the
        // cards inside it. The check also makes the cast below valid.
        if (card->isTopicCard() || !card->isStudyCard())
            return true;
        auto& studyCard = static_cast<LWStudyCard&>(*card);
        // Missing statistics stay missing: they are already empty.
        if (studyCard.hasStudyStats())
            studyCard.setStudyStats(std::make_shared<LWStudyStats>());
        if (!studyCard.isReversed() && studyCard.hasReverseStudyStats())
            studyCard.setReverseStudyStats(std::make_shared<LWStudyStats>());
        cleared << card;
        return true;
    });
    // The document is told once for the whole batch, with the study cards only, and not at all
    // when the selection held just empty topics.
    if (!cleared.isEmpty() && m_flashcardsDocument)
        m_flashcardsDocument->didUpdateStudyStatsForMultipleCards_recordChange(cleared);
}

// --- Requests of other views --------------------------------------------------------------------------

bool LWTableOfContentsCardOperations::validateMenuItem(const QString& action, bool outlineIsFirstResponder) const
{
    // Only gathers the state here; which action needs which part of it is decided in
    // LWTableOfContentsRules, without access to the views.
    LWTableOfContentsRules::MenuState state;
    state.hasSelectedCards = m_deckTreeController->hasSelectedObjects();
    state.isEditingCard = m_deckTreeController->isEditingCard();
    state.outlineIsFirstResponder = outlineIsFirstResponder;
    return LWTableOfContentsRules::validateMenuItem(action, state);
}

void LWTableOfContentsCardOperations::beginEditingTopOfCard(const std::shared_ptr<LWCard>& card)
{
    // True stands for the top side, false for the bottom side; a null card is ignored.
    if (card)
        beginEditingCardWithIdentifier(card->primaryKeyAsString(), true);
}

void LWTableOfContentsCardOperations::beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card)
{
    if (card)
        beginEditingCardWithIdentifier(card->primaryKeyAsString(), false);
}

void LWTableOfContentsCardOperations::beginEditingCardWithIdentifier(const QString& cardId, bool defaultSide)
{
    m_deckTreeController->beginEditingCardWithIdentifier(cardId, defaultSide);
}

void LWTableOfContentsCardOperations::beginEditingCoverCard()
{
    m_deckTreeController->beginEditingCoverCard();
}

void LWTableOfContentsCardOperations::findAndHighlightNextText(
    const QString& text, bool direction, LWFindCompletion completion)
{
    // A text such as "#12" opens card 12 directly, and the completion, if there is one, runs
    // before this method returns; the direction plays no part. If no study card has that number,
    // the text is searched in the page like any other.
    if (const std::shared_ptr<LWStudyCard> card = _studyCardForDirectSearchByCardSequenceNumber(text)) {
        beginEditingTopOfCard(card);
        if (completion)
            completion(true);
        return;
    }
    m_deckTreeController->findAndHighlightNextText(text, direction, std::move(completion));
}

std::shared_ptr<LWStudyCard> LWTableOfContentsCardOperations::_studyCardForDirectSearchByCardSequenceNumber(
    const std::optional<QString>& text) const
{
    // The pattern is checked before the cards are walked, so ordinary search text costs no pass
    // over the deck.
    const std::optional<qint64> number
        = text ? LWTableOfContentsRules::directSearchSequenceNumber(*text) : std::nullopt;
    const std::shared_ptr<LWDeck> currentDeck = deck();
    if (!number || !currentDeck)
        return nullptr;
    return LWTableOfContentsRules::studyCardWithSequenceNumber(currentDeck->cards(), *number);
}

// --- Cards for the study views ------------------------------------------------------------------------

LWCardList LWTableOfContentsCardOperations::selectedCards() const
{
    return m_deckTreeController->selectedObjects();
}

std::optional<LWCardList> LWTableOfContentsCardOperations::cardsForStudyingBasedOnSelection() const
{
    // The selected cards and their paths must describe the same selection, since the rules use the
    // path of a single card to find the topic around it.
    return LWTableOfContentsRules::cardsForStudyingBasedOnSelection(
        *m_deckTreeController->model(), selectedCards(), m_deckTreeController->selectionIndexPaths());
}

LWCardList LWTableOfContentsCardOperations::cardsForStudyingStartingAtSelectedCard() const
{
    const std::shared_ptr<LWDeck> currentDeck = deck();
    // Without a deck an empty list goes in, so the result holds no cards from the deck.
    return LWTableOfContentsRules::cardsForStudyingStartingAtSelectedCard(
        currentDeck ? currentDeck->cards() : LWCardList {}, selectedCards());
}
