// Hostile input: cut-off and mutated streams, oversized lengths and counts, and nesting at and beyond the
// limit. Decoding must fail cleanly (or succeed), never crash, hang or allocate far beyond the input.

#include "RVAllocationMeter.h"
#include "RVTestFixtures.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// Generous for honest records (objects, strings and element slots for every few bytes), far below what
// an allocation driven by a forged length or count would take.
size_t allocationBound(const QByteArray& input)
{
    return 64 * 1024 + 256 * size_t(input.size());
}

// Decodes the stream and checks the outcome is either a list or an error of the record format.
void decodeCleanly(const RVDocumentSchema& schema, const QByteArray& input)
{
    AllocationMeter meter;
    Error error;
    const std::optional<rv::Array> decoded = schema.parseDelimited(input, &error);
    EXPECT_LE(meter.peakAboveStart(), allocationBound(input)) << hexOf(input).toStdString();
    if (!decoded) {
        EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
        EXPECT_EQ(error.code(), -1);
    }
}

QByteArray sampleStream(const RVDocumentSchema& schema)
{
    auto stats = std::make_shared<LWStudyStats>();
    stats->setLastStudied(QDateTime::fromSecsSinceEpoch(-86400, Qt::UTC));
    stats->setPastResultsBinaryData(hexBytes("09 12"));
    auto card = std::make_shared<LWStudyCard>();
    card->setTop(QStringLiteral("Qu\u00e9 \U0001F600"));
    card->setBottom(QString());
    card->setStudyStats(stats);
    auto inner = std::make_shared<LWTopicCard>();
    inner->setCards({ card, std::make_shared<LWStudyCard>() });
    auto topic = std::make_shared<LWTopicCard>();
    topic->setTitle(QStringLiteral("abc"));
    topic->setCards({ inner, card });
    return schema.serializeDelimited(rv::Array { topic, QStringLiteral("s"), card, std::make_shared<LWStudyStats>() })
        .value();
}

TEST(RVRecordHostileInputTest, EveryPrefixDecodesOrFailsCleanly)
{
    LWCardsTestSchema schema;
    const QByteArray stream = sampleStream(schema);
    ASSERT_GT(stream.size(), 60);
    for (qsizetype length = 0; length <= stream.size(); ++length)
        decodeCleanly(schema, stream.left(length));
    EXPECT_EQ(schema.parseDelimited(stream).value().size(), 4u);
}

TEST(RVRecordHostileInputTest, EverySingleByteMutationDecodesOrFailsCleanly)
{
    LWCardsTestSchema schema;
    const QByteArray stream = sampleStream(schema);
    for (qsizetype position = 0; position < stream.size(); ++position) {
        for (int value = 0; value < 256; ++value) {
            QByteArray mutated = stream;
            mutated[position] = char(value);
            decodeCleanly(schema, mutated);
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST(RVRecordHostileInputTest, LengthsAndCountsBeyondTheRemainingBytes)
{
    LWCardsTestSchema schema;
    const QByteArray twentyBytes(20, 'x');
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        { "11-byte varint as a string length", hexBytes("0A FF FF FF FF FF FF FF FF FF FF 01") },
        { "string length of 2^32 with 20 bytes left", hexBytes("0A 80 80 80 80 10") + twentyBytes },
        { "data length of 2^32 with 20 bytes left", hexBytes("11 80 80 80 80 10") + twentyBytes },
        { "largest varint as a data length", hexBytes("11 FF FF FF FF FF FF FF FF FF 01") + twentyBytes },
        { "element count beyond the remaining bytes", hexBytes("0F 05 01 0A 00 00") },
        { "element count of 2^32", hexBytes("0F 80 80 80 80 10") + twentyBytes },
        { "11-byte varint as a date", hexBytes("10 80 80 80 80 80 80 80 80 80 80 01 00") },
    };
    for (const auto& [label, input] : cases) {
        SCOPED_TRACE(label);
        AllocationMeter meter;
        Error error;
        EXPECT_FALSE(schema.parse(input, &error).has_value());
        EXPECT_LE(meter.peakAboveStart(), allocationBound(input));
        EXPECT_TRUE(error.localizedDescription().value_or(QString()).startsWith(kParsing))
            << error.toString().toStdString();
    }
}

// Arrays nested inside arrays, each claiming as many elements as bytes remain: storage reserved from
// every claim at once would grow with the square of the input.
TEST(RVRecordHostileInputTest, NestedArrayClaimsDoNotMultiplyAllocation)
{
    LWCardsTestSchema schema;
    constexpr int kLevels = 3000;
    constexpr int kLevelBytes = 4; // tag and a three-byte count
    QByteArray input;
    for (int level = 0; level < kLevels; ++level) {
        const quint64 remaining = quint64(kLevels - level - 1) * kLevelBytes + 2;
        input.append(char(0x0F));
        input.append(char(0x80 | (remaining & 0x7F)));
        input.append(char(0x80 | ((remaining >> 7) & 0x7F)));
        input.append(char(remaining >> 14));
    }
    input.append(hexBytes("0E 00"));
    AllocationMeter meter;
    Error error;
    EXPECT_FALSE(schema.parse(input, &error).has_value());
    EXPECT_LE(meter.peakAboveStart(), allocationBound(input));
}

// The bytes of `levels` records each nested in the one before: through the chain's `next` object
// (one byte a level) or through single-element card arrays (two bytes a level).
QByteArray nestedChain(int levels)
{
    return QByteArray(levels - 1, char(0x0B)) + hexBytes("0A 00 00") + QByteArray(levels - 1, char(0x00));
}
QByteArray nestedTopics(int levels)
{
    return hexBytes("0F 01").repeated(levels - 1) + hexBytes("0F 00 00") + QByteArray(levels - 1, char(0x00));
}

// Deep graphs are taken apart from the top so that their destruction does not recurse.
void dismantle(const rv::Value& root)
{
    for (auto link = rv::objectAs<LWChainLink>(root); link;) {
        auto next = link->next();
        link->setNext(nullptr);
        link = next;
    }
    for (auto topic = rv::objectAs<LWTopicCard>(root); topic;) {
        auto next = topic->cards().isEmpty() ? nullptr : std::dynamic_pointer_cast<LWTopicCard>(topic->cards().front());
        topic->setCards({});
        topic = next;
    }
}

TEST(RVRecordHostileInputTest, NestingUpToTheLimitReadsAndBeyondItFails)
{
    constexpr int kLimit = RVDocumentSchema::kMaxNestingDepth;
    LWChainTestSchema chains;
    LWCardsTestSchema cards;
    struct Case {
        const char* label;
        const RVDocumentSchema& schema;
        std::function<QByteArray(int)> bytes;
    };
    const Case cases[] = {
        { "nested objects", chains, nestedChain },
        { "nested arrays", cards, nestedTopics },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Error error;
        const QByteArray atLimit = c.bytes(kLimit);
        std::optional<rv::Value> decoded = c.schema.parse(atLimit, &error);
        ASSERT_TRUE(decoded) << error.toString().toStdString();
        // Whatever reads must write back: the encoder accepts the same depth.
        EXPECT_EQ(c.schema.serialize(*decoded), atLimit);
        dismantle(*decoded);

        const QByteArray beyond = c.bytes(kLimit + 1);
        EXPECT_FALSE(c.schema.parse(beyond, &error).has_value());
        EXPECT_TRUE(error.localizedDescription()->startsWith(kParsing + QStringLiteral("records nest deeper than")))
            << error.toString().toStdString();

        // A megabyte of nesting fails just as fast, with the same bounded stack.
        AllocationMeter meter;
        const QByteArray huge = c.bytes(500000);
        EXPECT_FALSE(c.schema.parse(huge, &error).has_value());
        EXPECT_LE(meter.peakAboveStart(), allocationBound(huge) + size_t(huge.size()));
    }

    // One level more than the limit is refused by the encoder too.
    auto top = std::make_shared<LWChainLink>();
    auto link = top;
    for (int level = 1; level <= kLimit; ++level) {
        link->setNext(std::make_shared<LWChainLink>());
        link = link->next();
    }
    Error error;
    EXPECT_FALSE(chains.serialize(top, &error).has_value());
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Objects nest deeper than 10000 levels"));
    dismantle(rv::ObjectPtr(top));
}

// A few bytes a record let a small compressed stream claim millions of records; one that holds more than
// the limit is refused before any of them is made.
TEST(RVRecordHostileInputTest, StreamsOfTooManyRecordsAreRefusedBeforeAnyIsMade)
{
    constexpr quint64 kLimit = RVDocumentSchema::kMaxRecordsPerStream;
    const QByteArray emptyCard = hexBytes("01 0A 00");
    QByteArray elementCount;
    for (quint64 count = kLimit; count >= 0x80; count >>= 7)
        elementCount.append(char(0x80 | (count & 0x7F)));
    elementCount.append(char(kLimit >> (7 * elementCount.size())));
    const struct {
        const char* label;
        QByteArray bytes;
    } cases[] = {
        { "top-level cards", emptyCard.repeated(qsizetype(kLimit) + 1) },
        { "cards of one topic",
            hexBytes("0F") + elementCount + emptyCard.repeated(qsizetype(kLimit)) + hexBytes("00") },
    };
    LWCardsTestSchema schema;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AllocationMeter meter;
        Error error;
        EXPECT_FALSE(schema.parseDelimited(c.bytes, &error).has_value());
        EXPECT_LE(meter.peakAboveStart(), size_t(64 * 1024));
        EXPECT_EQ(
            error.localizedDescription(), kParsing + QStringLiteral("the stream holds more than 4000000 records"));
    }
}

// Whatever is written can be read back: the writer refuses a stream of more records than reading takes.
TEST(RVRecordHostileInputTest, TheWriterRefusesMoreRecordsThanTheReaderTakes)
{
    LWCardsTestSchema schema;
    Error error;
    // Nested records count: a topic, its two cards and a string.
    auto topic = std::make_shared<LWTopicCard>();
    topic->setCards({ std::make_shared<LWStudyCard>(), std::make_shared<LWStudyCard>() });
    quint64 records = 0;
    ASSERT_TRUE(schema.serializeDelimited(rv::Array { topic, QStringLiteral("s") }, records, &error));
    EXPECT_EQ(records, 4u);

    // String records are the cheapest to write in bulk.
    const rv::Array strings(size_t(RVDocumentSchema::kMaxRecordsPerStream) + 1, rv::Value(QString()));
    EXPECT_FALSE(schema.serializeDelimited(strings, records, &error).has_value());
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Objects to serialize exceed 4000000 records"));
}

TEST(RVRecordHostileInputTest, DeepRecordsDecodeOnAThreadWithASmallStack)
{
    LWCardsTestSchema schema;
    const QByteArray bytes = nestedTopics(RVDocumentSchema::kMaxNestingDepth);
    std::optional<rv::Value> decoded;
    QThread* thread = QThread::create([&] { decoded = schema.parse(bytes); });
    thread->setStackSize(256 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait(60000));
    delete thread;
    ASSERT_TRUE(decoded);
    dismantle(*decoded);
}

} // namespace
