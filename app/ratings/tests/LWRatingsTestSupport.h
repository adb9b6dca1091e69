#pragma once
// Small fixtures of the ratings tests: study cards with given ratings and dates, a fixed clock, and a
// group builder that records what the strategies ask.

#include "LWCardGroupingStrategy.h"
#include "LWRatingsClock.h"
#include "LWStudyCard.h"
#include "LWStudyStats.h"

#include <QTimeZone>

namespace lwtest {

// A zone with daylight-saving changes, so that day counts across them are covered.
inline QTimeZone berlin()
{
    return QTimeZone("Europe/Berlin");
}

inline QDateTime at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), berlin());
}

// Now is 15 June 2026, noon in Berlin.
inline LWRatingsClock juneClock()
{
    return LWRatingsClock::fixed(at(2026, 6, 15), berlin());
}

inline std::shared_ptr<LWStudyCard> studyCard(const QString& top, const QList<qint64>& ratings = {},
    std::optional<QDateTime> lastStudied = std::nullopt, const QList<qint64>& reverseRatings = {})
{
    static qint64 key = 1;
    auto card = LWStudyCard::studyCardWithTop(top, QStringLiteral("answer"), key++);
    auto stats = std::make_shared<LWStudyStats>(ratings);
    if (!lastStudied && !ratings.isEmpty())
        lastStudied = at(2026, 6, 15, 9);
    stats->setLastStudied(lastStudied);
    card->setStudyStats(stats);
    auto reverse = std::make_shared<LWStudyStats>(reverseRatings);
    if (!reverseRatings.isEmpty())
        reverse->setLastStudied(at(2026, 6, 15, 9));
    card->setReverseStudyStats(reverse);
    return card;
}

struct RecordingBuilder : LWGroupBuilder {
    bool counts = true;
    int countQuestions = 0;
    std::shared_ptr<LWTiledOutlineViewGroup> makeGroupWithTitle(
        const QString& title, const LWStudyCardList& cards) override
    {
        return LWTiledOutlineViewGroup::groupEntryWithRepresentedObject(title, cards);
    }
    bool isEmptyGroup(const LWTiledOutlineViewGroup& group) override
    {
        return group.representedEntryObjects().isEmpty();
    }
    bool includeCardCountsInTitles() override
    {
        ++countQuestions;
        return counts;
    }
};

inline QStringList titles(const LWTiledOutlineViewGroupList& groups)
{
    QStringList result;
    for (const auto& group : groups)
        result << group->representedGroupObject();
    return result;
}

} // namespace lwtest
