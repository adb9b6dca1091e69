// LWDeckTreeController: insertions, removals and moves of cards, made in the tree and mirrored into
// the card page.

#include "LWCardWalk.h"
#include "LWDeckTreeController.h"
#include "LWTopicCard.h"
#include "PMLogger.h"

#include <QItemSelectionModel>
#include <QSet>
#include <algorithm>

namespace {

QString descriptionsOfCards(const LWCardList& cards)
{
    QStringList descriptions;
    for (const std::shared_ptr<LWCard>& card : cards)
        descriptions << card->description();
    return QLatin1Char('(') + descriptions.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The page lists the cards flat, in tree order: cards that go after a topic go after the last card
// below it, or they would land between the topic and its own cards. The moved cards (already in
// their new place, perhaps inside that topic) do not count.
std::optional<QString> pageIdOfLastCardBelow(const std::shared_ptr<LWCard>& reference, const QStringList& movedIds)
{
    if (!reference)
        return std::nullopt;
    const QSet<QString> moved(movedIds.cbegin(), movedIds.cend());
    QString last = reference->primaryKeyAsString();
    lwWalkCards(LWCardList { reference }, [&](const std::shared_ptr<LWCard>& card) {
        const QString id = card->primaryKeyAsString();
        if (!moved.contains(id))
            last = id;
        return true;
    });
    return last;
}

} // namespace

qint64 LWDeckTreeController::positionOfCardOnPage(const LWCard* card) const
{
    // A card that is not found comes after every node.
    qint64 nodesBefore = 0;
    lwWalkCards(m_model->topLevelCards(), [&](const std::shared_ptr<LWCard>& node) {
        if (node.get() == card)
            return false;
        ++nodesBefore;
        return true;
    });
    return nodesBefore + 1;
}

QStringList LWDeckTreeController::pageIdsOfCards(const LWCardList& cards)
{
    QStringList ids;
    QSet<const LWCard*> seen;
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        if (!seen.contains(card.get())) {
            seen.insert(card.get());
            ids << card->primaryKeyAsString();
        }
        return true;
    });
    return ids;
}

std::optional<qint64> LWDeckTreeController::insertAndMirror(
    const LWCardList& run, const PMIndexPath& path, std::optional<qint64> pagePosition)
{
    ++m_quietSelectionChanges;
    const bool inserted = m_model->insertCards(run, path);
    --m_quietSelectionChanges;
    if (!inserted)
        return std::nullopt;
    // Each card of a topic gets its own place on the page, right after the cards before it: one walk
    // of the tree finds where the first goes, the others follow it, all in one call to the page.
    const qint64 position = pagePosition ? *pagePosition : positionOfCardOnPage(run.first().get());
    LWCardList nodes;
    nodes.reserve(run.size());
    lwWalkCards(run, [&nodes](const std::shared_ptr<LWCard>& node) {
        nodes.append(node);
        return true;
    });
    m_page.insertCards(nodes, position, !m_disableUpdatingSequenceNumbers, zoomLevel());
    return position + nodes.size();
}

bool LWDeckTreeController::insertObject(const std::shared_ptr<LWCard>& card, const PMIndexPath& path)
{
    if (!insertAndMirror({ card }, path))
        return false;
    if (m_selectsInsertedObjects)
        setSelectionIndexPaths({ m_model->indexPathForCard(card.get()).value_or(path) });
    return true;
}

void LWDeckTreeController::insertObjects(const LWCardList& cards, const QList<PMIndexPath>& paths)
{
    LWCardList inserted;
    // Cards whose paths follow each other among the same siblings go in as one run (one announcement
    // to the outline), and a run that goes right after the one inserted before it takes the page
    // positions after that run's, without another walk of the tree: a paste of thousands of cards
    // stays linear.
    std::optional<qint64> nextPosition;
    std::optional<PMIndexPath> nextPath;
    const qsizetype count = std::min(cards.size(), paths.size());
    for (qsizetype start = 0; start < count;) {
        qsizetype end = start + 1;
        while (end < count && pmIndexPathFollows(paths.at(end), paths.at(end - 1)))
            ++end;
        const LWCardList run = cards.mid(start, end - start);
        const bool follows = nextPath && paths.at(start) == *nextPath;
        std::optional<qint64> position = insertAndMirror(run, paths.at(start), follows ? nextPosition : std::nullopt);
        if (position) {
            inserted << run;
            nextPosition = position;
            nextPath = pmIndexPathByAdvancingLastIndex(paths.at(end - 1));
        } else if (end - start > 1) {
            // A refused run (a card already in the tree, say) goes in card by card, so that only the
            // refused cards stay out.
            for (qsizetype i = start; i < end; ++i) {
                const bool cardFollows = nextPath && paths.at(i) == *nextPath;
                nextPosition = insertAndMirror({ cards.at(i) }, paths.at(i), cardFollows ? nextPosition : std::nullopt);
                nextPath = nextPosition ? std::optional(pmIndexPathByAdvancingLastIndex(paths.at(i))) : std::nullopt;
                if (nextPosition)
                    inserted << cards.at(i);
            }
        } else {
            nextPosition.reset();
            nextPath.reset();
        }
        start = end;
    }
    if (!m_selectsInsertedObjects || inserted.isEmpty())
        return;
    QList<PMIndexPath> insertedPaths;
    for (const std::shared_ptr<LWCard>& card : inserted) {
        if (std::optional<PMIndexPath> path = m_model->indexPathForCard(card.get()))
            insertedPaths << *path;
    }
    setSelectionIndexPaths(insertedPaths);
}

void LWDeckTreeController::removeObjectsAtArrangedObjectIndexPaths(const QList<PMIndexPath>& paths)
{
    LWCardList nodes;
    for (const PMIndexPath& path : paths) {
        std::shared_ptr<LWCard> card = m_model->cardAtIndexPath(path);
        if (card && !nodes.contains(card))
            nodes << card;
    }
    if (nodes.isEmpty())
        return;
    PMLOG_DEBUG(QStringLiteral("Deleting cards: %1").arg(descriptionsOfCards(nodes)));
    // Taken before anything is removed: a removed topic takes its cards off the page as well.
    const QStringList ids = pageIdsOfCards(nodes);

    // Deepest and last first, so that every remaining path still names its card, and a topic's own
    // card that is removed too leaves the topic before the topic leaves the tree: reinserting the
    // cards in the given order then rebuilds the tree exactly.
    QList<PMIndexPath> removalPaths;
    for (const std::shared_ptr<LWCard>& card : nodes)
        removalPaths << m_model->indexPathForCard(card.get()).value_or(PMIndexPath {});
    std::sort(removalPaths.begin(), removalPaths.end(), std::greater<PMIndexPath>());
    ++m_quietSelectionChanges;
    for (const PMIndexPath& path : removalPaths)
        m_model->removeCardAtIndexPath(path);
    --m_quietSelectionChanges;

    m_page.deleteCardsWithIds(ids, !m_disableUpdatingSequenceNumbers);
}

void LWDeckTreeController::removeObjectAtArrangedObjectIndexPath(const std::optional<PMIndexPath>& path)
{
    if (path)
        removeObjectsAtArrangedObjectIndexPaths({ *path });
}

bool LWDeckTreeController::moveNodes(const LWCardList& cards, const PMIndexPath& destination)
{
    if (cards.isEmpty() || destination.isEmpty())
        return false;
    for (const std::shared_ptr<LWCard>& card : cards) {
        if (!card || !m_model->containsCard(card.get())) {
            PMLOG_WARN(QStringLiteral("Cannot move cards: a card is not in the card tree"));
            return false;
        }
    }
    const PMIndexPath parentPath = destination.first(destination.size() - 1);
    const std::shared_ptr<LWCard> parent = parentPath.isEmpty() ? nullptr : m_model->cardAtIndexPath(parentPath);
    const LWCardList* siblings = parentPath.isEmpty() ? &m_model->topLevelCards() : parent ? parent->cards() : nullptr;
    if (!siblings || destination.last() > quint64(siblings->size())) {
        PMLOG_WARN(QStringLiteral("Cannot move cards: the destination names no place in the card tree"));
        return false;
    }
    for (const LWCard* node = parent.get(); node; node = m_model->parentTopicOfCard(node)) {
        if (std::any_of(cards.cbegin(), cards.cend(), [node](const auto& card) { return card.get() == node; })) {
            PMLOG_WARN(QStringLiteral("Cannot move cards into one of the moved topics"));
            return false;
        }
    }

    // The page's reference comes from the tree before the move.
    std::shared_ptr<LWCard> reference = m_model->cardAtIndexPath(destination);
    bool movesBeforeReference = true;
    if (!reference && destination.size() >= 2) {
        if (const std::optional<PMIndexPath> previous = pmIndexPathOfPreviousItem(destination))
            reference = m_model->cardAtIndexPath(*previous);
        movesBeforeReference = false;
    }
    // Where the cards land among the siblings that stay.
    std::shared_ptr<LWCard> anchor;
    for (qsizetype row = qsizetype(destination.last()); row < siblings->size() && !anchor; ++row) {
        if (!cards.contains(siblings->at(row)))
            anchor = siblings->at(row);
    }
    const QStringList ids = pageIdsOfCards(cards);
    const LWCardList selected = selectedObjects();

    ++m_quietSelectionChanges;
    QList<PMIndexPath> removalPaths;
    for (const std::shared_ptr<LWCard>& card : cards)
        removalPaths << *m_model->indexPathForCard(card.get());
    std::sort(removalPaths.begin(), removalPaths.end(), std::greater<PMIndexPath>());
    for (const PMIndexPath& path : removalPaths)
        m_model->removeCardAtIndexPath(path);
    PMIndexPath insertionPath = parent ? *m_model->indexPathForCard(parent.get()) : PMIndexPath {};
    const qsizetype parentCount = parent ? parent->cards()->size() : m_model->topLevelCards().size();
    insertionPath << quint64(anchor ? m_model->indexPathForCard(anchor.get())->last() : quint64(parentCount));
    for (const std::shared_ptr<LWCard>& card : cards) {
        m_model->insertCard(card, insertionPath);
        insertionPath = pmIndexPathByAdvancingLastIndex(insertionPath);
    }
    // The outline keeps its selection; the page's selection moves with its cards.
    QItemSelection selection;
    for (const std::shared_ptr<LWCard>& card : selected) {
        const QModelIndex index = m_model->indexForCard(card.get());
        if (index.isValid())
            selection.select(index, index);
    }
    m_selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    --m_quietSelectionChanges;

    const qint64 referenceKey = reference ? reference->primaryKey() : 0;
    if (movesBeforeReference) {
        PMLOG_DEBUG(QStringLiteral("Moving %1 cards right before card: %2").arg(cards.size()).arg(referenceKey));
        m_page.moveCardsBeforeCardWithId(
            ids, reference ? std::optional<QString>(reference->primaryKeyAsString()) : std::nullopt);
    } else {
        PMLOG_DEBUG(QStringLiteral("Moving %1 cards right after card: %2").arg(cards.size()).arg(referenceKey));
        m_page.moveCardsAfterCardWithId(ids, pageIdOfLastCardBelow(reference, ids));
    }
    return true;
}
