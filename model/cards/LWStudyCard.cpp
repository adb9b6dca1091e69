/*
 * Keeps a card's two sides in one joined value and the statistics of its two directions behind
 * pointers, which unrated cards share. The first rating of a direction replaces the shared object
 * with one of the card's own, and later ratings change that one in place. Setting a side or
 * statistics, or rating, ends in noteChange. Derived answers such as confidence levels,
 * isUnstudied and versionstamp read through the virtual accessors, so the same code gives a proxy
 * its mirrored answers. buildStudyCardListFrom builds a study list from such cards, making reverse
 * proxies where needed.
 */
#include "LWStudyCard.h"

#include "LWCStringAdditions.h"
#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWReversedStudyCard.h"
#include "RVClassBuilder.h"

#include <QDateTime>
#include <algorithm>
#include <QSet>

// A big deck holds a million of these: the sequence number sits in LWCard's padding, the sides take
// 24 bytes, so a card and its shared_ptr control block take 104 bytes.
static_assert(sizeof(void*) != 8 || sizeof(LWStudyCard) <= 88, "LWStudyCard grew");

namespace {

constexpr qint64 kRatingRight = 1;

// The values buildStudyCardListFrom accepts as its direction. A number outside these selects
// neither direction there and gives an empty list.
enum StudyDirection : qint64 {
    kStudyDirectionForward = 0,
    kStudyDirectionReverse = 1,
    kStudyDirectionBoth = 2,
};

// Lets the public getters promise a non-null object, so callers such as isUnstudied dereference
// the result directly, while the member itself may stay null to mark missing statistics.
std::shared_ptr<const LWStudyStats> statsOrEmpty(const std::shared_ptr<LWStudyStats>& stats)
{
    if (stats)
        return stats;
    return LWStudyStats::sharedEmptyStatistics();
}

// The pointer is taken by reference because a newly made object must land in the card's own
// member; a by-value parameter would lose the first rating.
void rateStats(std::shared_ptr<LWStudyStats>& stats, qint64 rating)
{
    // Statistics dropped for sharing start afresh, as rating empty statistics would; the empty
    // statistics that unrated cards share are never changed.
    if (!stats || stats == LWStudyStats::sharedUnratedStatistics())
        stats = std::make_shared<LWStudyStats>();
    stats->addRating(rating);
    stats->setLastStudied(QDateTime::currentDateTimeUtc());
}

// A copy that its card may change; the shared unrated statistics are never changed, so they are
// shared further.
std::shared_ptr<LWStudyStats> copyOfStats(const std::shared_ptr<LWStudyStats>& stats)
{
    // The shared object is recognised by its address, not by its contents. Null stays null, so a
    // copied card still counts those statistics as missing.
    if (!stats || stats == LWStudyStats::sharedUnratedStatistics())
        return stats;
    return stats->copy();
}

// Read statistics without a rating, a date or the unsure flag (this writer stores empty statistics
// as an empty rating list, which reads as a new object) are the shared unrated statistics: most
// directions of a big deck were never rated.
std::shared_ptr<LWStudyStats> sharedWhenUnrated(std::shared_ptr<LWStudyStats> stats)
{
    if (stats && stats->numberOfRatings() == 0 && !stats->lastStudied() && !stats->isUnsureAboutMostRecentResult())
        return LWStudyStats::sharedUnratedStatistics();
    return stats;
}

} // namespace

LWStudyCard::LWStudyCard()
    : m_studyStats(LWStudyStats::sharedUnratedStatistics())
    , m_reverseStudyStats(LWStudyStats::sharedUnratedStatistics())
{
}

// Leaves the sides empty and both statistics null. LWReversedStudyCard builds on this, since it
// answers from its original card and needs no contents of its own.
LWStudyCard::LWStudyCard(NoContents) { }

LWStudyCard::LWStudyCard(ContentsKey, std::optional<QString> top, std::optional<QString> bottom,
    std::shared_ptr<LWStudyStats> studyStats, std::shared_ptr<LWStudyStats> reverseStudyStats)
    : m_sides(LWCardSides::joined(rv::Utf8Text::fromString(top), rv::Utf8Text::fromString(bottom)))
    , m_studyStats(std::move(studyStats))
    , m_reverseStudyStats(std::move(reverseStudyStats))
{
}

LWStudyCard::~LWStudyCard() = default;

const rv::ClassInfo& LWStudyCard::rvClassInfo()
{
    // The schema hands these accessors exact LWStudyCard objects only, so the members are read directly;
    // statistics come back null when missing, so that they are written as absent.
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWStudyCard>(QStringLiteral("LWStudyCard"))
              .property(
                  QStringLiteral("top"), [](const LWStudyCard& card) { return card.m_sides.top(); },
                  [](LWStudyCard& card, rv::Utf8Text text) {
                      // The UTF-8 text goes in directly, without the QString conversion of
                      // LWStudyCard::setTop, so the change has to be noted here as well.
                      card.m_sides.setTop(std::move(text));
                      card.noteChange();
                  })
              .property(
                  QStringLiteral("bottom"), [](const LWStudyCard& card) { return card.m_sides.bottom(); },
                  [](LWStudyCard& card, rv::Utf8Text text) {
                      card.m_sides.setBottom(std::move(text));
                      card.noteChange();
                  })
              .property(
                  QStringLiteral("studyStats"), [](const LWStudyCard& card) { return card.m_studyStats; },
                  [](LWStudyCard& card, std::shared_ptr<LWStudyStats> stats) {
                      // The member setter notes the change, so this accessor does not call
                      // noteChange itself.
                      card.setStudyStats(sharedWhenUnrated(std::move(stats)));
                  })
              .property(
                  QStringLiteral("reverseStudyStats"), [](const LWStudyCard& card) { return card.m_reverseStudyStats; },
                  [](LWStudyCard& card, std::shared_ptr<LWStudyStats> stats) {
                      card.setReverseStudyStats(sharedWhenUnrated(std::move(stats)));
                  })
              .build();
    return info;
}

std::shared_ptr<LWStudyCard> LWStudyCard::studyCardWithTop(
    std::optional<QString> top, std::optional<QString> bottom, qint64 primaryKey)
{
    // The default constructor gives both directions the shared unrated statistics, so a new card
    // allocates none until it is rated.
    auto card = std::make_shared<LWStudyCard>();
    card->m_sides = LWCardSides::joined(rv::Utf8Text::fromString(top), rv::Utf8Text::fromString(bottom));
    card->noteChange();
    card->setPrimaryKey(primaryKey);
    return card;
}

std::shared_ptr<LWStudyCard> LWStudyCard::studyCardWithContents(std::optional<QString> top,
    std::optional<QString> bottom, std::shared_ptr<LWStudyStats> studyStats,
    std::shared_ptr<LWStudyStats> reverseStudyStats)
{
    // The statistics are stored as passed, null included: the card and the caller then hold the
    // same objects, and a rating changes them for both unless they are the shared unrated ones.
    return std::make_shared<LWStudyCard>(
        ContentsKey(), std::move(top), std::move(bottom), std::move(studyStats), std::move(reverseStudyStats));
}

void LWStudyCard::setTop(std::optional<QString> top)
{
    // Both sides live in one joined value, so replacing one means joining again with the other,
    // which is read from the old value before the assignment replaces it.
    m_sides = LWCardSides::joined(rv::Utf8Text::fromString(top), m_sides.bottom());
    noteChange();
}

void LWStudyCard::setBottom(std::optional<QString> bottom)
{
    m_sides = LWCardSides::joined(m_sides.top(), rv::Utf8Text::fromString(bottom));
    noteChange();
}

std::shared_ptr<const LWStudyStats> LWStudyCard::studyStats() const
{
    return statsOrEmpty(m_studyStats);
}

std::shared_ptr<const LWStudyStats> LWStudyCard::reverseStudyStats() const
{
    return statsOrEmpty(m_reverseStudyStats);
}

void LWStudyCard::setStudyStats(std::shared_ptr<LWStudyStats> stats)
{
    m_studyStats = std::move(stats);
    noteChange();
}

void LWStudyCard::setReverseStudyStats(std::shared_ptr<LWStudyStats> stats)
{
    m_reverseStudyStats = std::move(stats);
    noteChange();
}

void LWStudyCard::rate(qint64 rating)
{
    // May swap the member for a new object, so a pointer obtained earlier from studyStats() can
    // still show the unrated state after this call.
    rateStats(m_studyStats, rating);
    noteChange();
}

void LWStudyCard::rateReverse(qint64 rating)
{
    rateStats(m_reverseStudyStats, rating);
    noteChange();
}

// The latest stamp among the card and its two statistics. A rating added directly to a statistics
// object, without going through the card, therefore still raises the card's stamp when that
// object's stamp is the highest.
quint64 LWStudyCard::changeStamp() const
{
    quint64 stamp = LWCard::changeStamp();
    if (m_studyStats)
        stamp = std::max(stamp, m_studyStats->changeStamp());
    if (m_reverseStudyStats)
        stamp = std::max(stamp, m_reverseStudyStats->changeStamp());
    return stamp;
}

// Only a cache hint with no effect on results: changeStamp reads both statistics objects, so a
// walk over many cards can request them ahead of time.
void LWStudyCard::prefetchChangeStamp() const
{
    if (m_studyStats)
        __builtin_prefetch(m_studyStats.get());
    if (m_reverseStudyStats)
        __builtin_prefetch(m_reverseStudyStats.get());
}

QStringList LWStudyCard::topAndBottom() const
{
    return { top().value_or(QString()), bottom().value_or(QString()) };
}

std::optional<QString> LWStudyCard::versionstamp() const
{
    // A missing side counts as empty text. The sides are read through the virtual accessors, so a
    // proxy hashes its card's bottom before its top.
    return lwMD5HexDigest(top().value_or(QString()) + bottom().value_or(QString()));
}

// Maps a combined value linearly so that -100 becomes 0, 50 becomes 75 and 100 stays 100. Exactly
// 0 becomes -1, a marker below that scale which averageConfidenceLevel tests for.
double LWStudyCard::_adjustCombinedConfidenceAndDifficulty(double value)
{
    if (value == 0)
        return -1;
    return value / 100.0 * 50.0 + 50.0;
}

double LWStudyCard::topBottomConfidenceLevel() const
{
    return _adjustCombinedConfidenceAndDifficulty(studyStats()->combinedConfidenceAndDifficulty());
}

double LWStudyCard::bottomTopConfidenceLevel() const
{
    return _adjustCombinedConfidenceAndDifficulty(reverseStudyStats()->combinedConfidenceAndDifficulty());
}

double LWStudyCard::averageConfidenceLevel() const
{
    const double forward = topBottomConfidenceLevel();
    const double reverse = bottomTopConfidenceLevel();
    // A direction marked -1 is left out instead of pulling the mean down: 80 and -1 give 80, while
    // 80 and 60 give 70. When both are -1, the result is -1.
    if (forward < 0)
        return reverse;
    if (reverse < 0)
        return forward;
    return (forward + reverse) * 0.5;
}

bool LWStudyCard::isUnstudied() const
{
    // The forward direction must have been answered right most recently; a card never rated
    // forward fails this unless its empty statistics report that result.
    if (studyStats()->mostRecentResult() != kRatingRight)
        return true;
    const std::shared_ptr<const LWStudyStats> reverse = reverseStudyStats();
    // The reverse direction counts against the card only once it has been rated: no reverse
    // ratings pass, a latest right answer passes, and any other latest result makes the card
    // unstudied.
    return !(reverse->numberOfRatings() == 0 || reverse->mostRecentResult() == kRatingRight);
}

std::optional<QString> LWStudyCard::plainTextTopOrBottom() const
{
    const LWHtmlToPlainTextValueTransformer& transformer
        = LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread();
    std::optional<QString> text = transformer.transformedValue(top());
    // The test is on the converted text, so a top whose markup holds no text also falls through to
    // the bottom. The bottom's result is returned as it is, even when empty or absent.
    if (text && !text->isEmpty())
        return text;
    return transformer.transformedValue(bottom());
}

int LWStudyCard::compareSquenceNumbers(const LWStudyCard& other) const
{
    const qint64 mine = sequenceNumber();
    const qint64 theirs = other.sequenceNumber();
    if (mine < theirs)
        return -1;
    if (mine > theirs)
        return 1;
    // Equal numbers are normal for a card and its proxy. The forward card sorts first, and 0 is
    // left for two entries of the same direction.
    if (!isReversed() && other.isReversed())
        return -1;
    if (isReversed() && !other.isReversed())
        return 1;
    return 0;
}

std::shared_ptr<LWStudyCard> LWStudyCard::copy() const
{
    // The static cast relies on each makeCopy override returning an LWStudyCard or a class derived
    // from it. Called on a proxy, this yields another proxy.
    return std::static_pointer_cast<LWStudyCard>(makeCopy());
}

std::shared_ptr<LWCard> LWStudyCard::makeCopy() const
{
    auto card = std::make_shared<LWStudyCard>();
    card->setLegacyIdentifier(legacyIdentifier());
    card->setPrimaryKey(primaryKey());
    card->m_sides = m_sides;
    card->setSequenceNumber(sequenceNumber());
    // Rated statistics are duplicated, so rating the copy leaves this card's history alone.
    card->m_studyStats = copyOfStats(m_studyStats);
    card->m_reverseStudyStats = copyOfStats(m_reverseStudyStats);
    return card;
}

LWStudyCardList LWStudyCard::buildStudyCardListFrom(const LWStudyCardList& cards, qint64 basedOnStudyDirection)
{
    const bool forward
        = basedOnStudyDirection == kStudyDirectionForward || basedOnStudyDirection == kStudyDirectionBoth;
    const bool reverse
        = basedOnStudyDirection == kStudyDirectionReverse || basedOnStudyDirection == kStudyDirectionBoth;
    LWStudyCardList result;
    result.reserve(cards.size() * (forward && reverse ? 2 : 1));
    QSet<qint64> seenKeys;
    seenKeys.reserve(cards.size() * (forward && reverse ? 2 : 1));
    // Whether the key is new, in one look-up: a session's list is made from a whole deck at once.
    const auto firstSeen = [&seenKeys](qint64 key) {
        // Inserting a key that is already present leaves the set's size unchanged, so growth means
        // the key was new.
        const qsizetype before = seenKeys.size();
        seenKeys.insert(key);
        return seenKeys.size() != before;
    };

    for (const std::shared_ptr<LWStudyCard>& element : cards) {
        if (!element)
            continue;
        // Most entries are cards themselves; only a proxy (isReversed) needs the cast.
        const auto* proxy = element->isReversed() ? dynamic_cast<const LWReversedStudyCard*>(element.get()) : nullptr;
        // A proxy in the input is traced back to its card, so either form can supply both
        // directions. The reference binds to an existing pointer and adds no reference count.
        const std::shared_ptr<LWStudyCard>& forwardCard = proxy ? proxy->originalCard() : element;
        // With both directions chosen, a card with key 5 adds entries 5 and -5, in that order. If
        // its proxy follows in the input, it yields the same two keys and adds nothing. The
        // direction is tested first, so keys of an unwanted direction are never recorded.
        if (forward && firstSeen(forwardCard->primaryKey()))
            result.append(forwardCard);
        if (reverse) {
            // A proxy carries its card's key negated, so that is the key of the reverse entry.
            const qint64 key = proxy ? element->primaryKey() : qint64(0 - quint64(forwardCard->primaryKey()));
            // A proxy from the input is reused as the reverse entry; a new one is made only for a
            // plain card whose reverse key is not yet listed.
            if (firstSeen(key))
                result.append(proxy ? element : std::make_shared<LWReversedStudyCard>(forwardCard));
        }
    }
    return result;
}
