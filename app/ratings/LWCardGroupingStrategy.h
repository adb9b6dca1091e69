#pragma once
// Card grouping strategies: how the ratings view turns a flat list of study cards (reversed proxies
// included) into titled groups. Four strategies: alphabetic (one group), Leitner boxes, last studied
// (by weeks) and difficulty. A strategy makes no group objects itself: it hands titles and cards to
// an LWGroupBuilder. Strategies hold no state of their own and never change the input list.
//
// Inside every group but the alphabetic one, cards keep the order of LWStatsSortDescriptor: most
// difficult first (ascending), unsure-only cards next, the most confident last, and cards without
// ratings after all others in both directions. Equal cards keep their input order (stable sort).
//
// Each card's statistics are read once per grouping, so a grouping costs one pass and one sort
// over precomputed keys. Main thread (the string tables are thread-safe; the alphabetic strategy
// converts card HTML to text, which uses the calling thread's transformer).

#include "LWRatingsClock.h"
#include "LWTiledOutlineViewGroup.h"

#include <QString>

class LWStudyStats;
class UserDefaults;

// Makes the group objects of a grouping (the ratings view).
class LWGroupBuilder {
public:
    virtual ~LWGroupBuilder() = default;
    // Never null.
    virtual std::shared_ptr<LWTiledOutlineViewGroup> makeGroupWithTitle(
        const QString& title, const LWStudyCardList& cards)
        = 0;
    virtual bool isEmptyGroup(const LWTiledOutlineViewGroup& group) = 0;
    // Asked once per grouping.
    virtual bool includeCardCountsInTitles() = 0;
};

// The order of cards by their study statistics (key "studyStats"; the comparison reads each card's
// studyStats() whatever the key).
class LWStatsSortDescriptor {
public:
    LWStatsSortDescriptor(QString key, bool ascending);

    const QString& key() const { return m_key; }
    bool ascending() const { return m_ascending; }
    LWStatsSortDescriptor reversedSortDescriptor() const { return { m_key, !m_ascending }; }

    // -1 when p comes first, 1 when q comes first, 0 when they are equal.
    int compareObject(const LWStudyCard& p, const LWStudyCard& q) const;

    // What the comparison reads of one card's statistics.
    struct Key {
        double combined = 0;
        qint64 numberOfRatings = 0;
    };
    static Key keyOf(const LWStudyStats& stats);
    int compareKeys(const Key& a, const Key& b) const;

    // The cards sorted (stable) by this descriptor.
    LWStudyCardList sorted(const LWStudyCardList& cards) const;

private:
    int _compareFloat(double a, double b) const;

    QString m_key;
    bool m_ascending;
};

class LWAbstractCardGroupingStrategy {
public:
    virtual ~LWAbstractCardGroupingStrategy() = default;
    // The groups the builder made, in display order.
    virtual LWTiledOutlineViewGroupList groupStudyCards(
        const LWStudyCardList& cards, bool ascending, LWGroupBuilder& groupBuilder) const = 0;
    // The name kept in the document's settings: "alphabetically", "laststudied", "difficulty",
    // "leitner".
    virtual QString name() const = 0;
};

// One group, "A → Z (12 cards)" or "Z → A (...)", sorted by the plain text of each card's question
// (else answer) with the user's locale; always with the count.
class LWAlphabeticGroupingStrategy : public LWAbstractCardGroupingStrategy {
public:
    LWTiledOutlineViewGroupList groupStudyCards(
        const LWStudyCardList& cards, bool ascending, LWGroupBuilder& groupBuilder) const override;
    QString name() const override { return QStringLiteral("alphabetically"); }
};

// The not-studied group, then N boxes by the run of right answers counted from the newest rating:
// "Start Box", "Box 1", ... N comes from the user default LWNumberOfLeitnerBoxes, read anew on every
// grouping: 5 when absent, clamped to 4 ... 20 here (the setting itself is not range-checked).
class LWLeitnerGroupingStrategy : public LWAbstractCardGroupingStrategy {
public:
    // `defaults` (not owned) must outlive the strategy; nullptr reads the standard defaults.
    explicit LWLeitnerGroupingStrategy(const UserDefaults* defaults = nullptr);

    LWTiledOutlineViewGroupList groupStudyCards(
        const LWStudyCardList& cards, bool ascending, LWGroupBuilder& groupBuilder) const override;
    QString name() const override { return QStringLiteral("leitner"); }

    qint64 _numberOfLeitnerBoxes() const;
    static qint64 _countCorrectRatingsInARow(const LWStudyStats& stats);

private:
    const UserDefaults* m_defaults;
};

// The not-studied group, then eight buckets by weeks since the last rating (today, last week, 2 ...
// 6 weeks ago, older), trailing empty buckets dropped. A last-studied date after today counts as
// today; a studied card without a date counts as older.
class LWLastStudiedGroupingStrategy : public LWAbstractCardGroupingStrategy {
public:
    explicit LWLastStudiedGroupingStrategy(LWRatingsClock clock = LWRatingsClock::system());

    LWTiledOutlineViewGroupList groupStudyCards(
        const LWStudyCardList& cards, bool ascending, LWGroupBuilder& groupBuilder) const override;
    QString name() const override { return QStringLiteral("laststudied"); }

    static constexpr qint64 kNotStudied = -1;
    static constexpr qint64 kLastBucket = 7;
    // kNotStudied for a card without ratings; otherwise 0 ... kLastBucket.
    qint64 _howManyWeeksAgoStudied(const LWStudyStats& stats) const;
    static QString _groupTitleWithBase(const QString& base, const LWStudyCardList& cards, bool includeCardCounts);
    // Counted as "to do" in the titles: a combined value below 80.
    static bool _isToDo(double combined) { return combined < 80.0; }

private:
    LWRatingsClock m_clock;
};

// Four groups always: not studied, then difficult (combined value below 10), somewhat difficult
// (below 80) and memorized, the last three reversed when descending.
class LWDifficultyGroupingStrategy : public LWAbstractCardGroupingStrategy {
public:
    LWTiledOutlineViewGroupList groupStudyCards(
        const LWStudyCardList& cards, bool ascending, LWGroupBuilder& groupBuilder) const override;
    QString name() const override { return QStringLiteral("difficulty"); }

    enum Group { NotStudied, Difficult, SomewhatDifficult, Memorized };
    // The group of a studied card by its combined confidence-and-difficulty value.
    static Group _groupForCombinedValue(double combined);
};
