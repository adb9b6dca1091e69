#include "LWStudyStats.h"

#include "LWLegacyJSON.h"

#include "LWJSONDate.h"
#include "PMArrayAdditions.h"
#include "PMLogger.h"
#include "RVClassBuilder.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <cstring>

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

bool isPackable(qint64 rating)
{
    return rating >= kRatingRight && rating <= kRatingUnsure;
}

// The latest right or wrong rating of `count` ratings read by `at` (oldest first), or 0.
template <class At> qint64 lastRightOrWrong(qsizetype count, const At& at)
{
    for (qsizetype index = count - 1; index >= 0; --index) {
        const qint64 rating = at(index);
        if (isRightOrWrong(rating))
            return rating;
    }
    return 0;
}

// LWStudyStats::_weightedSumsIn over `count` ratings read by `at`, whatever form holds them.
template <class At>
double weightedSumsIn(qsizetype count, const At& at, qint64 ratingTypeToUse, qint64 numberOfRecentBitsToUse,
    double reduceFirstWeightBy)
{
    if (count == 0 || numberOfRecentBitsToUse <= 0)
        return 0;
    const bool endsUnsure = at(count - 1) == kRatingUnsure;
    // Only whether there are enough right or wrong ratings for a full window matters: count from the
    // newest, up to the window.
    qint64 counted = endsUnsure ? 1 : 0;
    for (qsizetype index = count - 1; index >= 0 && counted < numberOfRecentBitsToUse; --index)
        counted += isRightOrWrong(at(index)) ? 1 : 0;
    const qint64 m = std::min(counted, numberOfRecentBitsToUse);
    if (m == 0)
        return 0;
    if (m == 1)
        return lastRightOrWrong(count, at) == ratingTypeToUse ? 100 : 0;

    // The window, newest first: unsure ratings count only when they are the very last one.
    qint64 window[64];
    QList<qint64> longWindow;
    qint64* windowRatings = window;
    if (numberOfRecentBitsToUse > qint64(std::size(window))) {
        longWindow.resize(std::min<qsizetype>(count, numberOfRecentBitsToUse));
        windowRatings = longWindow.data();
    }
    qsizetype size = 0;
    for (qsizetype index = count - 1; index >= 0 && size < numberOfRecentBitsToUse; --index) {
        const qint64 rating = at(index);
        if (rating != kRatingUnsure || index == count - 1)
            windowRatings[size++] = rating;
    }

    const double average = 100.0 / double(m);
    const double firstWeight = average / reduceFirstWeightBy;
    const double step = 2.0 * (average - firstWeight) / double(m - 1);
    double result = 0;
    double sumOfWeights = 0;
    for (qsizetype k = 0; k < size; ++k) {
        const qint64 rating = windowRatings[size - 1 - k]; // k counts from the oldest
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

} // namespace

LWStudyStats::LWStudyStats() = default;

LWStudyStats::LWStudyStats(QList<qint64> legacyPastResults)
{
    assignRatings(legacyPastResults);
}

LWStudyStats::LWStudyStats(const PMMutableBitVector& legacyBitRatings)
{
    const quint64 count = legacyBitRatings.count();
    QList<qint64> ratings;
    ratings.reserve(qsizetype(count));
    for (quint64 index = 0; index < count; ++index) {
        switch (legacyBitRatings.bitAtIndex(index)) {
        case 0:
            ratings.append(kRatingWrong);
            break;
        case 1:
            ratings.append(kRatingRight);
            break;
        default:
            // The vector reads foreign characters as 2 (not set), so they become unsure ratings.
            ratings.append(kRatingUnsure);
            break;
        }
    }
    assignRatings(ratings);
    m_unsureAboutMostRecentResult = !ratings.isEmpty() && ratings.last() == kRatingUnsure;
}

LWStudyStats::~LWStudyStats()
{
    if (ratingsAreOnHeap())
        delete[] m_heapRatings;
}

LWStudyStats::LWStudyStats(const LWStudyStats& other)
    : m_unsureAboutMostRecentResult(other.m_unsureAboutMostRecentResult)
    , m_lastStudied(other.m_lastStudied)
{
    replaceRatings(other.ratingBytes(), ratingByteCount(other.m_count, other.m_wide), other.m_count, other.m_wide);
}

LWStudyStats& LWStudyStats::operator=(const LWStudyStats& other)
{
    if (this != &other)
        replaceRatings(other.ratingBytes(), ratingByteCount(other.m_count, other.m_wide), other.m_count, other.m_wide);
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
              // Most cards of a big deck were never rated in one direction or both.
              .allAbsentAs([] { return sharedUnratedStatistics(); })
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
    static const std::shared_ptr<const LWStudyStats> empty = sharedUnratedStatistics();
    return empty;
}

const std::shared_ptr<LWStudyStats>& LWStudyStats::sharedUnratedStatistics()
{
    // Lives as long as the process and is owned by no one: a pointer without a control block, so
    // that the cards of a deck, read on several threads at once, copy it without touching a shared
    // counter.
    static LWStudyStats* const object = new LWStudyStats();
    static const std::shared_ptr<LWStudyStats> empty(std::shared_ptr<LWStudyStats>(), object);
    return empty;
}

QList<qint64> LWStudyStats::pastResults() const
{
    QList<qint64> ratings;
    ratings.reserve(m_count);
    for (qsizetype index = 0; index < qsizetype(m_count); ++index)
        ratings.append(ratingAt(index));
    return ratings;
}

void LWStudyStats::replaceRatings(const uchar* bytes, qsizetype size, quint32 count, bool wide)
{
    const qsizetype needed = ratingByteCount(count, wide);
    // Into a new place first: `bytes` may be the held ratings themselves.
    uchar* heap = needed > kInlineRatingBytes ? new uchar[size_t(needed)] : nullptr;
    uchar local[kInlineRatingBytes];
    uchar* target = heap ? heap : local;
    const qsizetype copied = std::min(size, needed);
    if (copied > 0)
        std::memcpy(target, bytes, size_t(copied));
    if (needed > copied)
        std::memset(target + copied, 0, size_t(needed - copied));
    if (ratingsAreOnHeap())
        delete[] m_heapRatings;
    m_count = count;
    m_wide = wide;
    if (heap)
        m_heapRatings = heap;
    else
        std::memcpy(m_inlineRatings, local, sizeof local);
}

void LWStudyStats::assignRatings(const QList<qint64>& ratings)
{
    const quint32 count = quint32(ratings.size());
    if (!std::all_of(ratings.cbegin(), ratings.cend(), isPackable)) {
        replaceRatings(reinterpret_cast<const uchar*>(ratings.constData()), ratingByteCount(count, true), count, true);
        return;
    }
    replaceRatings(nullptr, 0, count, false);
    uchar* bytes = const_cast<uchar*>(ratingBytes());
    for (qsizetype index = 0; index < ratings.size(); ++index)
        bytes[index / 4] = uchar(bytes[index / 4] | (ratings.at(index) << (2 * (index % 4))));
}

void LWStudyStats::assignStoredRatings(const QByteArray& data)
{
    m_wide = false;
    // Packed as written: every byte but the last holds four ratings, the last one to four followed
    // by empty fields.
    const qsizetype size = data.size();
    const uchar* bytes = reinterpret_cast<const uchar*>(data.constData());
    bool asWritten = true;
    qsizetype count = 0;
    for (qsizetype index = 0; index < size && asWritten; ++index) {
        const uchar byte = bytes[index];
        int fields = 0;
        while (fields < 4 && ((byte >> (2 * fields)) & 0x3) != 0)
            ++fields;
        // Past the first empty field a byte must be empty, and only the last byte may be partly so.
        asWritten = fields > 0 && (byte >> (2 * fields)) == 0 && (fields == 4 || index == size - 1);
        count += fields;
    }
    if (asWritten) {
        replaceRatings(bytes, size, quint32(count), false);
        return;
    }
    // Each byte's fields up to its first empty one.
    QList<qint64> ratings;
    ratings.reserve(size * 4);
    for (qsizetype index = 0; index < size; ++index) {
        for (int field = 0; field < 4; ++field) {
            const qint64 rating = (bytes[index] >> (2 * field)) & 0x3;
            if (rating == 0)
                break;
            ratings.append(rating);
        }
    }
    assignRatings(ratings);
}

QByteArray LWStudyStats::pastResultsBinaryData() const
{
    if (!m_wide)
        return QByteArray(reinterpret_cast<const char*>(ratingBytes()), ratingByteCount(m_count, false));
    QByteArray data;
    data.reserve((m_count + 3) / 4);
    quint8 byte = 0;
    int fields = 0;
    for (qsizetype index = 0; index < qsizetype(m_count); ++index) {
        const qint64 rating = ratingAt(index);
        if (!isPackable(rating))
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
    assignStoredRatings(data);
    noteChange();
}

std::shared_ptr<LWStudyStats> LWStudyStats::studyStatsWithStoredValues(
    QByteArrayView pastResultsBinaryData, std::optional<QDateTime> lastStudied)
{
    auto stats = std::make_shared<LWStudyStats>();
    stats->assignStoredRatings(pastResultsBinaryData.toByteArray());
    stats->m_lastStudied = std::move(lastStudied);
    return stats;
}

bool LWStudyStats::hasSameRatingsAs(const LWStudyStats& other) const
{
    // Both forms are canonical: a list is packed exactly when all its codes are 1-3, and then always
    // to the same bytes.
    return m_count == other.m_count && m_wide == other.m_wide
        && std::memcmp(ratingBytes(), other.ratingBytes(), size_t(ratingByteCount(m_count, m_wide))) == 0;
}

qint64 LWStudyStats::_countRatingsOfType(qint64 ratingType) const
{
    qint64 found = 0;
    for (qsizetype index = 0; index < qsizetype(m_count); ++index)
        found += ratingAt(index) == ratingType ? 1 : 0;
    return found;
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
    return m_count == 0 ? 0 : ratingAt(qsizetype(m_count) - 1);
}

qint64 LWStudyStats::mostRecentRightOrWrongResult() const
{
    return lastRightOrWrong(qsizetype(m_count), [this](qsizetype index) { return ratingAt(index); });
}

double LWStudyStats::_weightedSumsIn(
    const QList<qint64>& ratings, qint64 ratingTypeToUse, qint64 numberOfRecentBitsToUse, double reduceFirstWeightBy)
{
    return weightedSumsIn(
        ratings.size(), [&ratings](qsizetype index) { return ratings.at(index); }, ratingTypeToUse,
        numberOfRecentBitsToUse, reduceFirstWeightBy);
}

double LWStudyStats::weightedSum(qint64 ratingTypeToUse) const
{
    return weightedSumsIn(
        qsizetype(m_count), [this](qsizetype index) { return ratingAt(index); }, ratingTypeToUse,
        kNumberOfRecentRatings, kReduceFirstWeightBy);
}

double LWStudyStats::relativeConfidence() const
{
    return weightedSum(kRatingRight);
}

double LWStudyStats::relativeDifficulty() const
{
    return weightedSum(kRatingWrong);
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
    // Ratings come one at a time, as the learner gives them: the held bytes grow by what one needs.
    if (m_wide || !isPackable(rating)) {
        QList<qint64> ratings = pastResults();
        // From the first code that does not pack on, every rating is held whole.
        ratings.append(rating);
        replaceRatings(reinterpret_cast<const uchar*>(ratings.constData()),
            ratingByteCount(quint32(ratings.size()), true), quint32(ratings.size()), true);
    } else {
        const quint32 index = m_count;
        replaceRatings(ratingBytes(), ratingByteCount(m_count, false), m_count + 1, false);
        uchar* bytes = const_cast<uchar*>(ratingBytes());
        bytes[index / 4] = uchar(bytes[index / 4] | (rating << (2 * (index % 4))));
    }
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
    replaceRatings(nullptr, 0, 0, false);
    noteChange();
}

std::shared_ptr<LWStudyStats> LWStudyStats::statsByImportingDifferentRatingsFrom(const LWStudyStats& other) const
{
    auto merged = copy();
    const QList<qint64> theirs = other.pastResults();
    const QList<qint64> ours = pastResults();
    for (qsizetype index = 0; index < theirs.size(); ++index) {
        const std::optional<qint64> mine = pmBoundsSafeObjectAtIndex(ours, index);
        if (!mine || *mine != theirs.at(index)) {
            merged->assignRatings(ours + theirs.mid(index));
            merged->noteChange();
            break;
        }
    }
    return merged;
}
