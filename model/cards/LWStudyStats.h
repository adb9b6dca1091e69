#pragma once
// LWStudyStats: what the learner did with one card in one study direction. It holds the ordered list of
// ratings given (oldest first, never trimmed), whether the latest rating was unsure, and when a rating
// was last added. Everything the program shows about progress (confidence levels, unstudied counts,
// Leitner boxes) is derived from these lists.
//
// Rating codes: 1 right ("easy"), 2 wrong ("hard"), 3 unsure. 0 is never stored; queries answer 0 for
// "no such rating". Lists may hold other codes (from old or foreign data); the queries pass over them.
//
// Stored forms: the deck document keeps lastStudied and the packed ratings (pastResultsBinaryData); the
// unsure flag is not stored and reads back as false. Two legacy forms are read: a rating list or
// three-state bit vector, and the statistics dictionary of the card JSON.
//
// A plain value held by std::shared_ptr; copy() gives an independent copy. There is no equality of its
// own: hasSameRatingsAs compares the ratings. Not locked: one thread at a time.
//
// Memory: a big deck holds two of these per card, so the ratings are kept packed, two bits a rating
// in the stored form (pastResultsBinaryData), within the object itself up to 64 ratings (one block
// of their own beyond); only a list holding some other code keeps each rating whole. Nothing is
// shared with the decoded deck file, which can go once its cards are read.
//
// Records: lastStudied and pastResultsBinaryData are stored (see LWCCardsDocumentSchema).
//
// Change stamps (LWChangeStamp.h): every change, and every copy, takes a fresh stamp.

#include "LWChangeStamp.h"
#include "PMMutableBitVector.h"
#include "RVObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <cstring>
#include <memory>
#include <optional>

class LWStudyStats : public rv::Object {
public:
    // Empty list, flag false, no date.
    LWStudyStats();
    // Takes the given ratings as they are; flag false, no date.
    explicit LWStudyStats(QList<qint64> legacyPastResults);
    // Converts each value, first to last: 0 wrong (2), 1 right (1), 2 unsure (3). The flag is set when the
    // converted list ends with an unsure rating.
    explicit LWStudyStats(const PMMutableBitVector& legacyBitRatings);
    ~LWStudyStats() override;

    // The record descriptor: lastStudied (date) and pastResultsBinaryData (data).
    static const rv::ClassInfo& rvClassInfo();

    // The legacy JSON form: "pastresults" (text of "0" wrong, "1" right, "2" unsure), "unsure" (Boolean,
    // replaces the flag derived from the text; false when missing), "laststudied" (date text or null).
    // A member of the wrong JSON kind counts as missing. Anything but an object gives nullptr.
    static std::shared_ptr<LWStudyStats> studyStatsForJSONDictionary(const QJsonValue& dictionary);
    static std::shared_ptr<LWStudyStats> studyStatsForJSONDictionary(const QJsonObject& dictionary);

    // Statistics as a stored record gives them, made in one step (one change stamp, where setting each
    // takes one): the packed ratings as setPastResultsBinaryData reads them, and the date.
    static std::shared_ptr<LWStudyStats> studyStatsWithStoredValues(
        QByteArrayView pastResultsBinaryData, std::optional<QDateTime> lastStudied);

    // Immutable and always empty: what readers see where a card's statistics are missing.
    static const std::shared_ptr<const LWStudyStats>& sharedEmptyStatistics();
    // The same object, as the empty statistics that cards hold until they are first rated (new cards,
    // and cards read with empty statistics, which a record holds as an all-absent record): one object
    // for all of them. Its holders never change it: a card rates new statistics in its place.
    static const std::shared_ptr<LWStudyStats>& sharedUnratedStatistics();

    // The ratings as a list (made on every call; the queries below read the held form directly).
    QList<qint64> pastResults() const;
    void setPastResults(const QList<qint64>& pastResults)
    {
        assignRatings(pastResults);
        noteChange();
    }
    bool isUnsureAboutMostRecentResult() const { return m_unsureAboutMostRecentResult; }
    void setUnsureAboutMostRecentResult(bool unsure)
    {
        m_unsureAboutMostRecentResult = unsure;
        noteChange();
    }
    const std::optional<QDateTime>& lastStudied() const { return m_lastStudied; }
    void setLastStudied(std::optional<QDateTime> date)
    {
        m_lastStudied = std::move(date);
        noteChange();
    }

    // The change stamp: new whenever anything here changes, and for every copy.
    quint64 changeStamp() const { return m_changeStamp; }

    // Packed form: two bits per rating, four ratings per byte, the first of each group in the lowest
    // bits. Codes other than 1-3 take no field; an empty list gives empty data. Reading replaces the
    // list (a zero field ends its byte) and leaves the flag and the date alone.
    QByteArray pastResultsBinaryData() const;
    void setPastResultsBinaryData(const QByteArray& data);

    // The rating at `index`, or 0 when the index is not below numberOfRatings().
    qint64 ratingAtIndex(quint64 index) const { return index < m_count ? ratingAt(qsizetype(index)) : 0; }
    qint64 numberOfRatings() const { return m_count; }
    qint64 numberOfRightRatings() const;
    qint64 numberOfWrongRatings() const;
    // The last rating, or 0 for an empty list.
    qint64 mostRecentResult() const;
    // The last rating that is right or wrong, or 0 when there is none.
    qint64 mostRecentRightOrWrongResult() const;

    // Weighted shares (percent) of right, resp. wrong, ratings over the latest eight right or wrong
    // ratings, newer ones weighing more; a trailing unsure rating lowers both, so either may be negative.
    double relativeConfidence() const;
    double relativeDifficulty() const;
    // -100 ... +100: no ratings 0; latest right-or-wrong rating wrong: minus the difficulty; right: the
    // confidence; only unsure ratings: 0.01.
    double combinedConfidenceAndDifficulty() const;

    // Appends a rating: right or wrong clear the flag, unsure sets it, other codes leave it.
    void addRating(qint64 rating);
    // Flag false, no date, no ratings.
    void clearStatistics();

    bool hasSameRatingsAs(const LWStudyStats& other) const;
    // A copy of these statistics that, from the first index where `other` has a rating this list lacks or
    // holds differently, continues with the rest of `other`'s ratings. Keeps this flag and date.
    std::shared_ptr<LWStudyStats> statsByImportingDifferentRatingsFrom(const LWStudyStats& other) const;

    std::shared_ptr<LWStudyStats> copy() const { return std::make_shared<LWStudyStats>(*this); }

    // The weighted share of `ratingType` in `ratings` (see relativeConfidence). Logs a warning when the
    // weights of the window do not add up to 100, which only unknown codes can cause.
    static double _weightedSumsIn(const QList<qint64>& ratings, qint64 ratingTypeToUse, qint64 numberOfRecentBitsToUse,
        double reduceFirstWeightBy);

    // Copies take a stamp of their own: a copy is a different object, and assigning is a change.
    LWStudyStats(const LWStudyStats& other);
    LWStudyStats& operator=(const LWStudyStats& other);

private:
    // Stored bytes into the held form: shared as they are when they are already packed the way
    // pastResultsBinaryData packs (every byte full but the last, which ends in empty fields), else
    // read field by field and packed anew.
    void assignStoredRatings(const QByteArray& data);
    void assignRatings(const QList<qint64>& ratings);
    // The rating at `index` < m_count.
    qint64 ratingAt(qsizetype index) const
    {
        const uchar* bytes = ratingBytes();
        if (m_wide) {
            qint64 rating;
            std::memcpy(&rating, bytes + index * qsizetype(sizeof(qint64)), sizeof rating);
            return rating;
        }
        return (bytes[index / 4] >> (2 * (index % 4))) & 0x3;
    }
    qint64 _countRatingsOfType(qint64 ratingType) const;
    double weightedSum(qint64 ratingTypeToUse) const;
    void noteChange() { m_changeStamp = lwNextChangeStamp(); }

    // The bytes that hold m_count ratings in the form m_wide says: in place when they fit, else in
    // a block of their own of exactly that size.
    static constexpr qsizetype kInlineRatingBytes = 16;
    static qsizetype ratingByteCount(quint32 count, bool wide)
    {
        return wide ? qsizetype(count) * qsizetype(sizeof(qint64)) : (qsizetype(count) + 3) / 4;
    }
    bool ratingsAreOnHeap() const { return ratingByteCount(m_count, m_wide) > kInlineRatingBytes; }
    const uchar* ratingBytes() const { return ratingsAreOnHeap() ? m_heapRatings : m_inlineRatings; }
    // Replaces the ratings by `count` ratings in the given form, copied from `bytes` (which may be
    // shorter than the form needs: the rest is zero).
    void replaceRatings(const uchar* bytes, qsizetype size, quint32 count, bool wide);

    // The ratings, oldest first: packed (two bits each, as pastResultsBinaryData stores them) while
    // every code is 1-3, else each as a qint64 in the machine's byte order (m_wide).
    union {
        uchar m_inlineRatings[kInlineRatingBytes];
        uchar* m_heapRatings;
    };
    quint32 m_count = 0;
    bool m_wide = false;
    bool m_unsureAboutMostRecentResult = false;
    std::optional<QDateTime> m_lastStudied;
    quint64 m_changeStamp = lwNextChangeStamp();
};
