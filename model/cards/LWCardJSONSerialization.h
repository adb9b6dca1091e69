#pragma once
// LWCardJSONSerialization: the JSON form of cards, as the deck library of earlier versions stored it and
// as the deck-sharing service exchanges it. These are the card operations of the JSON serialisation;
// the deck form is in LWDeckStoreContext.
//
//   study card  {"type": "studycard", "identifier", "top", "bottom", "studystats": null,
//                "reversestudystats": null}
//   topic card  {"type": "topiccard", "identifier", "title", "cards": [child dictionaries, in order]}
//
// Writing never includes statistics; missing texts are written as "". Reading also takes the type
// "card" for a study card and statistics dictionaries in the legacy form (LWStudyStats), and gives new
// empty statistics where they are missing or null. Primary keys, sequence numbers and version histories
// are not part of the form.
//
// The data comes from the network and from old files, so the readers check the JSON kind of every
// member: a member of the wrong kind counts as missing. A card that is not an object, or whose "type" is
// missing, not a text or unknown, is dropped and logged as "Unknown card type: <type>" (warning), and its
// siblings are kept. Writing and reading walk the tree with an explicit stack, so any nesting is safe.
//
// Pure functions of their arguments (apart from the log); any thread, one tree per call.

#include "LWCard.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <memory>
#include <optional>

class LWCardJSONSerialization {
public:
    // The dictionary of `card` and its subtree. A card that is neither a study card nor a topic card is
    // not written: it is logged ("Unknown card type: <class>") and the result is missing.
    static std::optional<QJsonObject> JSONDictionaryWithoutStudyStats(const LWCard& card);

    // One card with its subtree, or nullptr (logged) when `dictionary` is not a card of a known type.
    static std::shared_ptr<LWCard> cardForJSONDictionary(const QJsonValue& dictionary);

    // The dictionaries of the cards in order; cards that cannot be written (and null elements) are left
    // out.
    static QJsonArray _primitiveArrayForCards(const LWCardList& cards);

    // The cards of a list of dictionaries, in order, without the elements that are not cards. Anything
    // but a JSON array gives an empty list.
    static LWCardList _cardsArrayFromPrimitiveArray(const QJsonValue& array);
};
