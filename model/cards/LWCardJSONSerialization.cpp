#include "LWCardJSONSerialization.h"

#include "LWStudyCard.h"
#include "LWStudyStats.h"
#include "LWTopicCard.h"
#include "PMLogger.h"
#include "RVObject.h"

#include <QJsonDocument>
#include <typeinfo>
#include <vector>

namespace {

const QString kTypeKey = QStringLiteral("type");
const QString kIdentifierKey = QStringLiteral("identifier");
const QString kTopKey = QStringLiteral("top");
const QString kBottomKey = QStringLiteral("bottom");
const QString kStudyStatsKey = QStringLiteral("studystats");
const QString kReverseStudyStatsKey = QStringLiteral("reversestudystats");
const QString kTitleKey = QStringLiteral("title");
const QString kCardsKey = QStringLiteral("cards");

const QString kStudyCardType = QStringLiteral("studycard");
const QString kLegacyStudyCardType = QStringLiteral("card");
const QString kTopicCardType = QStringLiteral("topiccard");

void logUnknownCardType(const QString& type)
{
    PMLOG_WARN(QStringLiteral("Unknown card type: %1").arg(type));
}

// How a "type" value appears in the log: texts as they are, a missing value as "(null)", other values
// in their JSON form.
QString describeType(const QJsonValue& type)
{
    if (type.isUndefined())
        return QStringLiteral("(null)");
    if (type.isString())
        return type.toString();
    const QByteArray wrapped = QJsonDocument(QJsonArray { type }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

std::optional<QString> textMember(const QJsonObject& dictionary, const QString& key)
{
    const QJsonValue value = dictionary.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::shared_ptr<LWStudyStats> statsMember(const QJsonObject& dictionary, const QString& key)
{
    const QJsonValue value = dictionary.value(key);
    if (value.isObject()) {
        if (std::shared_ptr<LWStudyStats> stats = LWStudyStats::studyStatsForJSONDictionary(value.toObject()))
            return stats;
    }
    return std::make_shared<LWStudyStats>();
}

QJsonObject studyCardDictionary(const LWStudyCard& card)
{
    return QJsonObject {
        { kTypeKey, kStudyCardType },
        { kIdentifierKey, card.legacyIdentifier().value_or(QString()) },
        { kTopKey, card.top().value_or(QString()) },
        { kBottomKey, card.bottom().value_or(QString()) },
        { kStudyStatsKey, QJsonValue::Null },
        { kReverseStudyStatsKey, QJsonValue::Null },
    };
}

QJsonObject topicCardDictionary(const LWTopicCard& topic, QJsonArray children)
{
    return QJsonObject {
        { kTypeKey, kTopicCardType },
        { kIdentifierKey, topic.legacyIdentifier().value_or(QString()) },
        { kTitleKey, topic.title().value_or(QString()) },
        { kCardsKey, std::move(children) },
    };
}

// The dictionaries of a list and of all subtrees below it. A topic's dictionary is complete only once
// its children are written, so each open topic keeps a frame with the children written so far.
QJsonArray writeCards(const LWCardList& cards)
{
    struct Frame {
        const LWTopicCard* topic; // nullptr for the outermost list
        const LWCardList* list;
        qsizetype next;
        QJsonArray written;
    };
    std::vector<Frame> stack;
    stack.push_back({ nullptr, &cards, 0, {} });
    for (;;) {
        Frame& frame = stack.back();
        if (frame.next >= frame.list->size()) {
            if (stack.size() == 1)
                return std::move(frame.written);
            const QJsonObject dictionary = topicCardDictionary(*frame.topic, std::move(frame.written));
            stack.pop_back();
            stack.back().written.append(dictionary);
            continue;
        }
        const std::shared_ptr<LWCard>& card = frame.list->at(frame.next++);
        if (!card)
            continue;
        if (const auto* studyCard = dynamic_cast<const LWStudyCard*>(card.get()))
            frame.written.append(studyCardDictionary(*studyCard));
        else if (const auto* topic = dynamic_cast<const LWTopicCard*>(card.get()))
            stack.push_back({ topic, topic->cards(), 0, {} }); // `frame` is not used after this
        else {
            const LWCard& unknown = *card;
            logUnknownCardType(rv::typeName(typeid(unknown)));
        }
    }
}

// One card without its children; for a topic card, `children` receives its "cards" member when that is a
// list. nullptr (logged) for anything that is not a card of a known type.
std::shared_ptr<LWCard> readCardWithoutChildren(const QJsonValue& value, QJsonArray& children)
{
    const QJsonObject dictionary = value.toObject(); // empty for anything but an object
    const QJsonValue type = dictionary.value(kTypeKey);
    const QString typeName = type.isString() ? type.toString() : QString();
    if (type.isString() && (typeName == kStudyCardType || typeName == kLegacyStudyCardType)) {
        auto card = std::make_shared<LWStudyCard>();
        card->setLegacyIdentifier(textMember(dictionary, kIdentifierKey));
        card->setTop(textMember(dictionary, kTopKey));
        card->setBottom(textMember(dictionary, kBottomKey));
        card->setStudyStats(statsMember(dictionary, kStudyStatsKey));
        card->setReverseStudyStats(statsMember(dictionary, kReverseStudyStatsKey));
        return card;
    }
    if (type.isString() && typeName == kTopicCardType) {
        auto topic = std::make_shared<LWTopicCard>();
        topic->setLegacyIdentifier(textMember(dictionary, kIdentifierKey));
        topic->setTitle(textMember(dictionary, kTitleKey));
        const QJsonValue cards = dictionary.value(kCardsKey);
        if (cards.isArray())
            children = cards.toArray();
        return topic;
    }
    logUnknownCardType(describeType(type));
    return nullptr;
}

// Reads the dictionaries of `array` into `into`, and the children of every topic into that topic, in
// order. The frames point at lists of cards already placed in the tree, which stay where they are.
void readCards(const QJsonArray& array, LWCardList& into)
{
    struct Frame {
        QJsonArray array;
        qsizetype next;
        LWCardList* into;
    };
    std::vector<Frame> stack;
    stack.push_back({ array, 0, &into });
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.array.size()) {
            stack.pop_back();
            continue;
        }
        QJsonArray children;
        std::shared_ptr<LWCard> card = readCardWithoutChildren(frame.array.at(frame.next++), children);
        if (!card)
            continue;
        frame.into->append(card);
        if (!children.isEmpty())
            stack.push_back({ children, 0, &static_cast<LWTopicCard&>(*card).mutableCards() });
    }
}

} // namespace

std::optional<QJsonObject> LWCardJSONSerialization::JSONDictionaryWithoutStudyStats(const LWCard& card)
{
    if (const auto* studyCard = dynamic_cast<const LWStudyCard*>(&card))
        return studyCardDictionary(*studyCard);
    if (const auto* topic = dynamic_cast<const LWTopicCard*>(&card))
        return topicCardDictionary(*topic, writeCards(*topic->cards()));
    logUnknownCardType(rv::typeName(typeid(card)));
    return std::nullopt;
}

std::shared_ptr<LWCard> LWCardJSONSerialization::cardForJSONDictionary(const QJsonValue& dictionary)
{
    QJsonArray children;
    std::shared_ptr<LWCard> card = readCardWithoutChildren(dictionary, children);
    if (card && !children.isEmpty())
        readCards(children, static_cast<LWTopicCard&>(*card).mutableCards());
    return card;
}

QJsonArray LWCardJSONSerialization::_primitiveArrayForCards(const LWCardList& cards)
{
    return writeCards(cards);
}

LWCardList LWCardJSONSerialization::_cardsArrayFromPrimitiveArray(const QJsonValue& array)
{
    LWCardList cards;
    if (array.isArray())
        readCards(array.toArray(), cards);
    return cards;
}
