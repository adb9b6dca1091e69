// Fuzz target: the JSON form of cards (LWCardJSONSerialization), as shared decks and old deck
// libraries hold it, with the legacy study statistics inside it.
//
// The input is parsed as JSON; a list is read as a list of cards, an object as one card.
// Property: JSON -> cards -> JSON -> cards gives the same cards (type, identifier, texts and children
// in order; missing texts are written as empty ones), and writing those cards gives the same JSON.

#include "LWCardJSONSerialization.h"
#include "LWFuzzSupport.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <QJsonDocument>
#include <vector>

namespace {

QString textOrEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// Two trees of cards hold the same cards, walked without recursion (nesting may be deep).
bool sameCards(const LWCardList& first, const LWCardList& second)
{
    std::vector<std::pair<const LWCardList*, const LWCardList*>> pending { { &first, &second } };
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->size() != b->size())
            return false;
        for (qsizetype i = 0; i < a->size(); ++i) {
            const LWCard& x = *a->at(i);
            const LWCard& y = *b->at(i);
            if (x.isStudyCard() != y.isStudyCard() || x.isTopicCard() != y.isTopicCard())
                return false;
            if (textOrEmpty(x.legacyIdentifier()) != textOrEmpty(y.legacyIdentifier()))
                return false;
            if (x.isStudyCard()) {
                const auto& s = static_cast<const LWStudyCard&>(x);
                const auto& t = static_cast<const LWStudyCard&>(y);
                if (textOrEmpty(s.top()) != textOrEmpty(t.top()) || textOrEmpty(s.bottom()) != textOrEmpty(t.bottom()))
                    return false;
            } else {
                const auto& s = static_cast<const LWTopicCard&>(x);
                const auto& t = static_cast<const LWTopicCard&>(y);
                if (textOrEmpty(s.title()) != textOrEmpty(t.title()))
                    return false;
                pending.push_back({ s.cards(), t.cards() });
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size)), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return 0;

    LWCardList cards;
    if (document.isArray()) {
        cards = LWCardJSONSerialization::_cardsArrayFromPrimitiveArray(document.array());
    } else if (const std::shared_ptr<LWCard> card = LWCardJSONSerialization::cardForJSONDictionary(document.object())) {
        cards = { card };
        const std::optional<QJsonObject> dictionary = LWCardJSONSerialization::JSONDictionaryWithoutStudyStats(*card);
        LW_FUZZ_CHECK(dictionary.has_value());
        LW_FUZZ_CHECK(dictionary == LWCardJSONSerialization::_primitiveArrayForCards(cards).at(0).toObject());
    }

    const QJsonArray written = LWCardJSONSerialization::_primitiveArrayForCards(cards);
    LW_FUZZ_CHECK(written.size() == cards.size());
    const LWCardList again = LWCardJSONSerialization::_cardsArrayFromPrimitiveArray(written);
    LW_FUZZ_CHECK(sameCards(cards, again));
    LW_FUZZ_CHECK(LWCardJSONSerialization::_primitiveArrayForCards(again) == written);
    return 0;
}
