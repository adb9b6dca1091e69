/*
 * Turns a deck into a JSON dictionary and back, and builds the three upload texts from that same
 * dictionary form. Both directions share the key constants and leave the card tree to
 * LWCardJSONSerialization. Reading goes through small typed readers that give nothing for an
 * unusable member, so the default, if any, is chosen where the deck is filled. The snapshot
 * serializes the whole deck once, splits the cards off, and flattens the first few in a separate
 * walk.
 */
#include "LWDeckStoreContext.h"

#include "LWCardJSONSerialization.h"
#include "LWCardWalk.h"
#include "LWCoverStyle.h"
#include "LWLegacyJSON.h"
#include "LWTopicCard.h"
#include "PMLogger.h"
#include "TextNumbers.h"

#include <QJsonDocument>
#include <QVariant>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Member names of the stored form: after changing one, existing dictionaries read as if that
// member were missing.
const QString kIdentifierKey = QStringLiteral("identifier");
const QString kTitleKey = QStringLiteral("title");
const QString kCoverStyleKey = QStringLiteral("coverStyle");
const QString kStudyCardsCountKey = QStringLiteral("studyCardsCount");
const QString kCardsKey = QStringLiteral("cards");
const QString kStudyProgressKey = QStringLiteral("studyProgress");
const QString kPreferredStudyDirectionKey = QStringLiteral("preferredStudyDirection");
const QString kDownloadDateKey = QStringLiteral("downloadDate");
const QString kAuthorKey = QStringLiteral("author");

// The title of a deck dictionary without one.
const QString kMissingTitle = QStringLiteral("n/a");

// The integer value of a member: numbers (doubles cut toward zero, saturated) and texts; nothing for
// a missing member or one of another kind.
std::optional<qint64> integerMember(const QJsonObject& dictionary, const QString& key)
{
    return lwLegacyInt(dictionary.value(key));
}

// The double value of a member: numbers and texts; nothing for a missing member or one of another kind.
std::optional<double> doubleMember(const QJsonObject& dictionary, const QString& key)
{
    // An absent key gives an Undefined value, which is neither text nor number and so ends as
    // nothing.
    const QJsonValue value = dictionary.value(key);
    if (value.isString())
        return doubleValueOfText(value.toString());
    if (value.isDouble())
        return value.toDouble();
    return std::nullopt;
}

// Converts nothing, unlike the number readers: a title stored as the number 5 counts as missing.
// An empty text is still a value, so a title of "" does not become "n/a".
std::optional<QString> textMember(const QJsonObject& dictionary, const QString& key)
{
    const QJsonValue value = dictionary.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}


} // namespace

QJsonObject LWDeckStoreContext::_serializeDeckWithoutStudyStats(const LWDeck& deck)
{
    const std::shared_ptr<LWCoverStyle> cover = deck.coverStyle();
    return QJsonObject {
        { kIdentifierKey, deck.legacyIdentifier().value_or(QString()) },
        { kTitleKey, deck.legacyTitle().value_or(QString()) },
        { kCoverStyleKey, cover ? QJsonValue(cover->JSONDictionary()) : QJsonValue(QJsonValue::Null) },
        { kStudyCardsCountKey, deck.studyCardsCount() },
        { kCardsKey, _primitiveArrayForCardsWithoutStudyStats(deck.cards()) },
        { kStudyProgressKey, deck.studyProgress() },
        { kPreferredStudyDirectionKey, deck.preferredStudyDirection() },
        { kDownloadDateKey, QJsonValue::Null },
        { kAuthorKey, QJsonValue::Null },
    };
}

std::shared_ptr<LWDeck> LWDeckStoreContext::_deckFromSerializedDeck(const QJsonObject& serializedDeck)
{
    auto deck = std::make_shared<LWDeck>();
    deck->setLegacyIdentifier(textMember(serializedDeck, kIdentifierKey));
    deck->setLegacyTitle(textMember(serializedDeck, kTitleKey).value_or(kMissingTitle));
    deck->setCoverStyle(LWCoverStyle::coverStyleForJSONDictionary(serializedDeck.value(kCoverStyleKey)));
    deck->setStudyProgress(doubleMember(serializedDeck, kStudyProgressKey).value_or(0.0));
    deck->setStudyCardsCount(integerMember(serializedDeck, kStudyCardsCountKey).value_or(0));

    // Comes after the identifier and title are set, because the warning reads them from the deck.
    // A stored 2.9 is cut to 2 and accepted, while 3 becomes 0 with a warning.
    const qint64 direction = integerMember(serializedDeck, kPreferredStudyDirectionKey).value_or(0);
    if (direction == 1 || direction == 2) {
        deck->setPreferredStudyDirection(direction);
    } else {
        deck->setPreferredStudyDirection(0);
        if (direction != 0) {
            // One arg() call takes all three texts, so a "%2" inside a title is not replaced as a
            // placeholder.
            PMLOG_WARN(QStringLiteral("Unsupported study direction '%1' for deck: %2/%3")
                           .arg(QString::number(direction), deck->legacyIdentifier().value_or(QStringLiteral("(null)")),
                               deck->legacyTitle().value_or(QStringLiteral("(null)"))));
        }
    }

    deck->setCards(_cardsFromPrimitiveArray(serializedDeck.value(kCardsKey)));
    return deck;
}

std::shared_ptr<LWDeck> LWDeckStoreContext::makeNewDeckFromDownloadData(const QJsonObject& downloadData)
{
    return _deckFromSerializedDeck(downloadData);
}

QJsonArray LWDeckStoreContext::_primitiveArrayForCardsWithoutStudyStats(const LWCardList& cards)
{
    return LWCardJSONSerialization::_primitiveArrayForCards(cards);
}

LWCardList LWDeckStoreContext::_cardsFromPrimitiveArray(const QJsonValue& primitiveArray)
{
    return LWCardJSONSerialization::_cardsArrayFromPrimitiveArray(primitiveArray);
}

std::shared_ptr<LWDeckSnaphot> LWDeckStoreContext::snapshotForDeck(const LWDeck& deck)
{
    QJsonObject deckInfo = _serializeDeckWithoutStudyStats(deck);
    // take() removes the cards as it returns them, which leaves eight members in deckInfo and
    // saves serializing the tree twice.
    const QJsonArray cards = deckInfo.take(kCardsKey).toArray();

    LWCardList firstCards;
    // Must start empty, since _copyFirst counts the entries already in the list towards the limit.
    _copyFirst(kSnapshotFirstCardsCount, deck.cards(), firstCards);

    auto snapshot = std::make_shared<LWDeckSnaphot>();
    snapshot->setDeckInfoData(lwCompactJSON(deckInfo));
    snapshot->setCardsData(lwCompactJSON(cards));
    snapshot->setFirstSevenCardsData(lwCompactJSON(_primitiveArrayForCardsWithoutStudyStats(firstCards)));
    return snapshot;
}

void LWDeckStoreContext::_copyFirst(qint64 count, const LWCardList& cards, LWCardList& into)
{
    lwWalkCards(cards, [&](const std::shared_ptr<LWCard>& card) {
        // Returning false ends the walk. With a count of 3 and topic A holding B and C, followed
        // by D, the list gets A's copy, B and C; at D the size is 3 and the walk stops.
        if (into.size() >= count)
            return false;
        const auto* topic = dynamic_cast<const LWTopicCard*>(card.get());
        if (!topic) {
            into.append(card);
            return true;
        }
        // Only the topic itself: its children follow it in the flat list.
        auto topicOnly = LWTopicCard::topicCardWithTitle(topic->title(), topic->primaryKey());
        // The factory receives only the title and primary key, so the legacy identifier is carried
        // over separately.
        topicOnly->setLegacyIdentifier(topic->legacyIdentifier());
        into.append(std::move(topicOnly));
        return true;
    });
}
