#include "LWStudyStats.h"

#include "LWLegacyJSON.h"

#include "LWJSONDate.h"
#include "PMArrayAdditions.h"
#include "PMLogger.h"
#include "RVClassBuilder.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kRatingRight = 1;
constexpr qint64 kRatingWrong = 2;
constexpr qint64 kRatingUnsure = 3;

// Every use weighs the latest eight right or wrong ratings, the oldest of them at half the average.
constexpr qint64 kNumberOfRecentRatings = 8;
constexpr double kReduceFirstWeightBy = 2.0;
// A trailing unsure rating takes this share of its weight off both confidence and difficulty.
constexpr double kUnsurePenalty = 0.2;

bool isRightOrWrong(qint64 rating)
{
    return rating == kRatingRight || rating == kRatingWrong;
}

qint64 lastRightOrWrong(const QList<qint64>& ratings)
{
    for (auto it = ratings.crbegin(); it != ratings.crend(); ++it) {
        if (isRightOrWrong(*it))
            return *it;
    }
    return 0;
}

} // namespace

LWStudyStats::LWStudyStats() = default;

LWStudyStats::LWStudyStats(QList<qint64> legacyPastResults)
    : m_pastResults(std::move(legacyPastResults))
{
}

LWStudyStats::LWStudyStats(const PMMutableBitVector& legacyBitRatings)
{
    const quint64 count = legacyBitRatings.count();
    m_pastResults.reserve(qsizetype(count));
    for (quint64 index = 0; index < count; ++index) {
        switch (legacyBitRatings.bitAtIndex(index)) {
        case 0:
            m_pastResults.append(kRatingWrong);
            break;
        case 1:
            m_pastResults.append(kRatingRight);
            break;
        default:
            // The vector reads foreign characters as 2 (not set), so they become unsure ratings.
            m_pastResults.append(kRatingUnsure);
            break;
        }
    }
    m_unsureAboutMostRecentResult = !m_pastResults.isEmpty() && m_pastResults.last() == kRatingUnsure;
}

LWStudyStats::~LWStudyStats() = default;

LWStudyStats::LWStudyStats(const LWStudyStats& other)
    : m_pastResults(other.m_pastResults)
    , m_unsureAboutMostRecentResult(other.m_unsureAboutMostRecentResult)
    , m_lastStudied(other.m_lastStudied)
{
}

LWStudyStats& LWStudyStats::operator=(const LWStudyStats& other)
{
    m_pastResults = other.m_pastResults;
    m_unsureAboutMostRecentResult = other.m_unsureAboutMostRecentResult;
    m_lastStudied = other.m_lastStudied;
    noteChange();
    return *this;
}

const rv::ClassInfo& LWStudyStats::rvClassInfo()
{
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWStudyStats>(QStringLiteral("LWStudyStats"))
              .property(QStringLiteral("lastStudied"), &LWStudyStats::lastStudied, &LWStudyStats::setLastStudied)
              .property(QStringLiteral("pastResultsBinaryData"), &LWStudyStats::pastResultsBinaryData,
                  &LWStudyStats::setPastResultsBinaryData)
              .build();
    return info;
}

std::shared_ptr<LWStudyStats> LWStudyStats::studyStatsForJSONDictionary(const QJsonValue& dictionary)
{
    if (!dictionary.isObject())
        return nullptr;
    return studyStatsForJSONDictionary(dictionary.toObject());
}

std::shared_ptr<LWStudyStats> LWStudyStats::studyStatsForJSONDictionary(const QJsonObject& dictionary)
{
    // Old libraries and shared decks are outside data: a member of another kind than expected is ignored
    // like a missing one instead of being misread.
    const QJsonValue pastResults = dictionary.value(QLatin1String("pastresults"));
    // The most recent ratings come last; only so many are kept.
    const QString ratings = pastResults.isString() ? pastResults.toString() : QString();
    const PMMutableBitVector bits = PMMutableBitVector::mutableBitVectorFromString(
        ratings.size() > kLWLegacyMaximumRatingsPerCard ? ratings.right(kLWLegacyMaximumRatingsPerCard) : ratings);
    auto stats = std::make_shared<LWStudyStats>(bits);

    const QJsonValue unsure = dictionary.value(QLatin1String("unsure"));
    stats->setUnsureAboutMostRecentResult(unsure.isBool() && unsure.toBool());

    // "firststudied" exists in old data but nothing uses it.
    const QJsonValue lastStudied = dictionary.value(QLatin1String("laststudied"));
    if (lastStudied.isString())
        stats->setLastStudied(lwDateFromJSONRepresentation(lastStudied.toString()));
    return stats;
}

const std::shared_ptr<const LWStudyStats>& LWStudyStats::sharedEmptyStatistics()
{
    static const std::shared_ptr<const LWStudyStats> empty = std::make_shared<const LWStudyStats>();
    return empty;
}

QByteArray LWStudyStats::pastResultsBinaryData() const
{
    QByteArray data;
    data.reserve((m_pastResults.size() + 3) / 4);
    quint8 byte = 0;
    int fields = 0;
    for (const qint64 rating : m_pastResults) {
        if (rating < kRatingRight || rating > kRatingUnsure)
            continue;
        byte |= quint8(rating << (2 * fields));
        if (++fields == 4) {
            data.append(char(byte));
            byte = 0;
            fields = 0;
        }
    }
    if (byte != 0)
        data.append(char(byte));
    return data;
}

void LWStudyStats::setPastResultsBinaryData(const QByteArray& data)
{
    m_pastResults = unpackedPastResults(data);
    noteChange();
}

QList<qint64> LWStudyStats::unpackedPastResults(QByteArrayView data)
{
    QList<qint64> ratings;
    ratings.reserve(data.size() * 4);
    for (const char character : data) {
        const quint8 byte = quint8(character);
        for (int field = 0; field < 4; ++field) {
            const qint64 rating = (byte >> (2 * field)) & 0x3;
            if (rating == 0)
                break;
            ratings.append(rating);
        }
    }
    return ratings;
}

std::shared_ptr<LWStudyStats> LWStudyStats::studyStatsWithStoredValues(
    QByteArrayView pastResultsBinaryData, std::optional<QDateTime> lastStudied)
{
    auto stats = std::make_shared<LWStudyStats>(unpackedPastResults(pastResultsBinaryData));
    stats->m_lastStudied = std::move(lastStudied);
    return stats;
}

qint64 LWStudyStats::ratingAtIndex(quint64 index) const
{
    if (index >= quint64(m_pastResults.size()))
        return 0;
    return m_pastResults.at(qsizetype(index));
}

qint64 LWStudyStats::_countRatingsOfType(qint64 ratingType) const
{
    return m_pastResults.count(ratingType);
}

qint64 LWStudyStats::numberOfRightRatings() const
{
    return _countRatingsOfType(kRatingRight);
}

qint64 LWStudyStats::numberOfWrongRatings() const
{
    return _countRatingsOfType(kRatingWrong);
}

qint64 LWStudyStats::mostRecentResult() const
{
    return m_pastResults.isEmpty() ? 0 : m_pastResults.last();
}

qint64 LWStudyStats::mostRecentRightOrWrongResult() const
{
    return lastRightOrWrong(m_pastResults);
}

double LWStudyStats::_weightedSumsIn(
    const QList<qint64>& ratings, qint64 ratingTypeToUse, qint64 numberOfRecentBitsToUse, double reduceFirstWeightBy)
{
    if (ratings.isEmpty() || numberOfRecentBitsToUse <= 0)
        return 0;
    const bool endsUnsure = ratings.last() == kRatingUnsure;
    const qint64 counted = std::count_if(ratings.cbegin(), ratings.cend(), isRightOrWrong) + (endsUnsure ? 1 : 0);
    const qint64 m = std::min(counted, numberOfRecentBitsToUse);
    if (m == 0)
        return 0;
    if (m == 1)
        return lastRightOrWrong(ratings) == ratingTypeToUse ? 100 : 0;

    // The window, newest first: unsure ratings count only when they are the very last one.
    QList<qint64> window;
    window.reserve(numberOfRecentBitsToUse);
    for (qsizetype index = ratings.size() - 1; index >= 0 && window.size() < numberOfRecentBitsToUse; --index) {
        const qint64 rating = ratings.at(index);
        if (rating != kRatingUnsure || index == ratings.size() - 1)
            window.append(rating);
    }

    const double average = 100.0 / double(m);
    const double firstWeight = average / reduceFirstWeightBy;
    const double step = 2.0 * (average - firstWeight) / double(m - 1);
    double result = 0;
    double sumOfWeights = 0;
    const qsizetype size = window.size();
    for (qsizetype k = 0; k < size; ++k) {
        const qint64 rating = window.at(size - 1 - k); // k counts from the oldest
        const double weight = firstWeight + double(k) * step;
        sumOfWeights += weight;
        if (rating == ratingTypeToUse)
            result += weight;
        if (k == size - 1 && endsUnsure)
            result -= kUnsurePenalty * weight;
    }
    if (std::lround(sumOfWeights) != 100)
        PMLOG_WARN(QString::asprintf("Weighted calculation error. Sum not 100%%: %f", sumOfWeights));
    return result;
}

double LWStudyStats::relativeConfidence() const
{
    return _weightedSumsIn(m_pastResults, kRatingRight, kNumberOfRecentRatings, kReduceFirstWeightBy);
}

double LWStudyStats::relativeDifficulty() const
{
    return _weightedSumsIn(m_pastResults, kRatingWrong, kNumberOfRecentRatings, kReduceFirstWeightBy);
}

double LWStudyStats::combinedConfidenceAndDifficulty() const
{
    if (mostRecentResult() == 0)
        return 0;
    switch (mostRecentRightOrWrongResult()) {
    case kRatingWrong:
        return -relativeDifficulty();
    case kRatingRight:
        return relativeConfidence();
    default:
        // Only unsure ratings: just above "not studied" (0), so the card shows as studied but undecided.
        return 0.01;
    }
}

void LWStudyStats::addRating(qint64 rating)
{
    m_pastResults.append(rating);
    if (isRightOrWrong(rating))
        m_unsureAboutMostRecentResult = false;
    else if (rating == kRatingUnsure)
        m_unsureAboutMostRecentResult = true;
    noteChange();
}

void LWStudyStats::clearStatistics()
{
    m_unsureAboutMostRecentResult = false;
    m_lastStudied.reset();
    m_pastResults = QList<qint64>();
    noteChange();
}

std::shared_ptr<LWStudyStats> LWStudyStats::statsByImportingDifferentRatingsFrom(const LWStudyStats& other) const
{
    auto merged = copy();
    const QList<qint64>& theirs = other.m_pastResults;
    for (qsizetype index = 0; index < theirs.size(); ++index) {
        const std::optional<qint64> mine = pmBoundsSafeObjectAtIndex(m_pastResults, index);
        if (!mine || *mine != theirs.at(index)) {
            merged->m_pastResults.append(theirs.mid(index));
            merged->noteChange();
            break;
        }
    }
    return merged;
}
