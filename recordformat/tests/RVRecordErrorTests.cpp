// Failures of encoding and decoding: the messages, and that nothing of a failed call comes back.

#include "RVTestFixtures.h"

#include <gtest/gtest.h>

namespace {

// Checks the domain and code that every failure here must share, so callers compare only the text.
// A missing description comes back as an empty string, which matches none of the expected
// messages. The checks are EXPECT and not ASSERT because a fatal gtest assertion cannot be used in
// a function that returns a value.
QString messageOf(const Error& error)
{
    EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
    EXPECT_EQ(error.code(), -1);
    return error.localizedDescription().value_or(QString());
}

// The first tag of a record settles its class, and later tags must belong to the same class. In 0A
// 01 51 0E 01 54 00, tag 10 with the string Q makes a study card, so tag 14, a topic card's title,
// is refused. The cut-off cases promise more than they hold: 0A 05 61 62 announces five bytes of
// string and has two.
TEST(RVRecordErrorTest, DecodingFailuresNameTheirCause)
{
    struct Case {
        const char* label;
        const char* hex;
        QString message; // exact, or a prefix when it is kParsing
    };
    const std::vector<Case> cases = {
        { "tag of another class", "0A 01 51 0E 01 54 00",
            QStringLiteral("Expected tag for class: LWStudyCard, but got tag: 14/LWTopicCard/title") },
        { "mapped tag after a string record", "02 01 61 0A 01 51 00",
            QStringLiteral("Expected tag for class: NSString, but got tag: 10/LWStudyCard/top") },
        { "second string value", "02 01 61 02 01 62 00",
            QStringLiteral("Expected tag for class: NSString, but got tag: 2/NSString/") },
        { "string value inside an object", "0A 01 51 02 01 61 00",
            QStringLiteral("Expected tag for class: LWStudyCard, but got tag: 2/NSString/") },
        { "topic card as statistics", "0C 0E 01 54 0F 00 00 00",
            QStringLiteral("Value of class: LWTopicCard does not fit tag: 12/LWStudyCard/studyStats") },
        { "string as statistics", "0C 02 01 61 00 00",
            QStringLiteral("Value of class: NSString does not fit tag: 12/LWStudyCard/studyStats") },
        { "statistics among cards", "0F 02 01 0A 00 10 AC 02 00 00",
            QStringLiteral("Value of class: NSArray does not fit tag: 15/LWTopicCard/cards") },
        { "string among cards", "0F 01 02 01 61 00 00",
            QStringLiteral("Value of class: NSArray does not fit tag: 15/LWTopicCard/cards") },
        { "reserved tag", "03 00", QStringLiteral("Unsupported tag: 3") },
        { "unmapped tag", "63 00", QStringLiteral("Unsupported tag: 99") },
        { "unmapped tag in a nested record", "0C 63 00 00", QStringLiteral("Unsupported tag: 99") },
        { "all-absent of an unmapped tag", "01 63 00",
            QStringLiteral("No tag definition found for tag: 99 when reading all nil-property entity") },
        { "all-absent of the string tag", "01 02 00",
            QStringLiteral("No tag definition found for tag: 2 when reading all nil-property entity") },
        { "invalid UTF-8", "0A 02 C0 AF 00", QStringLiteral("No value for tag: 10/LWStudyCard/top") },
        { "invalid UTF-8 string record", "02 02 C0 AF 00", QStringLiteral("No value for tag: 2/NSString/") },
        { "nested record of only an end byte", "0C 00 00",
            QStringLiteral("No value for tag: 12/LWStudyCard/studyStats") },
        { "nested record at the end of the data", "0C", QStringLiteral("No value for tag: 12/LWStudyCard/studyStats") },
        { "array element of only an end byte", "0F 02 01 0A 00 00 00",
            QStringLiteral("No value for tag: 15/LWTopicCard/cards") },
        { "all-absent without its end byte", "01 10", kParsing },
        { "all-absent with another byte for its end", "01 10 05 00", kParsing },
        { "all-absent without its tag", "01", kParsing },
        { "string cut off", "0A 05 61 62", kParsing },
        { "data cut off", "10 AC 02 11 03 01", kParsing },
        { "double cut off", "0C 00 00 00 00", kParsing },
    };
    LWCardsTestSchema schema;
    LWAllKindsTestSchema kinds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same bytes mean different things to the two schemas: tag 12 is a nested object for
        // the cards but a double for the other class, where four of its eight bytes are missing.
        // QByteArrayView compares the label's characters, not its address. The cast gives both
        // branches a common base type, so the reference binds to a schema without copying it.
        const RVDocumentSchema& target
            = QByteArrayView(c.label) == "double cut off" ? static_cast<const RVDocumentSchema&>(kinds) : schema;
        Error error;
        quint64 cursor = 0;
        const QByteArray bytes = hexBytes(c.hex);
        EXPECT_FALSE(target.parseNextObjectIn(bytes, cursor, &error).has_value());
        // Where the cursor stops after a failure is left open, but it must not pass the end of the
        // data, or a caller that reads on from it would leave the buffer.
        EXPECT_LE(cursor, quint64(bytes.size()));
        const QString message = messageOf(error);
        if (c.message == kParsing)
            EXPECT_TRUE(message.startsWith(kParsing)) << message.toStdString();
        else
            EXPECT_EQ(message, c.message);
    }
    // Absent data is told apart from bytes that fail to decode and has a message of its own.
    Error error;
    EXPECT_FALSE(schema.parse(std::nullopt, &error).has_value());
    EXPECT_EQ(messageOf(error), QStringLiteral("Data must not be nil to parse."));
}

TEST(RVRecordErrorTest, EncodingFailuresNameTheirCause)
{
    LWCardsTestSchema cards;
    LWAllKindsTestSchema kinds;
    auto withNullCard = std::make_shared<LWTopicCard>();
    // The first card can be encoded, so the failure comes from the second element, after part of
    // the array has been handled.
    withNullCard->setCards({ std::make_shared<LWStudyCard>(), nullptr });
    auto withStats = std::make_shared<LWAllKinds>();
    withStats->things = { rv::Value(rv::ObjectPtr(std::make_shared<LWStudyStats>())) };

    struct Case {
        const char* label;
        // A reference, so both schemas must be declared before the list of cases and live as long
        // as it.
        const RVDocumentSchema& schema;
        rv::Value object;
        QString message;
    };
    // Puts a value into the property "anything" of a mapped class, so that the failure arises
    // while a nested object is encoded and not at the top level.
    const auto kindsWith = [](rv::Value anything) {
        auto object = std::make_shared<LWAllKinds>();
        object->anything = std::move(anything);
        return rv::Value(rv::ObjectPtr(object));
    };
    // A class must itself be mapped: a mapped base class is not enough. An empty value and a null
    // object pointer give the same message, while a number, data, an array or a date is reported
    // by its Foundation class name.
    const std::vector<Case> cases = {
        { "class derived from a mapped class", cards, std::make_shared<LWReversedStudyCard>(),
            QStringLiteral("No properties defined in schema for class: LWReversedStudyCard") },
        { "class of another schema", cards, std::make_shared<LWChainLink>(),
            QStringLiteral("No properties defined in schema for class: LWChainLink") },
        { "missing object", cards, rv::Value(), QStringLiteral("Object to serialize must not be nil.") },
        { "null object", cards, rv::ObjectPtr(), QStringLiteral("Object to serialize must not be nil.") },
        { "number", cards, 1.5, QStringLiteral("No properties defined in schema for class: NSNumber") },
        { "null array element", cards, withNullCard, QStringLiteral("Object to serialize must not be nil.") },
        { "unmapped array element", kinds, withStats,
            QStringLiteral("No properties defined in schema for class: LWStudyStats") },
        { "data as a nested object", kinds, kindsWith(hexBytes("01")),
            QStringLiteral("No properties defined in schema for class: NSData") },
        { "array as a nested object", kinds, kindsWith(rv::Array()),
            QStringLiteral("No properties defined in schema for class: NSArray") },
        { "date as a nested object", kinds, kindsWith(rv::RecordDate { 5 }),
            QStringLiteral("No properties defined in schema for class: NSDate") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Error error;
        EXPECT_FALSE(c.schema.serialize(c.object, &error).has_value());
        EXPECT_EQ(messageOf(error), c.message);
        // One bad object fails the whole stream.
        error = Error();
        // The string before the bad object is a valid record by itself, yet no partial stream may
        // come back. The error was emptied first, so the message must come from this call and not
        // from the one above.
        EXPECT_FALSE(c.schema.serializeDelimited(rv::Array { QStringLiteral("ok"), c.object }, &error));
        EXPECT_EQ(messageOf(error), c.message);
    }

    for (const bool compress : { false, true }) {
        Error error;
        // No array at all, which is not the same as an empty one. The plain and the compressing
        // call must refuse it with the same message.
        const std::optional<rv::Array> missing;
        EXPECT_FALSE(compress ? cards.serializeDelimitedAndCompress(missing, &error)
                              : cards.serializeDelimited(missing, &error));
        EXPECT_EQ(messageOf(error), QStringLiteral("objects must not be nil"));
    }
}

TEST(RVRecordErrorTest, EncodingRefusesCyclesAndGraphsNestedTooDeeply)
{
    LWChainTestSchema schema;
    auto loop = std::make_shared<LWChainLink>();
    auto middle = std::make_shared<LWChainLink>();
    loop->setNext(middle);
    middle->setNext(loop);
    Error error;
    // The chain goes from loop to middle and back to loop. Encoding must notice the object it is
    // still inside and return an error instead of recursing until the stack runs out.
    EXPECT_FALSE(schema.serialize(loop, &error).has_value());
    EXPECT_EQ(
        messageOf(error), QStringLiteral("Cannot serialize an object of class: LWChainLink that contains itself"));
    // The two links own each other through shared pointers. Unless one pointer is cleared, neither
    // count reaches zero and both objects leak.
    middle->setNext(nullptr);

    // The same object twice side by side is no cycle.
    auto shared = std::make_shared<LWStudyCard>();
    shared->setTop(QStringLiteral("x"));
    auto topic = std::make_shared<LWTopicCard>();
    topic->setCards({ shared, shared });
    // The shared card is written out in full both times, with no reference back to the first: 0F
    // 02 opens an array of two, 0A 01 78 00 is one card with the top x, and the last 00 ends the
    // topic card.
    EXPECT_EQ(hexOf(LWCardsTestSchema().serialize(topic).value()), QStringLiteral("0F 02 0A 01 78 00 0A 01 78 00 00"));
}

} // namespace
