/*
 * Holds the outline's decisions as functions of their arguments: where a card goes, when to warn,
 * which menu items apply, how a search text or a format is read, and which cards are studied. The
 * functions change neither the tree nor the deck, so a caller fetches the state, asks here and
 * then acts. Index paths list one position per level, so [2, 1] is the second card inside the
 * third top-level entry.
 */
#include "LWTableOfContentsRules.h"

#include "LWCardWalk.h"
#include "LWDeck.h"
#include "LWDeckTreeModel.h"
#include "LWTopicCard.h"
#include "PMDateAdditions.h"

#include <QRegularExpression>

PMIndexPath LWTableOfContentsRules::insertionIndexPathBasedOnParentCard(
    const LWCard* parentCard, const std::optional<PMIndexPath>& parentIndexPath, qsizetype topLevelCardCount)
{
    // Without a selection the card goes to the end: with 5 top-level cards the path is [5]. A
    // selected topic at [2] holding 3 cards gives [2, 3], its own end; a selected study card at
    // [2, 1] gives [2, 2], right behind it.
    if (!parentIndexPath)
        return { quint64(topLevelCardCount) };
    if (parentCard && parentCard->isTopicCard())
        return *parentIndexPath + PMIndexPath { quint64(parentCard->cards()->size()) };
    return pmIndexPathByAdvancingLastIndex(*parentIndexPath);
}

PMIndexPath LWTableOfContentsRules::topicInsertionIndexPathBasedOnParentCard(
    const LWCard* parentCard, const std::optional<PMIndexPath>& parentIndexPath, qsizetype topLevelCardCount)
{
    if (!parentIndexPath)
        return { quint64(topLevelCardCount) };
    // A topic is placed behind a selected topic or top-level card, so [2] gives [3]. For a study
    // card inside a topic the last level is dropped first: [2, 1] becomes [2] and then [3], behind
    // the surrounding topic and not in it.
    if ((parentCard && parentCard->isTopicCard()) || parentIndexPath->size() < 2)
        return pmIndexPathByAdvancingLastIndex(*parentIndexPath);
    return pmIndexPathByAdvancingLastIndex(parentIndexPath->first(parentIndexPath->size() - 1));
}

PMIndexPath LWTableOfContentsRules::insertionIndexPathBasedOnTargetNode(
    const std::optional<PMIndexPath>& targetPath, qsizetype targetChildCount, qint64 childIndex)
{
    PMIndexPath path = targetPath.value_or(PMIndexPath {});
    // A child index of 1 on target [2] gives [2, 1]; -1 on the same target with 3 cards gives [2,
    // 3]. Without a target the path starts empty, and the count passed in must be that of the top
    // level.
    path << (childIndex >= 0 ? quint64(childIndex) : quint64(targetChildCount));
    return path;
}

LWTableOfContentsRules::SoftLimit LWTableOfContentsRules::softLimitForNewStudyCard(
    qint64 studyCardsCount, qint64 lastAvailableFileSize)
{
    // The count warns as soon as the limit is reached, because the new card would exceed it; the
    // size warns only once it is above its limit.
    if (studyCardsCount >= kStudyCardsSoftLimit)
        return SoftLimit::StudyCardCount;
    if (lastAvailableFileSize > kDeckFileSizeSoftLimit)
        return SoftLimit::DeckFileSize;
    return SoftLimit::None;
}

std::optional<qint64> LWTableOfContentsRules::directSearchSequenceNumber(const QString& text)
{
    // No start anchor: words may come before the number sign. \d and \s stay ASCII.
    static const QRegularExpression kPattern(QStringLiteral("\\s*#(\\d+)\\s*$"));
    // "see #12 " gives 12, while "#12a" gives nothing because only spaces may follow the digits. A
    // number too large for 64 bits fails the conversion and also counts as no number.
    const QRegularExpressionMatch match = kPattern.match(text);
    if (!match.hasMatch() || match.lastCapturedIndex() != 1)
        return std::nullopt;
    bool isNumber = false;
    const qint64 number = match.captured(1).toLongLong(&isNumber);
    return isNumber ? std::optional<qint64>(number) : std::nullopt;
}

std::shared_ptr<LWStudyCard> LWTableOfContentsRules::studyCardWithSequenceNumber(
    const LWCardList& cards, qint64 sequenceNumber)
{
    std::shared_ptr<LWStudyCard> found;
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        if (!card->isStudyCard())
            return true;
        auto studyCard = std::static_pointer_cast<LWStudyCard>(card);
        if (studyCard->sequenceNumber() != sequenceNumber)
            return true;
        found = std::move(studyCard);
        // Returning false ends the walk, so the first match in walk order is the result; without a
        // match it stays null.
        return false;
    });
    return found;
}

bool LWTableOfContentsRules::validateMenuItem(const QString& action, const MenuState& state)
{
    if (action == QLatin1String("deleteSelectedCards:")
        || action == QLatin1String("clearStudyStatisticsForSelectedCards:"))
        return state.hasSelectedCards;
    if (action == QLatin1String("letUserInsertImage:"))
        return state.isEditingCard;
    if (action == QLatin1String("addNewStudyCard:") || action == QLatin1String("addNewMultipleChoiceCard:")
        || action == QLatin1String("addNewTopicCard:"))
        return true;
    // Copy and cut depend on the selected cards only while the outline has the focus. Elsewhere
    // they concern another view and, like actions not named here, stay enabled.
    if (state.outlineIsFirstResponder && (action == QLatin1String("copy:") || action == QLatin1String("cut:")))
        return state.hasSelectedCards;
    return true;
}

QString LWTableOfContentsRules::formatWithNumbers(QString format, const QList<qint64>& numbers)
{
    qsizetype from = 0;
    for (int index = 0; index < numbers.size(); ++index) {
        const QString percentNumber = QStringLiteral("%%1").arg(index + 1);
        // For the first number the placeholders tried are %ld, %d and %1, and one that is found is
        // replaced once. Searching resumes behind the inserted digits: "%d of %d" with 3 and 10
        // becomes "3 of %d", then "3 of 10". A number without a placeholder is left out.
        for (const QString& placeholder : { QStringLiteral("%ld"), QStringLiteral("%d"), percentNumber }) {
            const qsizetype at = format.indexOf(placeholder, from);
            if (at >= 0) {
                const QString number = QString::number(numbers.at(index));
                format.replace(at, placeholder.size(), number);
                from = at + number.size();
                break;
            }
        }
    }
    return format;
}

std::shared_ptr<LWStudyStats> LWTableOfContentsRules::mergedStudyStats(
    const LWStudyStats& existing, const LWStudyStats& incoming)
{
    // Statistics that were never studied cannot be the newer ones, so the incoming side then takes
    // that role.
    const bool existingIsNewer
        = existing.lastStudied() && pmIsMoreRecentThan(*existing.lastStudied(), incoming.lastStudied());
    const LWStudyStats& newer = existingIsNewer ? existing : incoming;
    const LWStudyStats& older = existingIsNewer ? incoming : existing;
    // Null tells the caller that there is nothing to change; it is returned for equal ratings even
    // if the dates differ.
    if (newer.hasSameRatingsAs(older))
        return nullptr;
    std::shared_ptr<LWStudyStats> merged = older.statsByImportingDifferentRatingsFrom(newer);
    // The newer side's date wins, and the older one is used only if the newer side has none, so a
    // known date is not lost.
    merged->setLastStudied(newer.lastStudied() ? newer.lastStudied() : older.lastStudied());
    return merged;
}

std::optional<LWCardList> LWTableOfContentsRules::cardsForStudyingBasedOnSelection(
    const LWDeckTreeModel& tree, const LWCardList& selectedCards, const QList<PMIndexPath>& selectionIndexPaths)
{
    if (selectedCards.size() >= 2)
        return selectedCards;
    if (selectedCards.size() != 1 || selectionIndexPaths.size() != 1)
        return std::nullopt;
    if (selectedCards.first()->isTopicCard())
        return selectedCards;
    // A single study card stands for its surrounding topic: [2, 1] leads to the topic at [2]. At
    // the top level, as with [3], nothing remains of the path and there is no topic to study.
    const PMIndexPath topicPath = selectionIndexPaths.first().first(selectionIndexPaths.first().size() - 1);
    if (topicPath.isEmpty())
        return std::nullopt;
    std::shared_ptr<LWCard> topic = tree.cardAtIndexPath(topicPath);
    return topic ? std::optional<LWCardList>(LWCardList { topic }) : std::nullopt;
}

LWCardList LWTableOfContentsRules::cardsForStudyingStartingAtSelectedCard(
    const LWCardList& deckCards, const LWCardList& selectedCards)
{
    LWStudyCardList studyCards;
    LWTopicCard::findAllStudyCardsIn(deckCards, studyCards);
    LWCardList cards(studyCards.cbegin(), studyCards.cend());
    std::shared_ptr<LWCard> start = selectedCards.value(0);
    // A topic is not in the flat list of study cards, so its first study card takes its place as
    // the start. A topic without one leaves start null, and the cards then keep their deck order.
    if (start && start->isTopicCard())
        start = static_cast<const LWTopicCard&>(*start).findFirstStudyCard();
    return start ? LWDeck::arrangeCards(cards, start) : cards;
}
