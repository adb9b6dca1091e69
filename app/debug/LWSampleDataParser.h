#pragma once
// LWSampleDataParser: reads study cards from a marked-up text. A line starting "[[[" opens a card,
// "===" ends its question and "]]]" its answer (the rest of a marker line is ignored); every other
// line is collected with a line feed after it. Lines end at every newline character, so CR LF gives
// an empty line between. Cards get the keys 1, 2, 3 ... in the order they open; a card left open at
// the end is dropped. Texts are taken as they stand (they may hold HTML). Any thread.

#include "LWStudyCard.h"

#include <QString>
#include <optional>

class LWSampleDataParser {
public:
    // Larger files are refused: sample files are small, and a card text is held whole in memory.
    static constexpr qint64 kMaximumFileSize = 32 * 1024 * 1024;

    // Nothing (and a log line) when the file cannot be read or is larger than kMaximumFileSize.
    static std::optional<LWStudyCardList> parseFile(const QString& path);
    static LWStudyCardList parseText(const QString& text);
};
