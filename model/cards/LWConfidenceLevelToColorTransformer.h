#pragma once
// LWConfidenceLevelToColorTransformer: the colour of a card's confidence level, as the card outline
// shows it beside a study card and the deck preview colours a card's sequence badge. Levels run from
// 0 to 100; the colour lies on a gradient of three stops, red at 0, amber at 50 and green at 100,
// mixed linearly between neighbouring stops (levels above 100 count as 100). A negative level (the
// card was never studied) has no colour.
//
// Stateless: may be used from any thread.

#include <QColor>
#include <optional>

class LWConfidenceLevelToColorTransformer {
public:
    std::optional<QColor> transformedValue(double confidenceLevel) const;
};
