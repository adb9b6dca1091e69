#pragma once
// LWCardSequenceToStringValueTransformer: the number text of a study card where lists show cards:
// its sequence number, followed by "↕" (U+2195) for the reverse-direction copy of a card. One way
// only.
//
// Pure functions; any thread.

#include <QMetaType>
#include <QString>
#include <optional>

class LWCard;

class LWCardSequenceToStringValueTransformer {
public:
    static QMetaType transformedValueClass() { return QMetaType::fromType<QString>(); }
    static bool allowsReverseTransformation() { return false; }

    // Nothing for a missing card or one that is not a study card.
    static std::optional<QString> transformedValue(const LWCard* card);
};
