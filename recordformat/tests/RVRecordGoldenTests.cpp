// Golden records in both directions: each object encodes to exactly these bytes, and the bytes decode to
// an object that has the expected values and encodes to the same bytes again.

#include "RVTestFixtures.h"

#include <gtest/gtest.h>

namespace {

// The deck metadata and the settings container, shaped like the document model's.
class LWCoverStyle : public rv::Object {
public:
    // Optional, so that an absent colour differs from an empty one. Only startColor is set in the
    // golden deck, and the other three leave no bytes in its record.
    std::optional<QString> startColor, endColor, textColor, pattern;
    // The description is a function-local static: it is built at the first call and keeps one
    // address afterwards, so a schema can be given a plain pointer to it.
    static const rv::ClassInfo& rvClassInfo()
    {
        using C = LWCoverStyle;
        // Each entry ties a property name to the member it is read from and to a setter. The
        // schemas below pick properties by these same strings, so a name changed here must be
        // changed there too.
        static const rv::ClassInfo info
            = rv::ClassBuilder<C>(QStringLiteral("LWCoverStyle"))
                  .property(QStringLiteral("startColor"), &C::startColor, assignTo<&C::startColor>())
                  .property(QStringLiteral("endColor"), &C::endColor, assignTo<&C::endColor>())
                  .property(QStringLiteral("textColor"), &C::textColor, assignTo<&C::textColor>())
                  .property(QStringLiteral("pattern"), &C::pattern, assignTo<&C::pattern>())
                  .build();
        return info;
    }
};

class LWDeck : public rv::Object {
public:
    // A null pointer stands for an absent nested object.
    std::shared_ptr<LWCoverStyle> coverStyle;
    // The plain numbers have no absent state, so a zero is still written: the golden deck ends
    // with 0D 00 for its untouched preferredStudyDirection.
    qint64 studyCardsCount = 0;
    double studyProgress = 0;
    qint64 preferredStudyDirection = 0;
    // An unset list is left out of the record altogether, unlike an empty one, which would be
    // written with a count of zero.
    std::optional<QList<QString>> frontLocales, backLocales;
    static const rv::ClassInfo& rvClassInfo()
    {
        using C = LWDeck;
        static const rv::ClassInfo info
            = rv::ClassBuilder<C>(QStringLiteral("LWDeck"))
                  .property(QStringLiteral("coverStyle"), &C::coverStyle, assignTo<&C::coverStyle>())
                  .property(QStringLiteral("studyCardsCount"), &C::studyCardsCount, assignTo<&C::studyCardsCount>())
                  .property(QStringLiteral("studyProgress"), &C::studyProgress, assignTo<&C::studyProgress>())
                  .property(QStringLiteral("preferredStudyDirection"), &C::preferredStudyDirection,
                      assignTo<&C::preferredStudyDirection>())
                  .array(QStringLiteral("frontLocales"), &C::frontLocales, assignTo<&C::frontLocales>())
                  .array(QStringLiteral("backLocales"), &C::backLocales, assignTo<&C::backLocales>())
                  .build();
        return info;
    }
};

class LWSettingsContainer : public rv::Object {
public:
    // Not optional, so a new container has an empty list and not an absent one: it encodes as 0A
    // 00 00, which is the tag, a count of zero and the end byte, and not as an all-absent record.
    QList<rv::Value> settings;
    static const rv::ClassInfo& rvClassInfo()
    {
        using C = LWSettingsContainer;
        // The name given to the builder does not have to equal the C++ class name; here it
        // differs.
        static const rv::ClassInfo info
            = rv::ClassBuilder<C>(QStringLiteral("_LWCSettingsContainer"))
                  .mutableArray(QStringLiteral("settings"), &C::settings, assignTo<&C::settings>())
                  .build();
        return info;
    }
};

// Both classes share one range of tags with no overlap, because decoding works out the class of a
// record from its tags. A number used for both a deck and a cover would make nested records
// ambiguous. Numbers below 10 stay free: 1 marks an all-absent record, 2 a string record, and 3 is
// refused as reserved.
class LWDeckTestSchema : public RVDocumentSchema {
public:
    LWDeckTestSchema()
    {
        const rv::ClassInfo* deck = &LWDeck::rvClassInfo();
        const rv::ClassInfo* cover = &LWCoverStyle::rvClassInfo();
        mapObjectProperty(QStringLiteral("coverStyle"), 10, deck);
        mapNSIntegerProperty(QStringLiteral("studyCardsCount"), 11, deck);
        mapDoubleProperty(QStringLiteral("studyProgress"), 12, deck);
        mapNSIntegerProperty(QStringLiteral("preferredStudyDirection"), 13, deck);
        mapNSArrayProperty(QStringLiteral("frontLocales"), 14, deck);
        mapNSArrayProperty(QStringLiteral("backLocales"), 15, deck);
        mapNSStringProperty(QStringLiteral("startColor"), 16, cover);
        mapNSStringProperty(QStringLiteral("endColor"), 17, cover);
        mapNSStringProperty(QStringLiteral("textColor"), 18, cover);
        mapNSStringProperty(QStringLiteral("pattern"), 19, cover);
    }
};

class LWSettingsTestSchema : public RVDocumentSchema {
public:
    LWSettingsTestSchema()
    {
        mapNSMutableArrayProperty(QStringLiteral("settings"), 10, &LWSettingsContainer::rvClassInfo());
    }
};

using MapOperation = void (RVDocumentSchema::*)(const QString&, quint8, const rv::ClassInfo*);

// A schema that maps one LWAllKinds property, as tag 10.
std::shared_ptr<RVDocumentSchema> onlyProperty(MapOperation map, const char* property)
{
    // With a single property mapped, the other properties of LWAllKinds stay out of the record, so
    // a golden case shows the encoding of one kind of value and nothing else. The call goes
    // through get() because shared_ptr has no ->* operator of its own.
    auto schema = std::make_shared<RVDocumentSchema>();
    (schema.get()->*map)(QString::fromLatin1(property), 10, &LWAllKinds::rvClassInfo());
    return schema;
}

// Lets a case set a property or two inside an expression. An empty lambda keeps the defaults, but
// an empty std::function would throw when called.
std::shared_ptr<LWAllKinds> allKinds(const std::function<void(LWAllKinds&)>& fill)
{
    auto object = std::make_shared<LWAllKinds>();
    fill(*object);
    return object;
}

QDateTime utcSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Makes new objects at each call, so the card that is encoded alone and the one inside the parent
// topic share nothing. The time of 300 seconds takes two varint bytes: 300 is 2 * 128 + 44, which
// gives AC (44 with the continuation bit) and then 02.
std::shared_ptr<LWStudyCard> studyCardQA()
{
    auto stats = std::make_shared<LWStudyStats>();
    stats->setLastStudied(utcSeconds(300));
    stats->setPastResultsBinaryData(hexBytes("09"));
    auto card = std::make_shared<LWStudyCard>();
    card->setTop(QStringLiteral("Q"));
    card->setBottom(QStringLiteral("A"));
    card->setStudyStats(stats);
    return card;
}

struct GoldenCase {
    const char* label;
    // Shared ownership keeps the schema alive after goldenCases() has returned and its local
    // variables are gone.
    std::shared_ptr<RVDocumentSchema> schema;
    rv::Value object;
    const char* hex;
    // May be empty, in which case the test relies on comparing the bytes alone. An ASSERT inside
    // it leaves only the lambda, not the test that calls it.
    std::function<void(const rv::Value&)> check; // on the decoded object
};

std::vector<GoldenCase> goldenCases()
{
    const auto cards = std::make_shared<LWCardsTestSchema>();
    const auto deckSchema = std::make_shared<LWDeckTestSchema>();
    auto topic = std::make_shared<LWTopicCard>();
    topic->setTitle(QStringLiteral("abc"));
    auto bottomOnly = std::make_shared<LWStudyCard>();
    bottomOnly->setBottom(QStringLiteral("A"));
    auto parent = std::make_shared<LWTopicCard>();
    parent->setTitle(QStringLiteral("T"));
    // The second and third cards hold no values, so only their encoded tags can tell the reader
    // which class to make.
    parent->setCards({ studyCardQA(), std::make_shared<LWTopicCard>(), std::make_shared<LWStudyCard>() });
    auto deck = std::make_shared<LWDeck>();
    deck->coverStyle = std::make_shared<LWCoverStyle>();
    deck->coverStyle->startColor = QStringLiteral("#ff0000");
    deck->studyCardsCount = 3;
    deck->studyProgress = 0.5;

    using S = RVDocumentSchema;
    // The checks capture this lambda by value because they run after this function has returned.
    // The filling lambdas may capture by reference, since allKinds() calls them at once.
    const auto text = [](const rv::Value& v) { return rv::objectAs<LWAllKinds>(v)->text; };
    QString loneSurrogate = QStringLiteral("a");
    loneSurrogate.append(QChar(0xD800));
    loneSurrogate.append(QLatin1Char('b'));
    QString trailingHighSurrogate = QStringLiteral("a");
    trailingHighSurrogate.append(QChar(0xDBFF));

    // A record is a run of one-byte tags with their values, closed by 00. Strings and data start
    // with their length, arrays with their count. Signed integers are zigzag varints (-1 is 01, -2
    // is 03, 3 is 06) and unsigned ones are plain. Doubles are eight bytes, lowest first, and a
    // float is widened to one. Dates are whole seconds rounded down and written as 64-bit two's
    // complement, so -500 ms becomes -1 and takes ten bytes.
    return {
        { "topic card without children", cards, topic, "0E 03 61 62 63 0F 00 00",
            [](const rv::Value& v) {
                auto card = rv::objectAs<LWTopicCard>(v);
                // Stops the lambda before a null pointer is used if the record decoded to another
                // class.
                ASSERT_TRUE(card);
                EXPECT_EQ(card->title(), QStringLiteral("abc"));
                EXPECT_TRUE(card->cards().isEmpty());
            } },
        { "study card with statistics", cards, studyCardQA(), "0A 01 51 0B 01 41 0C 10 AC 02 11 01 09 00 00",
            [](const rv::Value& v) {
                auto card = rv::objectAs<LWStudyCard>(v);
                ASSERT_TRUE(card && card->studyStats());
                EXPECT_EQ(card->top(), QStringLiteral("Q"));
                EXPECT_EQ(card->studyStats()->lastStudied(), utcSeconds(300));
                EXPECT_EQ(card->studyStats()->pastResultsBinaryData(), hexBytes("09"));
                // The property was never set and has no tag in the record, so it must come back as
                // null and not as an empty statistics object.
                EXPECT_FALSE(card->reverseStudyStats());
            } },
        { "absent top", cards, bottomOnly, "0B 01 41 00",
            [](const rv::Value& v) { EXPECT_FALSE(rv::objectAs<LWStudyCard>(v)->top().has_value()); } },
        { "all absent", cards, std::make_shared<LWStudyStats>(), "01 10 00",
            [](const rv::Value& v) { EXPECT_TRUE(rv::objectAs<LWStudyStats>(v)); } },
        { "cards of mixed classes", cards, parent,
            "0E 01 54 0F 03 0A 01 51 0B 01 41 0C 10 AC 02 11 01 09 00 00 0F 00 00 01 0A 00 00",
            [](const rv::Value& v) {
                auto card = rv::objectAs<LWTopicCard>(v);
                // The three elements are the full card up to its 00, then 0F 00 00, a topic card
                // with an empty list, and 01 0A 00, an all-absent record whose tag 10 names the
                // study card class. The size is asserted because the next lines index the list.
                ASSERT_EQ(card->cards().size(), 3);
                EXPECT_TRUE(std::dynamic_pointer_cast<LWStudyCard>(card->cards()[0]));
                EXPECT_TRUE(std::dynamic_pointer_cast<LWTopicCard>(card->cards()[1]));
                EXPECT_TRUE(std::dynamic_pointer_cast<LWStudyCard>(card->cards()[2]));
            } },
        { "string record", cards, QStringLiteral("hi"), "02 02 68 69 00",
            [](const rv::Value& v) { EXPECT_EQ(std::get<QString>(v), QStringLiteral("hi")); } },
        { "deck metadata", deckSchema, deck,
            "0A 10 07 23 66 66 30 30 30 30 00 0B 06 0C 00 00 00 00 00 00 E0 3F 0D 00 00",
            [](const rv::Value& v) {
                // The cover is a record of its own inside tag 10: 10 07 and seven characters, then
                // its own 00. After it come 0B 06 for the count 3, tag 12 with the eight bytes of
                // 0.5, and 0D 00.
                auto decoded = rv::objectAs<LWDeck>(v);
                EXPECT_EQ(decoded->coverStyle->startColor, QStringLiteral("#ff0000"));
                EXPECT_EQ(decoded->studyCardsCount, 3);
                EXPECT_EQ(decoded->studyProgress, 0.5);
                EXPECT_FALSE(decoded->frontLocales.has_value());
            } },
        { "empty settings container", std::make_shared<LWSettingsTestSchema>(), std::make_shared<LWSettingsContainer>(),
            "0A 00 00", {} },
        { "signed -1", onlyProperty(&S::mapNSIntegerProperty, "count"), allKinds([](auto& o) { o.count = -1; }),
            "0A 01 00", [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->count, -1); } },
        { "signed 32-bit -2", onlyProperty(&S::mapNSIntegerProperty, "smallCount"),
            allKinds([](auto& o) { o.smallCount = -2; }), "0A 03 00",
            [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->smallCount, -2); } },
        { "enum", onlyProperty(&S::mapNSIntegerProperty, "direction"),
            allKinds([](auto& o) { o.direction = LWAllKinds::Direction::Backward; }), "0A 02 00",
            [](const rv::Value& v) {
                // An enum travels as a signed integer, so the byte 02 is the zigzag form of 1.
                EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->direction, LWAllKinds::Direction::Backward);
            } },
        { "unsigned 300", onlyProperty(&S::mapNSUIntegerProperty, "size"), allKinds([](auto& o) { o.size = 300; }),
            "0A AC 02 00", [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->size, 300u); } },
        { "double 1.0", onlyProperty(&S::mapDoubleProperty, "ratio"), allKinds([](auto& o) { o.ratio = 1.0; }),
            "0A 00 00 00 00 00 00 F0 3F 00",
            [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->ratio, 1.0); } },
        { "float 0.5", onlyProperty(&S::mapDoubleProperty, "smallRatio"),
            allKinds([](auto& o) { o.smallRatio = 0.5f; }), "0A 00 00 00 00 00 00 E0 3F 00",
            [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->smallRatio, 0.5f); } },
        { "Boolean false is written", onlyProperty(&S::mapBOOLProperty, "enabled"), allKinds([](auto&) {}), "0A 00 00",
            [](const rv::Value& v) { EXPECT_FALSE(rv::objectAs<LWAllKinds>(v)->enabled); } },
        { "Boolean true", onlyProperty(&S::mapBOOLProperty, "enabled"), allKinds([](auto& o) { o.enabled = true; }),
            "0A 01 00", [](const rv::Value& v) { EXPECT_TRUE(rv::objectAs<LWAllKinds>(v)->enabled); } },
        { "date rounds down", onlyProperty(&S::mapNSDateWithSecondsPrecisionProperty, "when"),
            allKinds([](auto& o) { o.when = QDateTime::fromMSecsSinceEpoch(12700, Qt::UTC); }), "0A 0C 00",
            [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->when, utcSeconds(12)); } },
        { "date half a second before 1970", onlyProperty(&S::mapNSDateWithSecondsPrecisionProperty, "when"),
            allKinds([](auto& o) { o.when = QDateTime::fromMSecsSinceEpoch(-500, Qt::UTC); }),
            "0A FF FF FF FF FF FF FF FF FF 01 00",
            [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->when, utcSeconds(-1)); } },
        { "date of 1969-07-20 20:17:40", onlyProperty(&S::mapNSDateWithSecondsPrecisionProperty, "when"),
            allKinds([](auto& o) { o.when = utcSeconds(-14182940); }), "0A E4 AB 9E F9 FF FF FF FF FF 01 00",
            [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->when, utcSeconds(-14182940)); } },
        { "empty string is present", onlyProperty(&S::mapNSStringProperty, "text"),
            allKinds([](auto& o) { o.text = QString(); }), "0A 00 00",
            [text](const rv::Value& v) { EXPECT_EQ(text(v), QString()); } },
        { "absent string", onlyProperty(&S::mapNSStringProperty, "text"), allKinds([](auto&) {}), "01 0A 00",
            [text](const rv::Value& v) { EXPECT_FALSE(text(v).has_value()); } },
        { "two-byte UTF-8", onlyProperty(&S::mapNSStringProperty, "text"),
            allKinds([](auto& o) { o.text = QStringLiteral("\u00e9"); }), "0A 02 C3 A9 00",
            [text](const rv::Value& v) { EXPECT_EQ(text(v), QStringLiteral("\u00e9")); } },
        { "leading U+FEFF kept", onlyProperty(&S::mapNSStringProperty, "text"),
            allKinds([](auto& o) { o.text = QStringLiteral("\ufeffx"); }), "0A 04 EF BB BF 78 00",
            [text](const rv::Value& v) { EXPECT_EQ(text(v), QStringLiteral("\ufeffx")); } },
        { "lone surrogate becomes U+FFFD", onlyProperty(&S::mapNSStringProperty, "text"),
            allKinds([&](auto& o) { o.text = loneSurrogate; }), "0A 05 61 EF BF BD 62 00",
            [text](const rv::Value& v) { EXPECT_EQ(text(v), QStringLiteral("a\ufffdb")); } },
        { "trailing high surrogate becomes U+FFFD", onlyProperty(&S::mapNSStringProperty, "text"),
            allKinds([&](auto& o) { o.text = trailingHighSurrogate; }), "0A 04 61 EF BF BD 00",
            [text](const rv::Value& v) { EXPECT_EQ(text(v), QStringLiteral("a\ufffd")); } },
        { "array of strings", onlyProperty(&S::mapNSArrayProperty, "words"), allKinds([](auto& o) {
             o.words = QList<QString> { QStringLiteral("a"), QStringLiteral("b") };
         }),
            "0A 02 02 01 61 00 02 01 62 00 00",
            [](const rv::Value& v) {
                // The extra parentheses keep the macro from splitting its arguments at the comma
                // inside the braces.
                EXPECT_EQ(
                    rv::objectAs<LWAllKinds>(v)->words, (QList<QString> { QStringLiteral("a"), QStringLiteral("b") }));
            } },
        { "mutable array of a string and an object", onlyProperty(&S::mapNSMutableArrayProperty, "things"),
            allKinds([](auto& o) {
                // The inner object is not all-absent even though nothing was set in it: its own
                // list is present and empty, so it is written as 0A 00 00. The string before it is
                // a complete string record, 02 01 78 00.
                o.things = { rv::Value(QStringLiteral("x")), rv::Value(rv::ObjectPtr(std::make_shared<LWAllKinds>())) };
            }),
            "0A 02 02 01 78 00 0A 00 00 00",
            [](const rv::Value& v) {
                // The reference stays valid because the decoded value owns the object for the
                // whole check.
                const auto& things = rv::objectAs<LWAllKinds>(v)->things;
                ASSERT_EQ(things.size(), 2);
                EXPECT_EQ(std::get<QString>(things[0]), QStringLiteral("x"));
                EXPECT_TRUE(rv::objectAs<LWAllKinds>(things[1]));
            } },
        { "data", onlyProperty(&S::mapNSDataProperty, "blob"), allKinds([](auto& o) { o.blob = hexBytes("01 02"); }),
            "0A 02 01 02 00",
            [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->blob, hexBytes("01 02")); } },
        { "string mapped as nested object", onlyProperty(&S::mapObjectProperty, "nestedText"),
            allKinds([](auto& o) { o.nestedText = QStringLiteral("hi"); }), "0A 02 02 68 69 00 00",
            [](const rv::Value& v) { EXPECT_EQ(rv::objectAs<LWAllKinds>(v)->nestedText, QStringLiteral("hi")); } },
    };
}

TEST(RVRecordGoldenTest, EncodesAndDecodesTheGoldenRecords)
{
    for (const GoldenCase& c : goldenCases()) {
        SCOPED_TRACE(c.label);
        Error error;
        const std::optional<QByteArray> encoded = c.schema->serialize(c.object, &error);
        // Without encoded bytes the rest of the case cannot run, so a failure here ends the whole
        // test, later cases included. A mere mismatch of bytes or values lets the loop go on.
        ASSERT_TRUE(encoded) << error.toString().toStdString();
        // Compared as hex text, so a mismatch prints two readable strings.
        EXPECT_EQ(hexOf(*encoded), QLatin1String(c.hex));

        // Decoding starts from the golden text and not from the bytes just encoded, so an encoder
        // and a decoder that are wrong in the same way cannot hide each other.
        const QByteArray bytes = hexBytes(c.hex);
        quint64 cursor = 0;
        const std::optional<rv::Value> decoded = c.schema->parseNextObjectIn(bytes, cursor, &error);
        ASSERT_TRUE(decoded) << error.toString().toStdString();
        // The cursor must stand exactly behind the end byte, since the next object of a stream
        // would be read from there.
        EXPECT_EQ(cursor, quint64(bytes.size()));
        if (c.check)
            c.check(*decoded);
        // Encoding the decoded object again catches values lost in reading that the check does not
        // look at. If it fails, the empty fallback shows up as a mismatch instead of an exception.
        EXPECT_EQ(c.schema->serialize(*decoded).value_or(QByteArray()), bytes);
    }
}

// These records are accepted but would not be written in this form, so they are only decoded and
// never encoded again. A failed parse throws from value() and fails the test there.
TEST(RVRecordGoldenTest, DecodeOnlyRecords)
{
    LWCardsTestSchema cards;
    LWAllKindsTestSchema kinds;
    // Two ratings packed as two bytes: no writer produces it, but it reads.
    auto card
        = rv::objectAs<LWStudyCard>(cards.parse(hexBytes("0A 01 51 0B 01 41 0C 10 AC 02 11 02 01 02 00 00")).value());
    ASSERT_TRUE(card && card->studyStats());
    EXPECT_EQ(card->studyStats()->pastResultsBinaryData(), hexBytes("01 02"));

    // Tags in any order; a repeated tag sets its property again.
    card = rv::objectAs<LWStudyCard>(cards.parse(hexBytes("0B 01 41 0A 01 51 0A 01 52 00")).value());
    // The bytes set the bottom to A, the top to Q and then the top to R (52), so the last value
    // wins. The bottom, which came before both, must be left untouched.
    EXPECT_EQ(card->top(), QStringLiteral("R"));
    EXPECT_EQ(card->bottom(), QStringLiteral("A"));

    // Narrower properties truncate; a Boolean is read as a varint.
    auto object
        = rv::objectAs<LWAllKinds>(kinds.parse(hexBytes("15 82 80 80 80 20 16 81 80 80 80 10 12 AC 02 00")).value());
    // In 82 80 80 80 20 the last byte adds 32 * 2^28, which is 2^33, to the 2 of the first. In the
    // same way 81 80 80 80 10 is 2^32 + 1. The Boolean's AC 02 is 300: taking just one byte for it
    // would leave 02 behind to be read as a tag.
    ASSERT_TRUE(object);
    EXPECT_EQ(object->smallCount, 1); // zigzag 2^33 + 2 is 2^32 + 1
    EXPECT_EQ(object->smallSize, 1u); // 2^32 + 1
    EXPECT_TRUE(object->enabled);

    // Dates beyond what QDateTime holds are clamped, not refused.
    object = rv::objectAs<LWAllKinds>(kinds.parse(hexBytes("0F FF FF FF FF FF FF FF FF 7F 00")).value());
    ASSERT_TRUE(object && object->when);
    EXPECT_TRUE(object->when->isValid());
    // Eight bytes FF and one 7F carry 63 set bits, the largest signed number of seconds, which
    // would overflow when turned into milliseconds. Dividing by 1000 and multiplying again gives
    // the last whole second that fits, 9223372036854775000 ms.
    EXPECT_EQ(object->when->toMSecsSinceEpoch(), std::numeric_limits<qint64>::max() / 1000 * 1000);
    object = rv::objectAs<LWAllKinds>(kinds.parse(hexBytes("0F 80 80 80 80 80 80 80 80 80 01 00")).value());
    ASSERT_TRUE(object && object->when);
    EXPECT_TRUE(object->when->isValid());
    // The tenth byte sets only bit 63, which is the most negative number of seconds. Integer
    // division rounds towards zero, so the clamped value, -9223372036854775000 ms, stays just
    // inside the range.
    EXPECT_EQ(object->when->toMSecsSinceEpoch(), std::numeric_limits<qint64>::min() / 1000 * 1000);
}

} // namespace
