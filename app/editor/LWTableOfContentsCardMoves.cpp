// LWTableOfContentsCardOperations: cards dragged within the outline, and the statistics of duplicates
// dropped from another deck. A move is recorded as the list of places each card left and went to, so
// that undo and redo can replay it exactly.

#include "LWDeckTreeController.h"
#include "LWLocalizedStrings.h"
#include "LWTableOfContentsCardOperations.h"
#include "LWTableOfContentsRules.h"
#include "PMLogger.h"
#include "UndoManager.h"

#include <algorithm>

namespace {

// Compares by identity, not by content: two cards with equal text are different cards here.
bool containsCard(const LWCardList& cards, const LWCard* card)
{
    return std::any_of(cards.cbegin(), cards.cend(), [card](const auto& element) { return element.get() == card; });
}

// Whether the card or one of the topics that hold it is among the cards.
bool isCardOrInsideOneOf(const LWDeckTreeModel& tree, const LWCard* card, const LWCardList& cards)
{
    // Climbs from the card itself through its parent topics until there is none, so a topic counts
    // as being inside itself.
    for (const LWCard* node = card; node; node = tree.parentTopicOfCard(node)) {
        if (containsCard(cards, node))
            return true;
    }
    return false;
}

} // namespace

// Only answers what a drop would do and changes nothing. An empty card list stands for a drag from
// outside this outline, which can only become a copy; the outline's own cards can only be moved.
LWTableOfContentsCardOperations::DropOperation LWTableOfContentsCardOperations::validateDrop(
    const LWCardList& draggedCards, bool dragHasSourceInApplication, const std::shared_ptr<LWCard>& target,
    qint64 childIndex) const
{
    const LWDeckTreeModel& tree = *m_deckTreeController->model();
    if (draggedCards.isEmpty()) {
        // Whether the source really is another deck's outline is checked when the drop is accepted.
        if (dragHasSourceInApplication && (!target || target->isTopicCard()))
            return DropOperation::Copy;
        return DropOperation::None;
    }
    if (!target) {
        const LWCardList& topLevel = tree.topLevelCards();
        // Onto the top level itself the cards would land after the last card, which a topic would
        // show as inside it.
        if (childIndex < 0 && !topLevel.isEmpty() && topLevel.last()->isTopicCard())
            return DropOperation::None;
        return DropOperation::Move;
    }
    if (!target->isTopicCard())
        return DropOperation::None;
    // A topic cannot go into itself or into a topic below it, as removing it would take the target
    // out of the tree too.
    if (isCardOrInsideOneOf(tree, target.get(), draggedCards))
        return DropOperation::None;
    if (childIndex < 0 || !target->cards()->isEmpty())
        return DropOperation::Move;
    // Reached only for a numbered place inside an empty topic. There a drag without any topic is
    // refused, while the same cards dropped onto the topic (index -1) were accepted above.
    const bool dragsTopic = std::any_of(
        draggedCards.cbegin(), draggedCards.cend(), [](const auto& card) { return card && card->isTopicCard(); });
    return dragsTopic ? DropOperation::Move : DropOperation::None;
}

bool LWTableOfContentsCardOperations::_acceptReorderingDrop(
    const LWCardList& draggedCards, const std::shared_ptr<LWCard>& target, qint64 childIndex)
{
    const LWDeckTreeModel& tree = *m_deckTreeController->model();
    if (draggedCards.isEmpty())
        return false;
    // The target is checked again because the steps below dereference its index path, which exists
    // only while it is in the tree. Since the target is not inside a dragged card, removing a
    // dragged card cannot take the target or its children's list away.
    if (target
        && (!target->isTopicCard() || !tree.containsCard(target.get())
            || isCardOrInsideOneOf(tree, target.get(), draggedCards))) {
        PMLOG_WARN(QStringLiteral("Refusing to move cards into a card that cannot hold them"));
        return false;
    }

    // The node after which the moved cards go; none: the first place inside the target.
    const LWCardList& children = target ? *target->cards() : tree.topLevelCards();
    // Held as a card rather than an index, because each removal may shift the indexes. With
    // children A, B, C, index 2 gives B, index 9 is capped to give C, and index 0 leaves it null.
    std::shared_ptr<LWCard> previous;
    if (childIndex < 0)
        previous = children.isEmpty() ? nullptr : children.last();
    else if (childIndex >= 1)
        previous = children.value(std::min<qint64>(childIndex, children.size()) - 1);

    // A card inside a dragged topic moves with the topic.
    LWCardList moved;
    QList<PMIndexPath> movedTopicPaths;
    for (const std::shared_ptr<LWCard>& card : draggedCards) {
        // All paths in this loop are read before anything moves, so they can be compared with each
        // other. Null cards, cards no longer in the tree and repeated cards are dropped. Only
        // topics met earlier in the list are known to the test below, so a topic has to come
        // before its own cards.
        const std::optional<PMIndexPath> path = card ? tree.indexPathForCard(card.get()) : std::nullopt;
        if (!path || containsCard(moved, card.get()))
            continue;
        if (std::any_of(movedTopicPaths.cbegin(), movedTopicPaths.cend(), [&](const PMIndexPath& topicPath) {
                return pmIsDirectOrIndirectChildOfItemAtIndexPath(*path, topicPath);
            }))
            continue;
        moved << card;
        if (card->isTopicCard())
            movedTopicPaths << *path;
    }
    if (moved.isEmpty())
        return false;

    // Stays on for the whole loop and is switched off before the next return, so that the numbers
    // are brought up to date once, after the last move.
    m_deckTreeController->setDisableUpdatingSequenceNumbers(true);
    QList<PMIndexPath> sources;
    QList<PMIndexPath> targets;
    for (const std::shared_ptr<LWCard>& card : moved) {
        // The card already stands at the drop place; it stays there and the next card goes after
        // it.
        if (card == previous)
            continue;
        // Read anew for each card, since earlier moves shift the rest. Moving A and B to the end
        // of A, B, C, D records {0} to {3} twice: first B, C, D, A, then C, D, A, B.
        const PMIndexPath from = *tree.indexPathForCard(card.get());
        m_deckTreeController->removeObjectAtArrangedObjectIndexPath(from);
        // Both paths are read after the removal, which may have shifted them.
        const PMIndexPath to = previous
            ? pmIndexPathByAdvancingLastIndex(*tree.indexPathForCard(previous.get()))
            : (target ? *tree.indexPathForCard(target.get()) : PMIndexPath {}) + PMIndexPath { 0 };
        m_deckTreeController->insertObject(card, to);
        previous = card;
        sources << from;
        targets << to;
    }
    m_deckTreeController->setDisableUpdatingSequenceNumbers(false);
    // Cards dropped right where they were leave nothing to undo.
    if (sources.isEmpty())
        return true;
    m_deckTreeController->updateCardSequenceNumbersInWebViewSelectCard(moved.last()->primaryKeyAsString());
    if (m_flashcardsDocument) {
        // The step keeps paths, not cards, so it fits only the tree as this move left it. The
        // guard turns it into a no-op if this object is gone by then.
        m_flashcardsDocument->undoManager()->registerUndo(
            [guard = QPointer<LWTableOfContentsCardOperations>(this), sources, targets] {
                if (guard)
                    guard->_replayMovesInReverse(true, sources, targets);
            });
        setUndoActionName(QStringLiteral("UndoMovingCards"));
        m_flashcardsDocument->didReorderCards_usedUndoManager();
    }
    return true;
}

// With `reverse` true it undoes: the last move comes first, each from its target back to its
// source, because every recorded path assumes the moves before it. With false it repeats them in
// their first order. Each run registers the opposite one, so undo and redo can alternate without
// end.
void LWTableOfContentsCardOperations::_replayMovesInReverse(
    bool reverse, const QList<PMIndexPath>& sources, const QList<PMIndexPath>& targets)
{
    const LWDeckTreeModel& tree = *m_deckTreeController->model();
    const qsizetype count = std::min(sources.size(), targets.size());
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype k = reverse ? count - 1 - step : step;
        const PMIndexPath& from = reverse ? targets.at(k) : sources.at(k);
        const PMIndexPath& to = reverse ? sources.at(k) : targets.at(k);
        const std::shared_ptr<LWCard> card = tree.cardAtIndexPath(from);
        if (!card) {
            PMLOG_WARN(QStringLiteral("Cannot replay a card move: no card at its recorded place"));
            continue;
        }
        // The removal has to come first: the recorded places count positions with the moved card
        // already taken out.
        m_deckTreeController->removeObjectAtArrangedObjectIndexPath(from);
        m_deckTreeController->insertObject(card, to);
    }
    if (!m_flashcardsDocument)
        return;
    m_flashcardsDocument->undoManager()->registerUndo(
        [guard = QPointer<LWTableOfContentsCardOperations>(this), reverse, sources, targets] {
            if (guard)
                guard->_replayMovesInReverse(!reverse, sources, targets);
        });
    setUndoActionName(QStringLiteral("UndoMovingCards"));
    m_flashcardsDocument->didReorderCards_usedUndoManager();
}

// --- Duplicates of dropped cards --------------------------------------------------------------------

void LWTableOfContentsCardOperations::_mergeStudyStatsOfDuplicateCards(const LWCardList& pairs)
{
    LWCardList changed;
    // The list is flat: existing card, incoming card, existing card and so on. A last card without
    // a partner is ignored, so five entries make two pairs.
    for (qsizetype index = 0; index + 1 < pairs.size(); index += 2) {
        auto existing = std::dynamic_pointer_cast<LWStudyCard>(pairs.at(index));
        auto incoming = std::dynamic_pointer_cast<LWStudyCard>(pairs.at(index + 1));
        // The cast gives null for a null entry or a card that is not a study card, and the pair is
        // skipped.
        if (!existing || !incoming)
            continue;
        bool cardChanged = false;
        // A null result means the existing statistics stay as they are. Both directions are merged
        // independently, and a card changed in either is listed once.
        if (auto merged = LWTableOfContentsRules::mergedStudyStats(*existing->studyStats(), *incoming->studyStats())) {
            existing->setStudyStats(std::move(merged));
            cardChanged = true;
        }
        if (auto merged = LWTableOfContentsRules::mergedStudyStats(
                *existing->reverseStudyStats(), *incoming->reverseStudyStats())) {
            existing->setReverseStudyStats(std::move(merged));
            cardChanged = true;
        }
        if (cardChanged)
            changed << existing;
    }
    if (!changed.isEmpty() && m_flashcardsDocument)
        m_flashcardsDocument->didUpdateStudyStatsForMultipleCards_recordChange(changed);
}

// Checks a path obtained earlier against the present tree. It is kept if its parent still exists
// and can hold cards and its last index is not past the end; otherwise the end of the top level is
// returned.
PMIndexPath LWTableOfContentsCardOperations::stillValidInsertionIndexPath(const PMIndexPath& indexPath) const
{
    const LWDeckTreeModel& tree = *m_deckTreeController->model();
    const qsizetype topLevelCount = tree.topLevelCards().size();
    const PMIndexPath end { quint64(topLevelCount) };
    if (indexPath.isEmpty())
        return end;
    const PMIndexPath parentPath = indexPath.first(indexPath.size() - 1);
    const std::shared_ptr<LWCard> parent = parentPath.isEmpty() ? nullptr : tree.cardAtIndexPath(parentPath);
    if (!parentPath.isEmpty() && !(parent && parent->cards()))
        return end;
    const qsizetype childCount = parentPath.isEmpty() ? topLevelCount : parent->cards()->size();
    // An index equal to the count is valid, as it appends. With three top-level cards {3} is kept,
    // while {5} becomes {3}.
    return indexPath.last() <= quint64(childCount) ? indexPath : end;
}
