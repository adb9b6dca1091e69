// The card clipboard's payload: its bytes, its round trip, and clipboard contents that must be refused.
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWRecordTestSupport.h"
#include "LWReversedStudyCard.h"
#include "LWTopicCard.h"

#include <gtest/gtest.h>

namespace {

using Info = LWCopiedCardsPasteboardInfo;

// The bytes each payload opens with: tag 0x12, the length 0x20, then the identifier in Latin-1.
// The length is written out as a constant, so the expected bytes hold only for an identifier of
// exactly 32 characters.
QByteArray payloadHead()
{
    return hex("1220") + kCopyingDocumentIdentifier.toLatin1();
}

// The key 7 is not zero, so a key that got into the clipboard would show up, either as extra bytes
// in the golden comparison or as a non-zero key after decoding.
std::shared_ptr<LWStudyCard> card(const char* top, const char* bottom)
{
    return LWStudyCard::studyCardWithTop(QString::fromUtf8(top), QString::fromUtf8(bottom), 7);
}

// Gives null when the bytes are refused; callers that care about the reason pass an error to be
// filled in.
std::shared_ptr<Info> decode(const QByteArray& data, Error* error = nullptr)
{
    return Info::copiedCardsPasteboardInfoFromPasteboardData(data, error);
}

} // namespace

TEST(LWCopiedCardsPasteboardInfo, NewCardCopiedAloneIsTheDocumentedBytes)
{
    // The card's bytes hold its two texts, then tags 0x0C and 0x0D for the two directions'
    // statistics, written even though nothing was studied. The 0x14 0x00 after the card's end byte
    // is the empty name list, and the last 0x00 ends the payload.
    const std::optional<QByteArray> data = Info::pasteboardDataWithCards({ card("a", "b") }, QStringList(), kCopyingDocumentIdentifier);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data,
        payloadHead()
            + hex("1301"
                  "0A0161"
                  "0B0162"
                  "0C110000"
                  "0D110000"
                  "00"
                  "1400"
                  "00"));
    // Without known names tag 20 is left out, which differs from an empty list.
    const std::optional<QByteArray> unknown
        = Info::pasteboardDataWithCards({ card("a", "b") }, std::nullopt, kCopyingDocumentIdentifier);
    ASSERT_TRUE(unknown);
    // Dropping three bytes removes the name list (14 00) and the payload's end byte, and the added
    // 00 puts the end byte back. The reader must keep the two forms apart: a missing list reads as
    // no value, an empty one as an empty list.
    EXPECT_EQ(*unknown, data->chopped(3) + hex("00"));
    EXPECT_FALSE(decode(*unknown)->promisedImageFileNames().has_value());
    EXPECT_EQ(decode(*data)->promisedImageFileNames(), QStringList());
}

TEST(LWCopiedCardsPasteboardInfo, CardsTopicsStatisticsAndNamesComeBackWithoutKeys)
{
    auto studied = card("Q <img src=\"card-attachment://p.png\">", "A");
    auto stats = std::make_shared<LWStudyStats>(QList<qint64> { 1, 3, 2 });
    stats->setLastStudied(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    studied->setStudyStats(stats);
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("T"), 9);
    topic->setCards({ card("x", "y"), card("u", "v") });
    // Q.JPG is mentioned by no card but is still expected back, so the names travel as their own
    // list and are not collected from the card texts.
    const QStringList names { QStringLiteral("p.png"), QStringLiteral("Q.JPG") };

    const std::optional<QByteArray> data = Info::pasteboardDataWithCards({ studied, topic }, names, kCopyingDocumentIdentifier);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->contains("p.png\x12")) << "no image bytes, only names";
    Error error;
    const std::shared_ptr<Info> info = decode(*data, &error);
    ASSERT_TRUE(info) << error.toString().toStdString();
    EXPECT_EQ(info->transientDocumentIdentifier(), kCopyingDocumentIdentifier);
    EXPECT_EQ(info->promisedImageFileNames(), names);
    ASSERT_EQ(info->cards().size(), 2);
    auto first = std::dynamic_pointer_cast<LWStudyCard>(info->cards()[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->top(), studied->top());
    // Keys are not part of the payload, so a decoded card has key 0 although it was created with
    // 7.
    EXPECT_EQ(first->primaryKey(), 0);
    EXPECT_EQ(first->studyStats()->pastResults(), (QList<qint64> { 1, 3, 2 }));
    EXPECT_EQ(first->studyStats()->lastStudied(), stats->lastStudied());
    auto second = std::dynamic_pointer_cast<LWTopicCard>(info->cards()[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title(), QStringLiteral("T"));
    ASSERT_EQ(second->cards()->size(), 2);
    // Checking the last card of the topic also shows that the order of nested cards is kept.
    EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(second->cards()->at(1))->bottom(), QStringLiteral("v"));
    // Whatever is read writes back to the same bytes.
    EXPECT_EQ(Info::pasteboardDataWithCards(info->cards(), info->promisedImageFileNames(), kCopyingDocumentIdentifier), data);
}

TEST(LWCopiedCardsPasteboardInfo, CardsOfOtherClassesCannotBeWritten)
{
    Error error;
    // The wrapper is refused even though the card inside it could be written alone; the writer
    // does not fall back to the wrapped card.
    auto reversed = std::make_shared<LWReversedStudyCard>(card("a", "b"));
    EXPECT_FALSE(Info::pasteboardDataWithCards({ reversed }, QStringList(), kCopyingDocumentIdentifier, &error));
    EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
}

TEST(LWCopiedCardsPasteboardInfo, HostileClipboardContentsAreRefused)
{
    const QByteArray good = *Info::pasteboardDataWithCards({ card("a", "b") }, QStringList(), kCopyingDocumentIdentifier);
    // Opens a payload whose card list announces one card. Each round of the loop then adds a topic
    // titled "T" (0E 01 54) that again announces one card (0F 01), so every topic sits inside the
    // one before it.
    QByteArray deep = payloadHead() + hex("1301");
    for (int level = 0; level < RVDocumentSchema::kMaxNestingDepth; ++level)
        deep += hex("0E0154" "0F01");
    // Several cases rest on exact bytes. FF FF FF FF 0F is the varint for 4294967295, far more
    // than the bytes that follow, so a length or count has to be checked against the remaining
    // data. C3 starts a two-byte UTF-8 sequence that 28 cannot continue. The promised names spell
    // "..//x" and "..", which would lead out of a folder if used as file names.
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        { "nothing", QByteArray() },
        { "only an end byte", hex("00") },
        { "another payload after the first", good + good },
        { "a byte after the payload", good + hex("00") },
        { "a card record instead of a payload", hex("0A0161" "00") },
        { "a string record instead of a payload", hex("020161" "00") },
        { "statistics where cards belong", payloadHead() + hex("1301" "100100" "00" "00") },
        { "a payload inside the card list", payloadHead() + hex("1301" "1200" "00" "00") },
        { "an unknown tag", payloadHead() + hex("FF00") },
        { "an identifier longer than the data", hex("12FFFFFF0F") + kCopyingDocumentIdentifier.toLatin1() },
        { "more cards than bytes remain", payloadHead() + hex("13FFFFFFFF0F" "00") },
        { "a varint that never ends", payloadHead() + hex("13FFFFFFFFFFFFFFFFFFFFFF") },
        { "invalid UTF-8", hex("1202C328" "00") },
        { "a promised path", payloadHead() + hex("1301" "0A016100" "1401" "0205" "2E2E2F2F78" "00" "00") },
        { "a promised parent", payloadHead() + hex("1301" "0A016100" "1401" "0202" "2E2E" "00" "00") },
        { "topics nested deeper than any deck", deep },
    };
    for (const auto& hostile : cases) {
        // A fresh error for each case, so a domain left by an earlier failure cannot satisfy the
        // check below.
        Error error;
        EXPECT_FALSE(decode(hostile.data, &error)) << hostile.what;
        EXPECT_FALSE(error.domain().isEmpty()) << hostile.what << ": a failure always says why";
    }
    // The unchanged payload still decodes, so the cases built from it fail because of what was
    // added.
    ASSERT_TRUE(decode(good));
}

TEST(LWCopiedCardsPasteboardInfo, ImagesLoadOnlyWhenEveryNameHasBytes)
{
    // Stands in for the source document. The bytes contain the name, which lets the expected map
    // show that each image is stored under its own name; only missing.png has none.
    const auto reader = [](const QString& name) -> std::optional<QByteArray> {
        if (name == QLatin1String("missing.png"))
            return std::nullopt;
        return name.toUtf8() + "-bytes";
    };
    using Names = std::optional<QStringList>;
    EXPECT_EQ(Info::loadContentsOfImages(Names(), reader), (QMap<QString, QByteArray>()));
    // With no names there is nothing to read, so even a null reader gives an empty map. That is a
    // success, unlike the null reader with one name further down.
    EXPECT_EQ(Info::loadContentsOfImages(QStringList(), nullptr), (QMap<QString, QByteArray>()));
    EXPECT_EQ(Info::loadContentsOfImages(QStringList { QStringLiteral("a.png") }, reader),
        (QMap<QString, QByteArray> { { QStringLiteral("a.png"), "a.png-bytes" } }));
    EXPECT_FALSE(Info::loadContentsOfImages(QStringList { QStringLiteral("a.png") }, nullptr))
        << "no source document";
    // One unreadable image fails the whole load: the bytes of a.png are not handed back as a
    // partial result.
    EXPECT_FALSE(Info::loadContentsOfImages(QStringList { QStringLiteral("a.png"), QStringLiteral("missing.png") }, reader));
}
