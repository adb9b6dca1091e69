// Delimited streams and the cursor: record boundaries, lone end bytes, cut-off records, compression, and
// randomised round trips of deep card trees.

#include "RVSnappy.h"
#include "RVTestFixtures.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// A failed write is recorded with EXPECT rather than ASSERT, because ASSERT returns without a
// value and cannot be used in a function that returns bytes. The caller then goes on with an empty
// array.
QByteArray streamOf(const RVDocumentSchema& schema, const rv::Array& objects)
{
    Error error;
    const std::optional<QByteArray> bytes = schema.serializeDelimited(objects, &error);
    EXPECT_TRUE(bytes) << error.toString().toStdString();
    return bytes.value_or(QByteArray());
}

TEST(RVRecordStreamTest, DelimitedStreamsKeepRecordsInOrder)
{
    LWCardsTestSchema schema;
    auto topic = std::make_shared<LWTopicCard>();
    topic->setTitle(QStringLiteral("abc"));
    auto card = std::make_shared<LWStudyCard>();
    card->setTop(QStringLiteral("Q"));
    const rv::Array objects = { topic, std::make_shared<LWStudyCard>(), QStringLiteral("hi"), card };

    const QByteArray bytes = streamOf(schema, objects);
    // The topic takes bytes 0 to 7: tag 0E (14, title), length 3, "abc", tag 0F (15, cards), count
    // 0 and the end byte. The card with nothing set is bytes 8 to 10, the string 11 to 15 and the
    // last card 16 to 19. The offsets in the next test come from this layout.
    EXPECT_EQ(hexOf(bytes), QStringLiteral("0E 03 61 62 63 0F 00 00 01 0A 00 02 02 68 69 00 0A 01 51 00"));
    Error error;
    const std::optional<rv::Array> decoded = schema.parseDelimited(bytes, &error);
    ASSERT_TRUE(decoded) << error.toString().toStdString();
    ASSERT_EQ(decoded->size(), 4u);
    EXPECT_EQ(rv::objectAs<LWTopicCard>((*decoded)[0])->title(), QStringLiteral("abc"));
    EXPECT_TRUE(rv::objectAs<LWStudyCard>((*decoded)[1])); // all absent, then the next record reads normally
    EXPECT_EQ(std::get<QString>((*decoded)[2]), QStringLiteral("hi"));
    EXPECT_EQ(rv::objectAs<LWStudyCard>((*decoded)[3])->top(), QStringLiteral("Q"));

    // Reading record by record with one cursor, as a document reads its leading records.
    quint64 cursor = 0;
    // The cursor is passed by reference and is left just past the end byte of the record read, so
    // the next call starts at the next record.
    EXPECT_TRUE(schema.parseNextObjectIn(bytes, cursor));
    EXPECT_EQ(cursor, 8u);
    EXPECT_TRUE(schema.parseNextObjectIn(bytes, cursor));
    EXPECT_EQ(cursor, 11u);

    // No objects and no bytes stand for each other without an error, while missing data is an
    // error.
    EXPECT_EQ(streamOf(schema, {}), QByteArray());
    EXPECT_EQ(schema.parseDelimited(QByteArray()).value().size(), 0u);
    EXPECT_FALSE(schema.parseDelimited(std::nullopt, &error));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Data must not be nil to parse."));
}

TEST(RVRecordStreamTest, RecordsReadInRunsFromTheirCountedStarts)
{
    LWCardsTestSchema schema;
    auto topic = std::make_shared<LWTopicCard>();
    topic->setTitle(QStringLiteral("abc"));
    auto card = std::make_shared<LWStudyCard>();
    card->setTop(QStringLiteral("Q"));
    const QByteArray bytes = streamOf(schema, { topic, std::make_shared<LWStudyCard>(), QStringLiteral("hi"), card });
    // Counting finds where records begin without handing back objects. Those places are what
    // parseRecordsAt takes, so a long stream can be read in separate runs.
    const std::optional<std::vector<quint64>> starts = schema.delimitedRecordStarts(bytes);
    ASSERT_TRUE(starts);
    EXPECT_EQ(*starts, (std::vector<quint64> { 0, 8, 11, 16 }));

    // A run covers the records from first up to but not including last, and end is the offset
    // where its final record must stop. Run 1 to 3 holds the records at 8 and 11 and ends at 16.
    // Run 2 to 2 is empty, so its end equals its own start, 11.
    const struct {
        size_t first;
        size_t last;
        quint64 end;
        std::optional<size_t> objects; // none: the run is refused
    } runs[] = {
        { 0, 4, 20, 4 },
        { 1, 3, 16, 2 },
        { 2, 2, 11, 0 },
        { 0, 2, 12, std::nullopt }, // the last record does not end where the run says
        { 3, 4, 19, std::nullopt },
        { 0, 5, 20, std::nullopt }, // more records than places
        { 3, 1, 20, std::nullopt },
    };
    for (const auto& run : runs) {
        const std::optional<rv::Array> read = schema.parseRecordsAt(bytes, *starts, run.first, run.last, run.end);
        // Comparing optional sizes lets one check cover both outcomes, since a refused run equals
        // a row without a count.
        EXPECT_EQ(read ? std::optional<size_t>(read->size()) : std::nullopt, run.objects)
            << run.first << "-" << run.last;
    }
    EXPECT_EQ(rv::objectAs<LWStudyCard>(schema.parseRecordsAt(bytes, *starts, 3, 4, 20)->front())->top(),
        QStringLiteral("Q"));
    // A place inside a record is no start.
    EXPECT_FALSE(schema.parseRecordsAt(bytes, { 0, 9 }, 0, 2, 20));
    // A cut-off stream gives the places counting reached; the last run then does not read.
    const QByteArray cut = bytes.left(18);
    // Eighteen bytes stop after 0A 01, so the last card's top claims one byte that is not there.
    const std::optional<std::vector<quint64>> cutStarts = schema.delimitedRecordStarts(cut);
    ASSERT_TRUE(cutStarts);
    EXPECT_FALSE(schema.parseRecordsAt(cut, *cutStarts, 0, cutStarts->size(), 18));
}

TEST(RVRecordStreamTest, LoneEndBytes)
{
    LWCardsTestSchema schema;
    struct Case {
        const char* label;
        const char* hex;
        std::optional<size_t> objects; // none: the stream fails
    };
    // The bytes 0A 01 51 00 are one complete card, and its closing 00 belongs to it. A further 00
    // is a record of its own with nothing in it, accepted as the final byte of the stream and
    // nowhere else.
    const std::vector<Case> cases = {
        { "only an end byte", "00", 0 },
        { "end byte as the last byte", "0A 01 51 00 00", 1 },
        { "end byte first, records after it", "00 0A 01 51 00", std::nullopt },
        { "end byte between records", "0A 01 51 00 00 0A 01 52 00", std::nullopt },
        { "two end bytes at the end", "0A 01 51 00 00 00", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Error error;
        const std::optional<rv::Array> decoded = schema.parseDelimited(hexBytes(c.hex), &error);
        // This has to stop the case on a mismatch, because the branch below dereferences c.objects
        // whenever decoding succeeded.
        ASSERT_EQ(decoded.has_value(), c.objects.has_value());
        if (decoded) {
            EXPECT_EQ(decoded->size(), *c.objects);
        } else {
            EXPECT_TRUE(error.localizedDescription()->startsWith(QStringLiteral("Error parsing binary data: ")));
        }
    }
    EXPECT_EQ(schema.parseDelimited(hexBytes("00 0A 01 51 00")).has_value(), false);
    Error error;
    schema.parseDelimited(hexBytes("0A 01 51 00 00 0A 01 52 00"), &error);
    // The first card fills offsets 0 to 3 of the nine bytes. The lone end byte is at 4, which
    // leaves offsets 5 to 8, the four bytes the message counts.
    EXPECT_EQ(error.localizedDescription(),
        QStringLiteral(
            "Error parsing binary data: the record at offset 4 is only an end byte, but 4 more bytes follow"));

    // One record at a time, a lone end byte is nothing without an error, and so is the end of the data.
    quint64 cursor = 0;
    // The failure above filled the error, so it is emptied first. The comparisons below then show
    // that neither call reports one.
    error = Error();
    // The lone end byte is consumed even though no object comes back. A caller can tell this from
    // the end of the data by the cursor, which moves here and stays put below.
    EXPECT_FALSE(schema.parseNextObjectIn(hexBytes("00 0A"), cursor, &error));
    EXPECT_EQ(cursor, 1u);
    EXPECT_EQ(error, Error());
    cursor = 2;
    EXPECT_FALSE(schema.parseNextObjectIn(hexBytes("00 0A"), cursor, &error));
    EXPECT_EQ(cursor, 2u);
    EXPECT_EQ(error, Error());
}

TEST(RVRecordStreamTest, RecordCutOffBeforeItsEndByteKeepsWhatWasRead)
{
    LWCardsTestSchema schema;
    quint64 cursor = 0;
    // Tag 0A gives the top "Q" and tag 0B the bottom "A", then the data stops where the end byte
    // would be. The cut falls between values, so both are kept and the cursor rests at the end, 6.
    const QByteArray bytes = hexBytes("0A 01 51 0B 01 41");
    const auto card = rv::objectAs<LWStudyCard>(schema.parseNextObjectIn(bytes, cursor).value());
    EXPECT_EQ(card->top(), QStringLiteral("Q"));
    EXPECT_EQ(card->bottom(), QStringLiteral("A"));
    EXPECT_EQ(cursor, 6u);
}

TEST(RVRecordStreamTest, CompressedStreamIsRawSnappyOfTheRecords)
{
    LWCardsTestSchema schema;
    rv::Array objects;
    for (int i = 0; i < 50; ++i) {
        auto card = std::make_shared<LWStudyCard>();
        card->setTop(QStringLiteral("<p>question %1</p>").arg(i));
        objects.push_back(card);
    }
    Error error;
    const std::optional<QByteArray> compressed = schema.serializeDelimitedAndCompress(objects, &error);
    ASSERT_TRUE(compressed) << error.toString().toStdString();
    // Plain decompression must give exactly the uncompressed stream, so no header or length may be
    // added around the block.
    EXPECT_EQ(RVSnappy::uncompressData(compressed), streamOf(schema, objects));
    // An empty list gives no bytes at all, not a Snappy block that claims zero bytes.
    EXPECT_EQ(schema.serializeDelimitedAndCompress(rv::Array()), QByteArray());
}

// Random card trees with one spine reaching `depth` levels. Texts mix ASCII, two- and three-byte
// characters, pairs outside the basic plane and a leading U+FEFF.
class RandomCards {
public:
    // A seed repeats its trees within one build. Another compiler or standard library may produce
    // different ones, as C++ fixes neither the distribution's algorithm nor the order in which
    // arguments are evaluated.
    explicit RandomCards(std::mt19937::result_type seed)
        : m_random(seed)
    {
    }

    // Recursion follows the spine down to a study card at depth 1. Side trees may grow side trees
    // too, but they die out: a topic has 1.5 siblings on average, one in four is a tree, and such
    // a tree has one topic on its own spine on average, so a topic leads to about 0.375 further
    // ones.
    std::shared_ptr<LWCard> tree(int depth)
    {
        if (depth <= 1)
            return studyCard();
        auto topic = std::make_shared<LWTopicCard>();
        topic->setTitle(optionalText());
        QList<std::shared_ptr<LWCard>> cards;
        const int siblings = pick(0, 3);
        for (int i = 0; i < siblings; ++i)
            cards.push_back(pick(0, 3) == 0 ? tree(pick(1, 3)) : studyCard());
        // The upper bound includes the size itself, so the spine may come before, between or after
        // its siblings.
        cards.insert(pick(0, int(cards.size())), tree(depth - 1));
        topic->setCards(std::move(cards));
        return topic;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // One text in five is absent. A length of zero can also be drawn, which gives a present but
    // empty text, a different value from an absent one.
    std::optional<QString> optionalText()
    {
        if (pick(0, 4) == 0)
            return std::nullopt;
        // The pieces are strings, not single characters, because U+1F600 takes two UTF-16 units.
        // The index drawn below runs from 0 to 7 and must change with the number of pieces.
        static const char16_t* const kPieces[]
            = { u"a", u"Z", u" ", u"<b>", u"\u00e9", u"\u4e2d", u"\U0001F600", u"\n" };
        QString text = pick(0, 9) == 0 ? QStringLiteral("\ufeff") : QString();
        const int length = pick(0, 40);
        for (int i = 0; i < length; ++i)
            text += QString::fromUtf16(kPieces[pick(0, 7)]);
        return text;
    }

    std::shared_ptr<LWStudyStats> stats()
    {
        if (pick(0, 2) == 0)
            return nullptr;
        auto stats = std::make_shared<LWStudyStats>();
        // Both bounds fit a 32-bit int and reach about 63 years either side of 1970, so negative
        // seconds are covered. The values are whole seconds, matching the precision the schema
        // maps.
        if (pick(0, 3) != 0)
            stats->setLastStudied(QDateTime::fromSecsSinceEpoch(pick(-2000000000, 2000000000), Qt::UTC));
        if (pick(0, 3) != 0) {
            QByteArray data;
            for (int i = pick(0, 12); i > 0; --i)
                data.append(char(pick(0, 255)));
            stats->setPastResultsBinaryData(data);
        }
        return stats;
    }

    std::shared_ptr<LWCard> studyCard()
    {
        auto card = std::make_shared<LWStudyCard>();
        card->setTop(optionalText());
        card->setBottom(optionalText());
        card->setStudyStats(stats());
        card->setReverseStudyStats(stats());
        return card;
    }

    std::mt19937 m_random;
};

TEST(RVRecordStreamTest, RandomDeepTreesRoundTrip)
{
    LWCardsTestSchema schema;
    for (const std::mt19937::result_type seed : { 1u, 2u, 3u, 4u, 5u }) {
        SCOPED_TRACE(seed);
        RandomCards random(seed);
        rv::Array trees;
        for (int i = 0; i < 4; ++i)
            trees.push_back(random.tree(50));

        const QByteArray bytes = streamOf(schema, trees);
        Error error;
        const std::optional<rv::Array> decoded = schema.parseDelimited(bytes, &error);
        ASSERT_TRUE(decoded) << error.toString().toStdString();
        // The loop below indexes both lists together, so a difference in size must end the test
        // here.
        ASSERT_EQ(decoded->size(), trees.size());
        // Every encoded value takes part in the bytes, so equal bytes mean equal trees.
        EXPECT_EQ(streamOf(schema, *decoded), bytes);
        for (size_t i = 0; i < trees.size(); ++i)
            EXPECT_EQ(schema.serialize((*decoded)[i]), schema.serialize(trees[i]));
    }
}

} // namespace
