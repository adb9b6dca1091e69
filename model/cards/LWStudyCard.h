#pragma once
// LWStudyCard: a question (the top) and an answer (the bottom), both HTML, with the learner's ratings
// for the forward direction (top shown, bottom asked; studyStats) and the reverse direction
// (reverseStudyStats), and its 1-based position among the deck's study cards (sequenceNumber, assigned
// by the deck).
//
// Statistics may be missing: a sharing copy drops them. Readers never see that: studyStats() and
// reverseStudyStats() then answer the shared empty statistics, and rating starts fresh statistics. Only
// stored forms distinguish the two (hasStudyStats()), writing missing statistics as absent.
//
// The accessors are virtual so that LWReversedStudyCard can present a card's reverse direction through
// the same interface. Observation: nothing here notifies; the document signals changes to the cards it
// holds, and values derived here (levels, plain text) are computed on every read.
//
// Memory: the sides are kept as UTF-8 (LWCardSides); a card read from a deck file shares the bytes of
// the decoded file, or, once the document holds the file's records compressed, reads them from there
// (LWCardTextBlock), instead of holding copies; top() and bottom() decode on every call (callers that
// only pass the text on, or need its bytes, use topText() and bottomText()). Cards that were never
// rated in a direction hold the one shared unrated statistics object
// (LWStudyStats::sharedUnratedStatistics()) there, which rating replaces instead of changing.

#include "LWCard.h"
#include "LWCardSides.h"
#include "LWStudyStats.h"
#include "RVUtf8Text.h"

#include <QList>

// Marks the answer side of a multiple-choice card: a card whose answer holds this text carries its own
// choices there, which the editor writes and the study page reads.
inline const QString kLWMultipleChoiceCardMarker = QStringLiteral("__lW-mA");

class LWStudyCard;
using LWStudyCardList = QList<std::shared_ptr<LWStudyCard>>;

class LWStudyCard : public LWCard {
public:
    // Empty statistics in both directions, sequence number 0.
    LWStudyCard();
    ~LWStudyCard() override;

    // The record descriptor: top, bottom (strings), studyStats, reverseStudyStats (statistics objects,
    // absent when missing).
    static const rv::ClassInfo& rvClassInfo();

    static std::shared_ptr<LWStudyCard> studyCardWithTop(
        std::optional<QString> top, std::optional<QString> bottom, qint64 primaryKey);
    // A card made with exactly these contents, as a reader of stored cards has them (null statistics
    // are missing), in one step: the same card as made empty and then given each, for a fraction of
    // the allocations and change stamps.
    static std::shared_ptr<LWStudyCard> studyCardWithContents(std::optional<QString> top,
        std::optional<QString> bottom, std::shared_ptr<LWStudyStats> studyStats,
        std::shared_ptr<LWStudyStats> reverseStudyStats);

    // Only studyCardWithContents makes the key, so only it can use this constructor (through make_shared).
    class ContentsKey {
        friend class LWStudyCard;
        ContentsKey() = default;
    };
    LWStudyCard(ContentsKey, std::optional<QString> top, std::optional<QString> bottom,
        std::shared_ptr<LWStudyStats> studyStats, std::shared_ptr<LWStudyStats> reverseStudyStats);

    bool isStudyCard() const override { return true; }
    virtual bool isReversed() const { return false; }

    virtual std::optional<QString> top() const { return m_sides.top().toString(); }
    virtual void setTop(std::optional<QString> top);
    virtual std::optional<QString> bottom() const { return m_sides.bottom().toString(); }
    virtual void setBottom(std::optional<QString> bottom);
    // The same sides as held, undecoded (top() is topText().toString()).
    virtual rv::Utf8Text topText() const { return m_sides.top(); }
    virtual rv::Utf8Text bottomText() const { return m_sides.bottom(); }
    // The sides as the card holds them (LWCardSides.h), for readers of deck files that move them into
    // the document's compressed records; changing them is not a change of the card.
    LWCardSides& sidesAsHeld() { return m_sides; }
    const LWCardSides& sidesAsHeld() const { return m_sides; }

    // Never null: the statistics, or the shared empty statistics when they are missing.
    virtual std::shared_ptr<const LWStudyStats> studyStats() const;
    virtual std::shared_ptr<const LWStudyStats> reverseStudyStats() const;
    // nullptr makes them missing.
    virtual void setStudyStats(std::shared_ptr<LWStudyStats> stats);
    virtual void setReverseStudyStats(std::shared_ptr<LWStudyStats> stats);
    virtual bool hasStudyStats() const { return m_studyStats != nullptr; }
    virtual bool hasReverseStudyStats() const { return m_reverseStudyStats != nullptr; }

    virtual qint64 sequenceNumber() const
    {
        return m_sequenceNumber != kHeldApart ? m_sequenceNumber : heldApart().sequenceNumber;
    }
    virtual void setSequenceNumber(qint64 sequenceNumber)
    {
        setPacked(m_sequenceNumber, sequenceNumber, &Rarities::sequenceNumber);
    }

    // Adds the rating to the forward, resp. reverse, statistics and sets their lastStudied to now.
    virtual void rate(qint64 rating);
    virtual void rateReverse(qint64 rating);

    // The newest of the card's own stamp and those of both statistics objects: stamps only grow, so a
    // change of either statistics object shows here too.
    quint64 changeStamp() const override;
    void prefetchChangeStamp() const override;

    // Top and bottom, each missing side as the empty text.
    QStringList topAndBottom() const;
    // MD5 hex digest of the top followed by the bottom (a missing side counts as empty).
    std::optional<QString> versionstamp() const override;

    // Confidence levels 0 ... 100 of the forward and the reverse direction, -1 when not studied.
    double topBottomConfidenceLevel() const;
    double bottomTopConfidenceLevel() const;
    // The mean of both levels, leaving out an unstudied direction; -1 when neither is studied.
    double averageConfidenceLevel() const;
    // The level of a combined confidence value: -1 for exactly 0, else value / 100 * 50 + 50.
    static double _adjustCombinedConfidenceAndDifficulty(double value);

    // False only when the latest forward rating is right and the reverse direction is unrated or its
    // latest rating is right too.
    bool isUnstudied() const;

    // The plain text of the top, or of the bottom when the top's is empty (the calling thread's shared
    // HTML-to-text transformer).
    std::optional<QString> plainTextTopOrBottom() const;

    // -1 when this card comes first: the smaller sequence number, and on a tie the forward card before
    // the reversed one; 0 when neither decides.
    int compareSquenceNumbers(const LWStudyCard& other) const;

    // Legacy identifier, key, top, bottom, sequence number and copies of both statistics (missing ones
    // stay missing); not the version history.
    std::shared_ptr<LWStudyCard> copy() const;

    // The study list for a direction (0 forward, 1 reverse, 2 both, each card's forward entry followed by
    // its reverse one): each direction of each card at most once, in input order. Reversed proxies in
    // the input are reused as they are; missing reverse entries get new proxies. Other directions give an
    // empty list; null elements are skipped.
    static LWStudyCardList buildStudyCardListFrom(const LWStudyCardList& cards, qint64 basedOnStudyDirection);

protected:
    // For LWReversedStudyCard, which keeps no contents or statistics of its own.
    struct NoContents { };
    explicit LWStudyCard(NoContents);

    std::shared_ptr<LWCard> makeCopy() const override;

private:
    // First: it fills the padding at the end of LWCard (see LWCard::kHeldApart).
    qint32 m_sequenceNumber = 0;
    LWCardSides m_sides;
    std::shared_ptr<LWStudyStats> m_studyStats;
    std::shared_ptr<LWStudyStats> m_reverseStudyStats;
};
