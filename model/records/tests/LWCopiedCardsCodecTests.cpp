// The card clipboard's own writer and reader against the payload schema: the same bytes from the same
// cards, the same cards from the same bytes, one run or several; and the bytes the reader leaves to
// the schema, which still decode as the schema decodes them.
#include "LWCImageInventory.h"
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWCopiedCardsReader.h"
#include "LWCopiedCardsRecords.h"
#include "LWCopiedCardsWriter.h"
#include "LWDeckDocumentTestSupport.h"
#include "LWRecordTestSupport.h"
#include "LWReversedStudyCard.h"
#include "LWTopicCard.h"

#include <gtest/gtest.h>

namespace {

using Info = LWCopiedCardsPasteboardInfo;

// What the payload schema alone writes.
std::optional<QByteArray> schemaBytes(const LWCardList& cards, const std::optional<QStringList>& names)
{
    // Goes through the payload object and its schema only, never the clipboard's own writer, so
    // the result can serve as the reference for that writer.
    auto info = std::make_shared<Info>();
    info->setTransientDocumentIdentifier(kCopyingDocumentIdentifier);
    info->setCards(cards);
    info->setPromisedImageFileNames(names);
    return Info::_documentSchema().serialize(rv::ObjectPtr(info));
}

// What the payload schema alone reads: the payload and where reading ended.
std::shared_ptr<Info> schemaRead(const QByteArray& data, quint64& end)
{
    // The schema reads from the position it is given and moves it forward, so it has to start at
    // zero whatever the caller's variable held.
    end = 0;
    const std::optional<rv::Value> value = Info::_documentSchema().parseNextObjectIn(data, end);
    return value ? rv::objectAs<Info>(*value) : nullptr;
}

std::shared_ptr<LWStudyCard> card(const QString& top, const QString& bottom)
{
    return LWStudyCard::studyCardWithTop(top, bottom, 0);
}

std::shared_ptr<LWTopicCard> topic(std::optional<QString> title, LWCardList cards)
{
    auto topic = LWTopicCard::topicCardWithTitle(std::move(title), 0);
    topic->setCards(std::move(cards));
    return topic;
}

std::shared_ptr<LWStudyStats> stats(QList<qint64> ratings, std::optional<QDateTime> lastStudied)
{
    auto stats = std::make_shared<LWStudyStats>(std::move(ratings));
    stats->setLastStudied(std::move(lastStudied));
    return stats;
}

// Wraps one study card in the given number of topics, T0 innermost: two levels give T1 over T0
// over the card, and zero levels give the bare card.
std::shared_ptr<LWCard> nestedTopics(int levels)
{
    std::shared_ptr<LWCard> inner = card(QStringLiteral("deep"), QStringLiteral("down"));
    for (int level = 0; level < levels; ++level)
        inner = topic(QStringLiteral("T%1").arg(level), { inner });
    return inner;
}

// Cards of every kind, with images, for the runs: some hundreds of top-level cards.
LWCardList manyCards()
{
    LWCardList cards;
    for (int i = 0; i < 300; ++i) {
        // The image name cycles through p0.png to p6.png, so 300 cards show just seven different
        // names and each name comes back throughout the list.
        auto studied = card(QStringLiteral("Q%1 <img src=\"card-attachment://p%2.png\">").arg(i).arg(i % 7),
            QStringLiteral("A%1").arg(i));
        if (i % 3 == 0)
            studied->setStudyStats(stats({ 1, 2, 3, qint64(i % 3 + 1) }, QDateTime::fromSecsSinceEpoch(1600000000 + i, Qt::UTC)));
        // Every tenth card goes inside a topic together with a second card, so the list mixes 30
        // topics with 270 plain study cards.
        cards << (i % 10 == 0 ? std::shared_ptr<LWCard>(topic(QStringLiteral("T%1").arg(i), { studied, card("x", "y") }))
                              : std::shared_ptr<LWCard>(studied));
    }
    return cards;
}

struct CardsCase {
    const char* what;
    // A function rather than a finished list, so a case's cards are made only when its turn comes.
    std::function<LWCardList()> cards;
    // Whether the clipboard's own writer and reader take these cards, or leave them to the schema.
    bool ownCodec = true;
};

std::vector<CardsCase> cardsCases()
{
    return {
        { "the rich fixture deck", [] { return richDeck()->cards(); } },
        { "the new untitled deck", [] { return newUntitledDeck()->cards(); } },
        { "no cards", [] { return LWCardList(); } },
        { "missing sides", [] { return LWCardList { LWStudyCard::studyCardWithTop(std::nullopt, std::nullopt, 0) }; } },
        { "empty sides and an empty topic without a title",
            [] { return LWCardList { card(QString(), QString()), topic(std::nullopt, {}) }; } },
        { "nothing stored at all",
            [] {
                // A new study card already has statistics objects for both directions. They have
                // to be set to null here, or the card would still store two empty records.
                auto bare = LWStudyCard::studyCardWithTop(std::nullopt, std::nullopt, 0);
                bare->setStudyStats(nullptr);
                bare->setReverseStudyStats(nullptr);
                return LWCardList { bare };
            } },
        { "statistics in both directions, one missing, dates before 1970 and odd codes",
            [] {
                // Half a second before 1970 tests both a negative time and a fraction of a second;
                // the codes 0 and 5 further down lie outside the 1 to 3 used elsewhere in these
                // cases.
                auto both = card("a", "b");
                both->setStudyStats(stats({ 1, 2, 3, 3, 1 }, QDateTime::fromMSecsSinceEpoch(-500, Qt::UTC)));
                both->setReverseStudyStats(stats({ 0, 5, 2 }, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)));
                auto oneMissing = card("c", "d");
                oneMissing->setReverseStudyStats(nullptr);
                oneMissing->setStudyStats(stats({ 1 }, std::nullopt));
                return LWCardList { both, oneMissing };
            } },
        { "nested topics",
            [] {
                return LWCardList { topic(QStringLiteral("Outer"),
                    { card("a", "b"), topic(std::nullopt, {}), topic(QStringLiteral("x"), { topic(QStringLiteral("y"), { card("c", "d") }) }) }) };
            } },
        { "text beyond ASCII and a lone surrogate",
            [] {
                // 0xD800 is half of a surrogate pair and has no valid UTF-8 form, so this side
                // cannot be stored exactly as it is. The own writer must still produce the same
                // bytes for it as the schema.
                return LWCardList { card(QStringLiteral("Grüße 日本 😀"), QString(QChar(0xD800)) + QStringLiteral("x")) };
            } },
        { "images in every side, quoted three ways, some named twice or unusably",
            [] {
                // a.png appears in a card and again in a topic title, b.png has an upper-case
                // scheme and a path before the name, and ".." is no usable file name. Both routes
                // have to agree on which names count and in what order.
                return LWCardList { card(QStringLiteral("<img src=\"card-attachment://a.png\"><img src='CARD-ATTACHMENT://x/b.png'>"),
                                        QStringLiteral("|card-attachment:c.png| \"card-attachment://..\"")),
                    topic(QStringLiteral("<img src=\"card-attachment://a.png\">"),
                        { card(QStringLiteral("\"card-attachment://d.png\""), QString()) }) };
            } },
        { "topics nested deeper than the clipboard's own codec goes",
            [] { return LWCardList { nestedTopics(LWCopiedCardsWriter::kMaxDepth + 5) }; }, false },
    };
}

} // namespace

// Ties the lwCopiedCardsTag constants to the schema's own tag definitions. If a number changed on
// one side only, the bytes would be read as a different property.
TEST(LWCopiedCardsCodec, TagsAreThoseTheSchemasMap)
{
    namespace tag = lwCopiedCardsTag;
    const struct {
        quint8 tag;
        const char* className;
        const char* property;
    } mapped[] = {
        { tag::kTop, "LWStudyCard", "top" },
        { tag::kBottom, "LWStudyCard", "bottom" },
        { tag::kStudyStats, "LWStudyCard", "studyStats" },
        { tag::kReverseStudyStats, "LWStudyCard", "reverseStudyStats" },
        { tag::kTitle, "LWTopicCard", "title" },
        { tag::kTopicCards, "LWTopicCard", "cards" },
        { tag::kLastStudied, "LWStudyStats", "lastStudied" },
        { tag::kPastResults, "LWStudyStats", "pastResultsBinaryData" },
        { tag::kTransientDocumentIdentifier, "LWCopiedCardsPasteboardInfo", "transientDocumentIdentifier" },
        { tag::kCards, "LWCopiedCardsPasteboardInfo", "cards" },
        { tag::kPromisedImageFileNames, "LWCopiedCardsPasteboardInfo", "promisedImageFileNames" },
    };
    for (const auto& expected : mapped) {
        const RVDocumentTagDefinition* definition = Info::_documentSchema().tagDefinitionByTag(expected.tag);
        // Has to stop the test, as the next lines dereference the definition.
        ASSERT_NE(definition, nullptr) << int(expected.tag);
        EXPECT_EQ(definition->entityClassName(), QLatin1String(expected.className)) << int(expected.tag);
        EXPECT_EQ(definition->propertyName(), QLatin1String(expected.property)) << int(expected.tag);
    }
}

TEST(LWCopiedCardsCodec, WritesTheSchemasBytesAndReadsTheSchemasCards)
{
    // No list, an empty list and a filled list are three different states. The optional is
    // compared as a whole below, so reading an empty list back as an absent one would fail.
    const std::optional<QStringList> promised[] = { std::nullopt, QStringList(), QStringList { QStringLiteral("p.png"), QStringLiteral("q.png") } };
    for (const CardsCase& cardsCase : cardsCases()) {
        SCOPED_TRACE(cardsCase.what);
        const LWCardList cards = cardsCase.cards();
        for (const std::optional<QStringList>& names : promised) {
            const std::optional<QByteArray> expected = schemaBytes(cards, names);
            ASSERT_TRUE(expected);
            const std::optional<QByteArray> own = LWCopiedCardsWriter::payloadWithCards(cards, names, kCopyingDocumentIdentifier);
            // The own writer has to decline the cases marked for the schema, not write them
            // differently. The pasteboard call below must give the schema's bytes either way, so
            // callers do not notice which route was taken.
            EXPECT_EQ(own.has_value(), cardsCase.ownCodec);
            if (own) {
                EXPECT_EQ(*own, *expected);
            }
            EXPECT_EQ(Info::pasteboardDataWithCards(cards, names, kCopyingDocumentIdentifier), expected);

            quint64 end = 0;
            const std::shared_ptr<Info> fromSchema = schemaRead(*expected, end);
            ASSERT_TRUE(fromSchema);
            const std::optional<LWCopiedCardsReader::Payload> read = LWCopiedCardsReader::read(*expected);
            ASSERT_EQ(read.has_value(), cardsCase.ownCodec);
            const std::shared_ptr<Info> decoded = Info::copiedCardsPasteboardInfoFromPasteboardData(*expected);
            ASSERT_TRUE(decoded);
            // The reference is what the schema decoded, not the cards put in, because storing can
            // change them: a lone surrogate or a fraction of a second need not survive. When the
            // own reader declined, the schema's list stands in for its result, so that an empty
            // optional is not dereferenced.
            for (const LWCardList& got : { decoded->cards(), read ? read->cards : fromSchema->cards() })
                EXPECT_EQ(storedCards(got), storedCards(fromSchema->cards()));
            EXPECT_EQ(decoded->promisedImageFileNames(), names);
            EXPECT_EQ(decoded->transientDocumentIdentifier(), kCopyingDocumentIdentifier);
            EXPECT_EQ(decoded->imageNamesShownByCards(), LWCImageInventory::imageNamesUsedInCards(cards));
            if (read) {
                EXPECT_EQ(read->promisedImageFileNames, names);
                EXPECT_EQ(read->transientDocumentIdentifier, kCopyingDocumentIdentifier);
            }
        }

        // Promising what the cards show: the names are found as they are written.
        const QStringList shown = LWCImageInventory::imageNamesUsedInCards(cards);
        // Filled by the call below. The names must match the inventory in order as well as
        // content, since they are also written into the payload.
        QStringList names;
        EXPECT_EQ(Info::pasteboardDataWithCardsPromisingTheirImages(cards, kCopyingDocumentIdentifier, &names), schemaBytes(cards, shown));
        EXPECT_EQ(names, shown);
    }
}

TEST(LWCopiedCardsCodec, RunsOnSeveralThreadsGiveWhatOneRunGives)
{
    const LWCardList cards = manyCards();
    const QStringList shown = LWCImageInventory::imageNamesUsedInCards(cards);
    // Any seven neighbouring cards already show all seven names. Runs that cover different parts
    // of the list therefore find the same names again, and joining them must keep each name once,
    // in order of first appearance.
    ASSERT_EQ(shown.size(), 7);
    const std::optional<QByteArray> expected = schemaBytes(cards, shown);
    // The thread count may change how the work is divided but not the result: bytes, names and
    // cards are held against the same expected values each time.
    for (const int threads : { 1, 2, 3, 8 }) {
        SCOPED_TRACE(threads);
        QStringList names;
        EXPECT_EQ(LWCopiedCardsWriter::payloadWithCardsPromisingTheirImages(cards, kCopyingDocumentIdentifier, names, threads), expected);
        EXPECT_EQ(names, shown);
        const std::optional<LWCopiedCardsReader::Payload> read = LWCopiedCardsReader::read(*expected, threads);
        ASSERT_TRUE(read);
        EXPECT_EQ(storedCards(read->cards), storedCards(cards));
        EXPECT_EQ(read->imageNamesShownByCards, shown);
    }
    // A run that meets a card it cannot write leaves the whole payload to the schema.
    LWCardList withReversed = cards;
    // Placed deep in the list, so that many writable cards come before it and the refusal still
    // has to reach the final result.
    withReversed.insert(250, std::make_shared<LWReversedStudyCard>(card("r", "s")));
    EXPECT_FALSE(LWCopiedCardsWriter::payloadWithCards(withReversed, std::nullopt, kCopyingDocumentIdentifier, 3));
    // The schema cannot write this card either, so falling back to it also gives no data. The same
    // holds for a null card.
    EXPECT_FALSE(Info::pasteboardDataWithCards(withReversed, std::nullopt, kCopyingDocumentIdentifier));
    EXPECT_FALSE(Info::pasteboardDataWithCards({ card("a", "b"), nullptr }, std::nullopt, kCopyingDocumentIdentifier));
}

TEST(LWCopiedCardsCodec, OtherFormsAreLeftToTheSchemaWhichReadsThemAsBefore)
{
    // Tag 12 and length 20 hex, which is 32, so the identifier has to be 32 Latin-1 characters
    // long. The cases below add 13 01, a card list with one entry, and then spell out the card.
    const QByteArray head = hex("1220") + kCopyingDocumentIdentifier.toLatin1();
    const QByteArray canonical = *Info::pasteboardDataWithCards({ card("a", "b") }, std::nullopt, kCopyingDocumentIdentifier);
    const QByteArray cut = canonical.chopped(1);
    // Written by the schema, so that the bytes do not depend on how deep the own writer goes. One
    // level past the reader's limit is enough to make it decline.
    QByteArray deep = *schemaBytes({ nestedTopics(LWCopiedCardsReader::kMaxDepth + 1) }, std::nullopt);
    const struct {
        const char* what;
        QByteArray data;
        // The payload the schema makes of them, as written again; empty when it refuses them.
        QByteArray readsAs;
    } cases[] = {
        { "tags out of order", head + hex("1301" "0B0162" "0A0161" "0C110000" "0D110000" "00" "00"), canonical },
        { "a tag twice", head + hex("1301" "0A017A" "0A0161" "0B0162" "0C110000" "0D110000" "00" "00"), canonical },
        { "an all-absent card with a later tag", head + hex("1301" "010C00" "00"),
            *Info::pasteboardDataWithCards({ std::make_shared<LWStudyCard>() }, std::nullopt, kCopyingDocumentIdentifier) },
        { "the payload cut off before its end byte", cut, canonical },
        { "topics nested deeper than the own reader goes", deep, deep },
        { "only an end byte", hex("00"), {} },
        { "a byte after the payload", canonical + hex("00"), {} },
        { "invalid UTF-8 in a side", head + hex("1301" "0A01FF" "00" "00"), {} },
        { "statistics that hold nothing", head + hex("1301" "0C00" "00" "00"), {} },
        { "a promised name that is no string record", head + hex("1301" "0A016100" "1401" "0A016100" "00"), {} },
    };
    for (const auto& other : cases) {
        SCOPED_TRACE(other.what);
        // The own reader declines every row, even those the schema can read, so the decoding below
        // is the schema's work.
        EXPECT_FALSE(LWCopiedCardsReader::read(other.data));
        Error error;
        const std::shared_ptr<Info> decoded = Info::copiedCardsPasteboardInfoFromPasteboardData(other.data, &error);
        // Refused input must give a null payload together with a filled-in error. There are no
        // cards to compare, so the loop moves on.
        if (other.readsAs.isEmpty()) {
            EXPECT_FALSE(decoded);
            EXPECT_FALSE(error.domain().isEmpty());
            continue;
        }
        ASSERT_TRUE(decoded) << error.toString().toStdString();
        EXPECT_EQ(Info::pasteboardDataWithCards(decoded->cards(), decoded->promisedImageFileNames(), kCopyingDocumentIdentifier),
            other.readsAs);
        // The image names must be there on the schema's route too, although no own reader
        // collected them along the way.
        EXPECT_EQ(decoded->imageNamesShownByCards(), LWCImageInventory::imageNamesUsedInCards(decoded->cards()));
    }
}

TEST(LWCopiedCardsCodec, CountsAreHeldAgainstTheBytesBeforeAnythingIsMade)
{
    // A card list that claims as many cards as bytes remain, with nothing behind the claim, and
    // statistics that claim more packed bytes than there are.
    const QByteArray head = hex("1220") + kCopyingDocumentIdentifier.toLatin1();
    QByteArray claim = head + hex("13");
    // FFFF03 is the varint for 65535, more cards than the 60000 bytes that follow could hold even
    // at one byte each. In the second input FF7F claims 16383 packed bytes with three left.
    claim += QByteArray::fromHex("FFFF03") + QByteArray(60000, char(0x01));
    for (const QByteArray& data : { claim, QByteArray(head + hex("1301" "0C11FF7F" "00" "00" "00")) }) {
        EXPECT_FALSE(LWCopiedCardsReader::read(data));
        // The schema has to refuse these as well; otherwise the fallback would accept what the own
        // reader turned down.
        EXPECT_FALSE(Info::copiedCardsPasteboardInfoFromPasteboardData(data));
    }
}
