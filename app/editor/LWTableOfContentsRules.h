#pragma once
// LWTableOfContentsRules: the decisions of the card editor's outline that depend only on the values
// given: where new cards go, when adding a study card warns, which text is a direct search for a
// card number, which menu items are enabled, and which cards the study views get.
//
// Index paths as in LWDeckTreeModel. Pure functions; any thread, as long as the cards given are not
// changed meanwhile.

#include "LWCard.h"
#include "LWStudyCard.h"
#include "PMIndexPathAdditions.h"

#include <QList>
#include <QString>
#include <optional>

class LWDeckTreeModel;

class LWTableOfContentsRules {
public:
    // --- Positions

    // A new study card, or cards from outside, relative to the selection's last card (parentCard at
    // parentIndexPath; both absent when nothing is selected): the end of the top level without a
    // selection, the end of a selected topic, else directly after the selected card.
    static PMIndexPath insertionIndexPathBasedOnParentCard(
        const LWCard* parentCard, const std::optional<PMIndexPath>& parentIndexPath, qsizetype topLevelCardCount);
    // A new topic card never goes into a topic: directly after a selected topic or top-level card,
    // directly after the topic that holds a selected card, or at the end of the top level.
    static PMIndexPath topicInsertionIndexPathBasedOnParentCard(
        const LWCard* parentCard, const std::optional<PMIndexPath>& parentIndexPath, qsizetype topLevelCardCount);
    // A drop onto the target node at `targetPath` (absent: the top level) that holds
    // `targetChildCount` cards, at the child index (-1: onto the node itself, that is after its
    // last card).
    static PMIndexPath insertionIndexPathBasedOnTargetNode(
        const std::optional<PMIndexPath>& targetPath, qsizetype targetChildCount, qint64 childIndex);

    // --- Soft limits of a new study card (warnings only)

    static constexpr qint64 kStudyCardsSoftLimit = 1000;
    static constexpr qint64 kDeckFileSizeSoftLimit = 209715200; // 200 MiB
    enum class SoftLimit { None, StudyCardCount, DeckFileSize };
    // The card count is checked first; the file size (-1: unknown) only when the count is below it.
    static SoftLimit softLimitForNewStudyCard(qint64 studyCardsCount, qint64 lastAvailableFileSize);

    // --- Direct search

    // The card number of a find text that ends with "#", digits and optional white space ("#7",
    // " #7 ", "see #7"); nothing for any other text and for a number no 64-bit integer can hold.
    static std::optional<qint64> directSearchSequenceNumber(const QString& text);
    // The first study card, depth-first, with that sequence number, or null.
    static std::shared_ptr<LWStudyCard> studyCardWithSequenceNumber(const LWCardList& cards, qint64 sequenceNumber);

    // --- Menu validation

    struct MenuState {
        bool hasSelectedCards = false;
        bool isEditingCard = false;
        bool outlineIsFirstResponder = false;
    };
    // By the action name of the item ("deleteSelectedCards:", "copy:", ...).
    static bool validateMenuItem(const QString& action, const MenuState& state);

    // --- Texts

    // A localized format filled with numbers: each "%ld", "%d" or "%1"-style placeholder met first is
    // replaced by the next number, as text (the tables' texts are not trusted as printf formats).
    static QString formatWithNumbers(QString format, const QList<qint64>& numbers);

    // --- Duplicates dropped from another deck

    // The statistics a deck card ends with when an incoming duplicate brings its own (one direction):
    // nothing when both hold the same ratings; otherwise the older statistics (by last-studied date,
    // a missing date being older) with the newer ones' ratings appended from the first position where
    // the lists differ, dated as the newer ones when they have a date, else as the older ones.
    static std::shared_ptr<LWStudyStats> mergedStudyStats(const LWStudyStats& existing, const LWStudyStats& incoming);

    // --- Cards for the study views

    // Nothing means the whole deck: two or more selected cards as they are; one topic as itself; one
    // study card inside a topic as that topic; a top-level study card or no selection: nothing.
    static std::optional<LWCardList> cardsForStudyingBasedOnSelection(
        const LWDeckTreeModel& tree, const LWCardList& selectedCards, const QList<PMIndexPath>& selectionIndexPaths);
    // The deck's study cards in tree order, rotated to start at the first selected card (a topic
    // stands for its first study card); unrotated when there is no such card.
    static LWCardList cardsForStudyingStartingAtSelectedCard(
        const LWCardList& deckCards, const LWCardList& selectedCards);
};
