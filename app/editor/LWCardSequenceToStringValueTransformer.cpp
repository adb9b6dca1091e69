/*
 * Turns a study card's sequence number into text, such as "12", appending an arrow when the card
 * is reversed.
 */
#include "LWCardSequenceToStringValueTransformer.h"

#include "LWStudyCard.h"

std::optional<QString> LWCardSequenceToStringValueTransformer::transformedValue(const LWCard* card)
{
    if (!card || !card->isStudyCard())
        return std::nullopt;
    // The isStudyCard() test above makes this unchecked cast valid.
    const auto& studyCard = static_cast<const LWStudyCard&>(*card);
    QString text = QString::number(studyCard.sequenceNumber());
    if (studyCard.isReversed())
        text += QChar(0x2195);
    return text;
}
