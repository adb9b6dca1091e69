/*
 * Pins the stored bytes of a deck's metadata and checks that they read back to the same values.
 * Each test builds a deck, serializes it through the schema, compares the hex with a fixed
 * expectation and then parses bytes into a new deck. One test covers a new deck with its defaults,
 * the other sets values by hand to show tag order and number encoding. The cards themselves are
 * not stored here, only their count.
 */
#include "LWDeck.h"
#include "LWDeckMetadataSchema.h"
#include "LWRecordTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Turns a failed parse into null, so callers can assert on the pointer before they look at any
// field.
std::shared_ptr<LWDeck> parseDeck(const LWDeckMetadataSchema& schema, const QByteArray& bytes)
{
    const std::optional<rv::Value> value = schema.parse(bytes);
    return value ? rv::objectAs<LWDeck>(*value) : nullptr;
}

} // namespace

TEST(LWDeckMetadataSchema, NewDeckGoldenBytesBothWays)
{
    const LWDeckMetadataSchema schema;
    auto deck = std::make_shared<LWDeck>();
    deck->setCards({ LWStudyCard::studyCardWithTop(QStringLiteral("Question…"), QStringLiteral("Answer…"), 0) });
    deck->finishInitialization();
    // The count must be right before serializing, because it is the only trace of the cards in the
    // metadata.
    ASSERT_EQ(deck->studyCardsCount(), 1);

    const std::optional<QByteArray> bytes = schema.serialize(rv::Value(rv::ObjectPtr(deck)));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->toHex(' '), kNewDeckMetadata.toHex(' '));

    // Reads the constant and not the bytes just written, so reading is checked independently of
    // writing.
    const auto read = parseDeck(schema, kNewDeckMetadata);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->studyCardsCount(), 1);
    EXPECT_EQ(read->studyProgress(), 0.0);
    EXPECT_EQ(read->preferredStudyDirection(), 0);
    EXPECT_EQ(read->topPreferredLocaleIdentifier(), std::nullopt);
    EXPECT_EQ(read->bottomPreferredLocaleIdentifier(), std::nullopt);
    // The deck read back reports one card but holds none.
    EXPECT_TRUE(read->cards().isEmpty());
    ASSERT_TRUE(read->coverStyle());
    EXPECT_TRUE(read->coverStyle()->isEqual(LWCoverStyle::defaultStyle().get()));
    EXPECT_EQ(read->coverStyle()->customImageName(), std::nullopt);
    EXPECT_TRUE(read->coverStyle()->icon().has_value());
}

TEST(LWDeckMetadataSchema, EveryFieldRoundTripsInMappingOrder)
{
    const LWDeckMetadataSchema schema;
    auto deck = std::make_shared<LWDeck>();
    auto cover = std::make_shared<LWCoverStyle>();
    cover->setStartHexColor(QStringLiteral("#cb9801"));
    cover->setCustomImageName(QStringLiteral("me.png"));
    deck->setCoverStyle(cover);
    // With a negative count the sign encoding becomes visible: zigzag turns -3 into 5, and the
    // direction 2 below into 4.
    deck->setStudyCardsCount(-3);
    deck->setStudyProgress(66.66666666666666);
    deck->setPreferredStudyDirection(2);
    deck->setTopPreferredLocaleIdentifier(QStringLiteral("de"));
    deck->setBottomPreferredLocaleIdentifier(QStringLiteral("ja"));

    const std::optional<QByteArray> bytes = schema.serialize(rv::Value(rv::ObjectPtr(deck)));
    ASSERT_TRUE(bytes);
    QByteArray progress(8, '\0');
    const double value = 66.66666666666666;
    std::memcpy(progress.data(), &value, 8); // little-endian machine, as the format
    // The cover comes first as a nested record: 0A opens it, 10 07 is the seven-character colour,
    // 13 06 the picture name and 00 its end. Then follow 0B 05 for the count, 0C with eight raw
    // bytes of progress, 0D 04 for the direction, 0E and 0F for the locales, and the final 00.
    // Cover fields that were not set take no bytes.
    EXPECT_EQ(bytes->toHex(' '),
        (QByteArray::fromHex("0A 10 07 23636239383031 13 06 6D652E706E67 00 0B 05 0C") + progress
            + QByteArray::fromHex("0D 04 0E 02 6465 0F 02 6A61 00"))
            .toHex(' '));

    const auto read = parseDeck(schema, *bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->studyCardsCount(), -3);
    // An exact comparison works because the double is stored bit for bit, without going through
    // text.
    EXPECT_EQ(read->studyProgress(), 66.66666666666666);
    EXPECT_EQ(read->preferredStudyDirection(), 2);
    EXPECT_EQ(read->topPreferredLocaleIdentifier(), QStringLiteral("de"));
    EXPECT_EQ(read->bottomPreferredLocaleIdentifier(), QStringLiteral("ja"));
    EXPECT_EQ(read->coverStyle()->startHexColor(), QStringLiteral("#cb9801"));
    // A missing icon name stays missing and is not replaced by the default cover's icon.
    EXPECT_EQ(read->coverStyle()->iconName(), std::nullopt);
    EXPECT_EQ(read->coverStyle()->customImageName(), QStringLiteral("me.png"));

    // A nested record of another class where the cover belongs fails the read.
    EXPECT_FALSE(schema.parse(QByteArray::fromHex("0A 0B 02 00 00")));
}
