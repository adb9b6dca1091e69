/*
 * Answers queries about text, statistics and order from the one study card it holds, exchanging
 * the two sides and the two directions at each call, so a change of that card shows here at once.
 * Setters and rateReverse end in refuse, which only logs; rate alone passes a change on. Queries
 * that are not overridden, such as isUnstudied and the confidence levels, come out mirrored
 * because LWStudyCard computes them through the virtual accessors overridden here.
 */
#include "LWReversedStudyCard.h"

#include "PMLogger.h"

LWReversedStudyCard::LWReversedStudyCard(std::shared_ptr<LWStudyCard> studyCard)
    : LWStudyCard(NoContents {})
    , m_originalCard(std::move(studyCard))
{
    // The other methods dereference m_originalCard without a check, so it must be non-null from
    // here on, and before its key is read below.
    if (!m_originalCard) {
        PMLOG_ERROR(QStringLiteral("A reversed study card needs a study card; using an empty one"));
        m_originalCard = std::make_shared<LWStudyCard>();
    }
    // Negated through unsigned arithmetic, so that even the smallest key cannot overflow.
    setPrimaryKey(qint64(0 - quint64(m_originalCard->primaryKey())));
}

LWReversedStudyCard::~LWReversedStudyCard() = default;

void LWReversedStudyCard::refuse(const char* operation) const
{
    PMLOG_WARN(QStringLiteral("A reversed study card is read-only; ignoring %1 on %2")
                   .arg(QLatin1String(operation), description()));
}

std::optional<QString> LWReversedStudyCard::top() const
{
    return m_originalCard->bottom();
}

void LWReversedStudyCard::setTop(std::optional<QString>)
{
    refuse("setTop");
}

std::optional<QString> LWReversedStudyCard::bottom() const
{
    return m_originalCard->top();
}

void LWReversedStudyCard::setBottom(std::optional<QString>)
{
    refuse("setBottom");
}

rv::Utf8Text LWReversedStudyCard::topText() const
{
    return m_originalCard->bottomText();
}

rv::Utf8Text LWReversedStudyCard::bottomText() const
{
    return m_originalCard->topText();
}

std::shared_ptr<const LWStudyStats> LWReversedStudyCard::studyStats() const
{
    return m_originalCard->reverseStudyStats();
}

std::shared_ptr<const LWStudyStats> LWReversedStudyCard::reverseStudyStats() const
{
    return m_originalCard->studyStats();
}

void LWReversedStudyCard::setStudyStats(std::shared_ptr<LWStudyStats>)
{
    refuse("setStudyStats");
}

void LWReversedStudyCard::setReverseStudyStats(std::shared_ptr<LWStudyStats>)
{
    refuse("setReverseStudyStats");
}

bool LWReversedStudyCard::hasStudyStats() const
{
    return m_originalCard->hasReverseStudyStats();
}

bool LWReversedStudyCard::hasReverseStudyStats() const
{
    return m_originalCard->hasStudyStats();
}

// The number is the card's own, so a card and its proxy tie on it; compareSquenceNumbers then puts
// the card first.
qint64 LWReversedStudyCard::sequenceNumber() const
{
    return m_originalCard->sequenceNumber();
}

void LWReversedStudyCard::setSequenceNumber(qint64)
{
    refuse("setSequenceNumber");
}

void LWReversedStudyCard::rate(qint64 rating)
{
    m_originalCard->rateReverse(rating);
}

void LWReversedStudyCard::rateReverse(qint64)
{
    refuse("rateReverse");
}

std::shared_ptr<LWReversedStudyCard> LWReversedStudyCard::copy() const
{
    // The constructor derives the key again, from the card's key at this moment.
    return std::make_shared<LWReversedStudyCard>(m_originalCard);
}

std::shared_ptr<LWCard> LWReversedStudyCard::makeCopy() const
{
    return copy();
}
