#pragma once
// LWReversedStudyCard: a study card seen in the reverse direction, as the study lists and the study and
// ratings views hold it. Its top is the card's bottom and its bottom the card's top; its statistics are
// the card's reverse statistics, and its reverse statistics the card's forward ones (read-only). Its key
// is the card's key negated, taken when the proxy is made.
//
// Every query of a study card works on a proxy and answers from the mirrored values (levels,
// isUnstudied, versionstamp, plain text). Rating a proxy rates its card's reverse direction. The proxy is
// read-only otherwise: setting its sides, statistics or sequence number, and rating its reverse
// direction, are refused with a warning and change nothing. Copying a proxy gives a new proxy of the same
// card.
//
// The proxy keeps its card alive. Observation: views that show a proxy refresh it on any change of its
// card (a change of the card's bottom is a change of the proxy's top); nothing is registered here.

#include "LWStudyCard.h"

class LWReversedStudyCard : public LWStudyCard {
public:
    // `studyCard` must not be null (a null card is replaced by an empty one and logged).
    explicit LWReversedStudyCard(std::shared_ptr<LWStudyCard> studyCard);
    ~LWReversedStudyCard() override;

    const std::shared_ptr<LWStudyCard>& originalCard() const { return m_originalCard; }

    bool isReversed() const override { return true; }

    std::optional<QString> top() const override;
    void setTop(std::optional<QString> top) override;
    std::optional<QString> bottom() const override;
    void setBottom(std::optional<QString> bottom) override;
    rv::Utf8Text topText() const override;
    rv::Utf8Text bottomText() const override;

    std::shared_ptr<const LWStudyStats> studyStats() const override;
    std::shared_ptr<const LWStudyStats> reverseStudyStats() const override;
    void setStudyStats(std::shared_ptr<LWStudyStats> stats) override;
    void setReverseStudyStats(std::shared_ptr<LWStudyStats> stats) override;
    bool hasStudyStats() const override;
    bool hasReverseStudyStats() const override;

    qint64 sequenceNumber() const override;
    void setSequenceNumber(qint64 sequenceNumber) override;

    void rate(qint64 rating) override;
    void rateReverse(qint64 rating) override;

    std::shared_ptr<LWReversedStudyCard> copy() const;

protected:
    std::shared_ptr<LWCard> makeCopy() const override;

private:
    void refuse(const char* operation) const;

    std::shared_ptr<LWStudyCard> m_originalCard;
};
