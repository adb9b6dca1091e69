// Fuzz target: the sample-card text format (LWSampleDataParser::parseText), input as UTF-8.
// Properties: no more cards than opening markers; keys grow with the cards; every card text is made
// of the input's lines, so all of them together are no longer than the input plus one line feed per
// line.

#include "LWFuzzSupport.h"
#include "LWSampleDataParser.h"
#include "LWStudyCard.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const LWStudyCardList cards = LWSampleDataParser::parseText(text);
    LW_FUZZ_CHECK(cards.size() <= text.count(QStringLiteral("[[[")));
    qint64 previousKey = 0;
    qsizetype characters = 0;
    for (const auto& card : cards) {
        LW_FUZZ_CHECK(card->primaryKey() > previousKey);
        previousKey = card->primaryKey();
        characters += card->top().value_or(QString()).size() + card->bottom().value_or(QString()).size();
    }
    LW_FUZZ_CHECK(characters <= 2 * text.size() + 2);
    return 0;
}
