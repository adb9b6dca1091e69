#include "LWCCardsDocumentSchema.h"
#include "LWRecordTestSupport.h"
#include "LWReversedStudyCard.h"
#include "LWTopicCard.h"
#include "RVSnappy.h"

#include <gtest/gtest.h>

namespace {

// Q/A with forward ratings 1, 2 last studied 300 s after 1970 and no reverse statistics.
std::shared_ptr<LWStudyCard> questionCard()
{
    auto card = LWStudyCard::studyCardWithTop(QStringLiteral("Q"), QStringLiteral("A"), 0);
    auto stats = std::make_shared<LWStudyStats>(QList<qint64> { 1, 2 });
    stats->setLastStudied(QDateTime::fromSecsSinceEpoch(300, Qt::UTC));
    card->setStudyStats(stats);
    card->setReverseStudyStats(nullptr);
    return card;
}

const char* const kQuestionCardRecord = "0A01510B01410C10AC0211010900"
                                        "00";

class LWCCardsDocumentSchemaTest : public ::testing::Test {
protected:
    std::optional<QByteArray> encode(const std::shared_ptr<LWCard>& card, Error* error = nullptr)
    {
        return m_schema.serialize(rv::Value(rv::ObjectPtr(card)), error);
    }
    template <class T> std::shared_ptr<T> decode(const QByteArray& bytes, Error* error = nullptr)
    {
        const std::optional<rv::Value> value = m_schema.parse(bytes, error);
        return value ? rv::objectAs<T>(*value) : nullptr;
    }

    LWCCardsDocumentSchema m_schema;
};

} // namespace

TEST_F(LWCCardsDocumentSchemaTest, WritesTheDocumentBytesOfCards)
{
    EXPECT_EQ(encode(questionCard()), hex(kQuestionCardRecord));

    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("abc"), 1);
    EXPECT_EQ(encode(topic),
        hex("0E03616263"
            "0F00"
            "00"));

    topic->setTitle(QStringLiteral("T"));
    topic->setCards({ questionCard() });
    EXPECT_EQ(encode(topic),
        hex(QByteArray("0E0154"
                       "0F01")
                .append(kQuestionCardRecord)
                .append("00")));

    // A new card has empty statistics in both directions: present, so written; absent sides are not.
    auto fresh = LWStudyCard::studyCardWithTop(QStringLiteral("Q"), std::nullopt, 0);
    EXPECT_EQ(encode(fresh),
        hex("0A0151"
            "0C110000"
            "0D110000"
            "00"));
    fresh->setTop(std::nullopt);
    fresh->setStudyStats(nullptr);
    fresh->setReverseStudyStats(nullptr);
    EXPECT_EQ(encode(fresh), hex("010A00"));
}

TEST_F(LWCCardsDocumentSchemaTest, ReadsCardsBack)
{
    auto card = decode<LWStudyCard>(hex(kQuestionCardRecord));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->top(), QStringLiteral("Q"));
    EXPECT_EQ(card->bottom(), QStringLiteral("A"));
    EXPECT_EQ(card->studyStats()->pastResults(), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(card->studyStats()->lastStudied(), QDateTime::fromSecsSinceEpoch(300, Qt::UTC));
    EXPECT_FALSE(card->studyStats()->isUnsureAboutMostRecentResult());
    // A record without reverse statistics leaves the new card's empty ones.
    EXPECT_TRUE(card->hasReverseStudyStats());
    EXPECT_EQ(card->reverseStudyStats()->numberOfRatings(), 0);

    // Another packing of the same ratings, which no writer produces, reads the same.
    card = decode<LWStudyCard>(hex("0A01510B01410C10AC02110201020000"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->studyStats()->pastResults(), (QList<qint64> { 1, 2 }));

    auto topic = decode<LWTopicCard>(hex(QByteArray("0E0154"
                                                    "0F02")
                                             .append(kQuestionCardRecord)
                                             .append("0E01550F0000"
                                                     "00")));
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->title(), QStringLiteral("T"));
    ASSERT_EQ(topic->cards()->size(), 2);
    EXPECT_EQ(topic->deepStudyCardCount(), 1);
    auto inner = std::dynamic_pointer_cast<LWTopicCard>(topic->cards()->at(1));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->title(), QStringLiteral("U"));
    EXPECT_TRUE(inner->cards()->isEmpty());
}

TEST_F(LWCCardsDocumentSchemaTest, TreesRoundTripThroughTheCompressedCardStream)
{
    auto inner = LWTopicCard::topicCardWithTitle(QStringLiteral("Inner é"), 0);
    inner->setCards({ questionCard(), LWStudyCard::studyCardWithTop(QString(), QStringLiteral("<b>x</b>"), 0) });
    auto outer = LWTopicCard::topicCardWithTitle(QString(), 0);
    outer->setCards({ inner });
    auto rated = LWStudyCard::studyCardWithTop(QStringLiteral("r"), QStringLiteral("s"), 0);
    rated->rate(3);
    rated->rateReverse(1);

    Error error;
    const std::optional<QByteArray> bytes
        = m_schema.serializeDelimitedAndCompress(rv::Array { rv::ObjectPtr(outer), rv::ObjectPtr(rated) }, &error);
    ASSERT_TRUE(bytes) << error.localizedDescription().value_or(QString()).toStdString();
    const std::optional<rv::Array> read = m_schema.parseDelimited(RVSnappy::uncompressData(bytes), &error);
    ASSERT_TRUE(read) << error.localizedDescription().value_or(QString()).toStdString();
    ASSERT_EQ(read->size(), 2u);

    auto outerRead = rv::objectAs<LWTopicCard>(read->at(0));
    ASSERT_TRUE(outerRead);
    EXPECT_EQ(outerRead->title(), QString());
    auto innerRead = std::dynamic_pointer_cast<LWTopicCard>(outerRead->cards()->at(0));
    ASSERT_TRUE(innerRead);
    EXPECT_EQ(innerRead->title(), QStringLiteral("Inner é"));
    auto second = std::dynamic_pointer_cast<LWStudyCard>(innerRead->cards()->at(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->top(), QString());
    EXPECT_EQ(second->bottom(), QStringLiteral("<b>x</b>"));

    auto ratedRead = rv::objectAs<LWStudyCard>(read->at(1));
    ASSERT_TRUE(ratedRead);
    EXPECT_EQ(ratedRead->studyStats()->pastResults(), QList<qint64> { 3 });
    EXPECT_EQ(ratedRead->reverseStudyStats()->pastResults(), QList<qint64> { 1 });
    // Dates are stored in whole seconds.
    const QDateTime lastStudied = *rated->reverseStudyStats()->lastStudied();
    EXPECT_EQ(ratedRead->reverseStudyStats()->lastStudied(),
        QDateTime::fromSecsSinceEpoch(lastStudied.toSecsSinceEpoch(), Qt::UTC));
}

TEST_F(LWCCardsDocumentSchemaTest, RecordsOfTheWrongKindFailCleanly)
{
    const char* const hostile[] = {
        "0E0154"
        "0F01"
        "10AC0200"
        "00", // statistics in a card list
        "0E0154"
        "0F01"
        "02016100"
        "00", // a string in a card list
        "0A0151"
        "0C"
        "0E015400"
        "00", // a topic card where statistics belong
        "0A0151"
        "0C"
        "0A015200"
        "00", // a study card where statistics belong
        "0A0151"
        "0E0154"
        "00", // a topic card's tag inside a study card record
        "0E0154"
        "0F02"
        "0A015100", // a card list cut off after its first card
    };
    for (const char* bytes : hostile) {
        Error error;
        const std::optional<rv::Value> value = m_schema.parse(hex(bytes), &error);
        EXPECT_FALSE(value.has_value()) << bytes;
        EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet")) << bytes;
    }
}

TEST_F(LWCCardsDocumentSchemaTest, ReversedProxiesAreNotStored)
{
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("T"), 1);
    topic->setCards({ std::make_shared<LWReversedStudyCard>(questionCard()) });
    Error error;
    EXPECT_FALSE(encode(topic, &error).has_value());
    EXPECT_TRUE(error.localizedDescription().value_or(QString()).contains(
        QStringLiteral("No properties defined in schema for class")))
        << error.localizedDescription().value_or(QString()).toStdString();
}

namespace {

// `topicLevels` topics, each the only card of the one before, with the card record inside the last.
QByteArray cardBelowTopics(int topicLevels, const char* cardRecord)
{
    return hex("0F01").repeated(topicLevels) + hex(cardRecord) + QByteArray(topicLevels, char(0x00));
}

} // namespace

// A card read from a record gets new empty statistics for the directions the record leaves out, and
// writing it stores them one level below it: whatever the reader accepts must still be writable there.
TEST_F(LWCCardsDocumentSchemaTest, EveryTreeTheReaderAcceptsAtTheDepthLimitIsWrittenBack)
{
    constexpr int kLimit = RVDocumentSchema::kMaxNestingDepth;
    const struct {
        const char* label;
        QByteArray bytes;
        bool readable;
    } cases[] = {
        // The card one level above the limit, its forward statistics at the limit.
        { "statistics at the limit", cardBelowTopics(kLimit - 2, "0A01510C11000000"), true },
        // The card at the limit, its statistics only those a new card gets.
        { "card at the limit", cardBelowTopics(kLimit - 1, "0A015100"), false },
        { "all-absent card at the limit", cardBelowTopics(kLimit - 1, "010A00"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Error error;
        const std::shared_ptr<LWTopicCard> decoded = decode<LWTopicCard>(c.bytes, &error);
        if (!decoded) {
            EXPECT_FALSE(c.readable) << error.toString().toStdString();
            EXPECT_TRUE(error.localizedDescription()->startsWith(
                QStringLiteral("Error parsing binary data: records nest deeper than 10000 levels")))
                << error.toString().toStdString();
            continue;
        }
        const std::optional<QByteArray> written = encode(decoded, &error);
        ASSERT_TRUE(written) << error.toString().toStdString();
        const std::shared_ptr<LWTopicCard> again = decode<LWTopicCard>(*written, &error);
        ASSERT_TRUE(again) << error.toString().toStdString();
        EXPECT_EQ(encode(again), written);
    }
}
