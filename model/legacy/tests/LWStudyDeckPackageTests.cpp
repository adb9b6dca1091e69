// The study-deck package of the second version: what it writes, what it reads back, and the packages
// it refuses.

#include "LWCDeckDocumentPersistence.h"
#include "LWDeckDocument.h"
#include "LWJSONDate.h"
#include "LWLegacyJSON.h"
#include "LWLegacyTestSupport.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A null identifier leaves the card as the factory made it; the test is isNull, so an empty but
// non-null string would still be set.
std::shared_ptr<LWStudyCard> studyCard(const QString& identifier, const QString& top, const QString& bottom)
{
    auto card = LWStudyCard::studyCardWithTop(top, bottom, 0);
    if (!identifier.isNull())
        card->setLegacyIdentifier(identifier);
    return card;
}

// One deck with both card kinds: c1 at the top level, rated in both directions, and c2 inside the
// topic t1, never studied. Tests depend on the order c1, c2 and on c2 having no ratings.
std::shared_ptr<LWDeck> sampleDeck()
{
    auto rated = studyCard(QStringLiteral("c1"), QStringLiteral("<b>hola</b>"), QStringLiteral("hello"));
    // The last rating, 3, is what the tests later expect to read as unsure.
    auto forward = std::make_shared<LWStudyStats>(QList<qint64> { 1, 2, 3 });
    // The offset of 3600 seconds and the 250 ms are deliberate: a reader that lost either would
    // give another instant than 20:05:09.250 UTC.
    forward->setLastStudied(QDateTime(QDate(2015, 3, 4), QTime(21, 5, 9, 250), QTimeZone(3600)));
    rated->setStudyStats(forward);
    rated->setReverseStudyStats(std::make_shared<LWStudyStats>(QList<qint64> { 2 }));
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("Verbs"), 0);
    topic->setLegacyIdentifier(QStringLiteral("t1"));
    topic->setCards({ studyCard(QStringLiteral("c2"), QStringLiteral("ser"), QStringLiteral("to be")) });
    auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Spanish"), QStringLiteral("deck1"));
    deck->setCards({ rated, topic });
    deck->setTopPreferredLocaleIdentifier(QStringLiteral("es"));
    deck->setPreferredStudyDirection(2);
    return deck;
}

// Flattens the deck, going down into topics, so a card nested in t1 follows the top-level card
// before it.
QList<std::shared_ptr<LWStudyCard>> studyCards(const LWDeck& deck)
{
    LWStudyCardList cards;
    LWTopicCard::findAllStudyCardsIn(deck.cards(), cards);
    return cards;
}

// Writes with one document and reads with a second, so what comes back is from the disk and not
// from the writer's memory. Failures use EXPECT, because ASSERT needs a function that returns
// void; the result may therefore be null, and callers must assert it before use.
std::shared_ptr<LWDeck> saveAndRead(const std::shared_ptr<LWDeck>& deck, const QString& package)
{
    LWDeckDocument writer { QUrl::fromLocalFile(package) };
    writer.openNewDocumentWithDeck(deck);
    Error error;
    EXPECT_TRUE(writer.saveAndClose(&error)) << error.toString().toStdString();
    LWDeckDocument reader { QUrl::fromLocalFile(package) };
    EXPECT_TRUE(reader.synchronousOpenExistingDocument(&error)) << error.toString().toStdString();
    // The deck is held here before the reader closes, so the caller keeps it after both documents
    // are gone.
    std::shared_ptr<LWDeck> read = reader.deck();
    reader.discardChangesAndClose();
    return read;
}

} // namespace

TEST(LWStudyDeckPackage, SavedPackageHoldsTheFormatAndReadsBackEqual)
{
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("deck1.studydeck"));
    const std::shared_ptr<LWDeck> read = saveAndRead(sampleDeck(), package);
    ASSERT_TRUE(read);

    // The small files are compared as raw bytes: plain text, with no newline at the end.
    EXPECT_EQ(lwFixtureFileBytes(package + QStringLiteral("/version")), QByteArray("1"));
    EXPECT_EQ(lwFixtureFileBytes(package + QStringLiteral("/title")), QByteArray("Spanish"));
    EXPECT_EQ(lwFixtureFileBytes(package + QStringLiteral("/studydirection")), QByteArray("2"));
    // Two decimals, so one half would be stored as 0.50. The expected value comes from the deck
    // read back, which ties the file to the ratings that survived the round trip.
    EXPECT_EQ(lwFixtureFileBytes(package + QStringLiteral("/progress")), QByteArray::number(read->studyProgress(), 'f', 2));
    // Both sides are parsed first, so key order and white space do not matter; the nesting of c2
    // under t1 and the order of the entries do.
    EXPECT_EQ(QJsonDocument::fromJson(lwFixtureFileBytes(package + QStringLiteral("/toc.json"))).array(),
        QJsonDocument::fromJson(R"([{"identifier":"c1","type":"s"},{"identifier":"t1","type":"t","cards":[{"identifier":"c2","type":"s"}]}])").array());
    // The forward ratings are stored under "default", and the date is compared as text, in the
    // form lwJSONRepresentation gives it.
    const QJsonObject stats = QJsonDocument::fromJson(lwFixtureFileBytes(package + QStringLiteral("/stats/c1.stats"))).object();
    EXPECT_EQ(stats.value(QStringLiteral("default")).toObject().value(QStringLiteral("laststudied")).toString(),
        lwJSONRepresentation(QDateTime(QDate(2015, 3, 4), QTime(21, 5, 9, 250), QTimeZone(3600))));
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/stats/c2.stats"))) << "never studied: no file";
    // The suffix is appended to the package path, so the preview is a sibling,
    // deck1.studydeck.deckpreview, and not part of the package.
    EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral(".deckpreview")));

    EXPECT_EQ(read->legacyTitle(), QStringLiteral("Spanish"));
    EXPECT_EQ(read->legacyIdentifier(), QStringLiteral("deck1"));
    EXPECT_EQ(read->topPreferredLocaleIdentifier(), QStringLiteral("es"));
    // The sample deck sets no locale for the bottom side, and it must come back as absent.
    EXPECT_FALSE(read->bottomPreferredLocaleIdentifier());
    EXPECT_EQ(read->preferredStudyDirection(), 2);
    const auto cards = studyCards(*read);
    // Stops the test here on a wrong count, since the lines below index both cards.
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->top(), QStringLiteral("<b>hola</b>"));
    EXPECT_EQ(cards[0]->studyStats()->pastResults(), (QList<qint64> { 1, 2, 3 }));
    EXPECT_TRUE(cards[0]->studyStats()->isUnsureAboutMostRecentResult());
    // Compared as milliseconds since the epoch: the instant must survive, whatever time zone the
    // read date carries.
    EXPECT_EQ(cards[0]->studyStats()->lastStudied()->toMSecsSinceEpoch(),
        QDateTime(QDate(2015, 3, 4), QTime(21, 5, 9, 250), QTimeZone(3600)).toMSecsSinceEpoch());
    EXPECT_EQ(cards[0]->reverseStudyStats()->pastResults(), (QList<qint64> { 2 }));
    EXPECT_EQ(cards[1]->bottom(), QStringLiteral("to be"));
    // A card with no stats file still has a statistics object to call, one with no ratings.
    EXPECT_EQ(cards[1]->studyStats()->numberOfRatings(), 0);
    EXPECT_FALSE(cards[0]->versionHistory().isEmpty());
}

// Identifiers name the card files, so absent, repeated or path-like ones must not cost a card or
// place a file elsewhere.
TEST(LWStudyDeckPackage, UntitledDeckAndCardsWithoutOrSharingIdentifiersSurvive)
{
    QTemporaryDir folder;
    auto deck = LWDeck::legacyDeckWithTitle(std::nullopt, QStringLiteral("d"));
    // Two cards have no identifier, two share one, and the last has one that reads as a path.
    // Every card has its own text, so a lost or overwritten card shows.
    deck->setCards({ studyCard(QString(), QStringLiteral("a"), QStringLiteral("1")),
        studyCard(QString(), QStringLiteral("b"), QStringLiteral("2")),
        studyCard(QStringLiteral("same"), QStringLiteral("c"), QStringLiteral("3")),
        studyCard(QStringLiteral("same"), QStringLiteral("d"), QStringLiteral("4")),
        studyCard(QStringLiteral("../../escape"), QStringLiteral("e"), QStringLiteral("5")) });
    const std::shared_ptr<LWDeck> read = saveAndRead(deck, folder.filePath(QStringLiteral("d.studydeck")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->legacyTitle(), QString());
    // The order is checked along with the texts: if both "same" cards went to one file, "c" or "d"
    // would appear twice or not at all.
    QStringList tops;
    for (const auto& card : studyCards(*read))
        tops << card->top().value_or(QString());
    EXPECT_EQ(tops, (QStringList { "a", "b", "c", "d", "e" }));
    // From the package's cards folder, ../../escape.card would land beside the package, in the
    // temporary folder itself.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("escape.card"))));
}

// The smallest package that opens: a version and an empty table of contents. An empty list is a
// valid deck, unlike a missing one.
TEST(LWStudyDeckPackage, PackageWithoutTitleFileReadsAsUntitled)
{
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("x.studydeck"));
    lwWriteFixtureFile(package + QStringLiteral("/version"), "1");
    lwWriteFixtureFile(package + QStringLiteral("/toc.json"), "[]");
    LWDeckDocument document { QUrl::fromLocalFile(package) };
    ASSERT_TRUE(document.synchronousOpenExistingDocument());
    EXPECT_EQ(document.deck()->legacyTitle(), QString());
    // Nothing in this package describes a cover, so the deck must fall back to the default icon.
    EXPECT_EQ(document.deck()->coverStyle()->iconName(), LWCoverStyle::defaultIconName());
    document.discardChangesAndClose();
}

// Each row has just enough files to reach one failure. Code 1001 is for an unsupported version,
// 1000 for damaged content.
TEST(LWStudyDeckPackage, ReadFailuresNameTheirCause)
{
    struct Row {
        const char* name;
        // Paths are relative to the package folder.
        QList<std::pair<QString, QByteArray>> files;
        qint64 code;
        QString description;
    };
    // A readable card, so that the row using it can fail only on its statistics.
    const QByteArray card = R"({"type":"s","top":"q","bottom":"a","versionhistory":[]})";
    // A missing version file counts as version 0, hence the number in its message. The table of
    // contents is read strictly: one bad UTF-8 byte makes it count as missing, while the same byte
    // in a card file is mended. Errors about a type or statistics name the identifier, "a", but
    // errors about a card name its file, "a.card" or "t.topic".
    const QList<Row> rows = {
        { "version 2", { { "version", "2" }, { "toc.json", "[]" } }, 1001,
            "Unsupported document version: 2 (supported is only version 1)." },
        { "no version", { { "toc.json", "[]" } }, 1001, "Unsupported document version: 0 (supported is only version 1)." },
        { "no toc", { { "version", "1" } }, 1000, "Missing table of contents" },
        { "toc not a list", { { "version", "1" }, { "toc.json", "{}" } }, 1000, "Missing table of contents" },
        { "toc with bad UTF-8", { { "version", "1" }, { "toc.json", "[\"\xff\"]" } }, 1000, "Missing table of contents" },
        { "entry without type", { { "version", "1" }, { "toc.json", R"([{"identifier":"a"}])" } }, 1000, "Invalid toc entry" },
        { "unsafe identifier", { { "version", "1" }, { "toc.json", R"([{"identifier":"../a","type":"s"}])" } }, 1000,
            "Invalid toc entry" },
        { "unknown type", { { "version", "1" }, { "toc.json", R"([{"identifier":"a","type":"x"}])" } }, 1000,
            "Unknown card type: a" },
        { "missing card", { { "version", "1" }, { "toc.json", R"([{"identifier":"a","type":"s"}])" } }, 1000,
            "Missing card: a.card" },
        { "card without bottom", { { "version", "1" }, { "toc.json", R"([{"identifier":"a","type":"s"}])" }, { "cards/a.card", R"({"top":"q"})" } },
            1000, "Malformed card: a.card" },
        { "topic without cards", { { "version", "1" }, { "toc.json", R"([{"identifier":"t","type":"t"}])" }, { "cards/t.topic", R"({"title":"T"})" } },
            1000, "Malformed card: t.topic" },
        { "stats without reverse",
            { { "version", "1" }, { "toc.json", R"([{"identifier":"a","type":"s"}])" }, { "cards/a.card", card },
                { "stats/a.stats", R"({"default":{}})" } },
            1000, "Malformed study statistics for card: a" },
    };
    for (const Row& row : rows) {
        // A new folder for each row, so no file of an earlier row can hide a missing one.
        QTemporaryDir folder;
        const QString package = folder.filePath(QStringLiteral("p.studydeck"));
        QDir().mkpath(package);
        for (const auto& [name, bytes] : row.files)
            lwWriteFixtureFile(package + QLatin1Char('/') + name, bytes);
        LWDeckDocument document { QUrl::fromLocalFile(package) };
        Error error;
        EXPECT_FALSE(document.synchronousOpenExistingDocument(&error)) << row.name;
        // A refused package must leave the document closed, so the loop has nothing to close.
        EXPECT_FALSE(document.isOpen()) << row.name;
        EXPECT_EQ(error.domain(), QStringLiteral("DeckDocumentPersistence")) << row.name;
        EXPECT_EQ(error.code(), row.code) << row.name;
        EXPECT_EQ(error.localizedDescription(), row.description) << row.name;
    }
}

// The counterpart of the refusals above: damage inside a card's text or ratings is mended, and the
// deck still opens.
TEST(LWStudyDeckPackage, CardFilesReadLenientlyAndRatingsOutsideTheScaleReadAsUnsure)
{
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("p.studydeck"));
    // A newline after the number is accepted, though saving writes none.
    lwWriteFixtureFile(package + QStringLiteral("/version"), "1\n");
    lwWriteFixtureFile(package + QStringLiteral("/title"), "T");
    lwWriteFixtureFile(package + QStringLiteral("/toc.json"), R"([{"identifier":"a","type":"s"}])");
    lwWriteFixtureFile(package + QStringLiteral("/cards/a.card"), "{\"top\":\"x\xffy\",\"bottom\":\"\\u12\",\"type\":\"s\"}");
    // An empty "reverse" object is enough; leaving the key out is an error. A null date is
    // accepted too.
    lwWriteFixtureFile(package + QStringLiteral("/stats/a.stats"),
        R"({"default":{"pastresults":[{"rating":0},{"rating":"1"},{"rating":7}],"laststudied":null},"reverse":{}})");
    LWDeckDocument document { QUrl::fromLocalFile(package) };
    Error error;
    ASSERT_TRUE(document.synchronousOpenExistingDocument(&error)) << error.toString().toStdString();
    const auto cards = studyCards(*document.deck());
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->top(), QStringLiteral("x\uFFFDy"));
    EXPECT_EQ(cards[0]->bottom(), QStringLiteral("\uFFFD12"));
    // 0 and 7 lie outside the scale and read as 3, while the string "1" reads as the number 1.
    EXPECT_EQ(cards[0]->studyStats()->pastResults(), (QList<qint64> { 3, 1, 3 }));
    EXPECT_TRUE(cards[0]->studyStats()->isUnsureAboutMostRecentResult());
    EXPECT_EQ(cards[0]->reverseStudyStats()->numberOfRatings(), 0);
    document.discardChangesAndClose();
}

// One document object is saved, reopened, changed and saved again, to show what the second save
// writes and what it carries over.
TEST(LWStudyDeckPackage, LaterSaveWritesOnlyWhatAHookDroppedAndReplacesTheFolderWhole)
{
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("deck1.studydeck"));
    LWDeckDocument document { QUrl::fromLocalFile(package) };
    document.openNewDocumentWithDeck(sampleDeck());
    document.addNewAttachmentWithData("png bytes", QStringLiteral("a.png"));
    ASSERT_TRUE(document.saveAndClose());
    // Kept for comparison with the same file after the second save.
    const QByteArray cardBefore = lwFixtureFileBytes(package + QStringLiteral("/cards/c1.card"));

    ASSERT_TRUE(document.synchronousOpenExistingDocument());
    document.deck()->setLegacyTitle(QStringLiteral("Spanish verbs"));
    // The setter changes only the deck; this hook tells the persistence that the stored title is
    // out of date.
    document.persistence().didModifyTitle();
    ASSERT_TRUE(document.saveAndClose());
    EXPECT_EQ(lwFixtureFileBytes(package + QStringLiteral("/title")), QByteArray("Spanish verbs"));
    EXPECT_EQ(lwFixtureFileBytes(package + QStringLiteral("/cards/c1.card")), cardBefore) << "card files are not rewritten";
    // The attachment was not touched after reopening, so it must be carried into the folder that
    // replaces the old one.
    EXPECT_EQ(lwFixtureFileBytes(package + QStringLiteral("/files/a.png")), QByteArray("png bytes"));
    // Hidden entries are counted too, so a leftover with a leading dot would make it more than
    // two.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
        << "no staging folder is left beside the package and its preview";
}

TEST(LWLegacyJSON, IntegersAsOldReadersTookThem)
{
    // Fractions are cut toward zero, so -2.9 gives -2. Strings give their leading integer after
    // any space, or 0 when there is none. Booleans and null give no value at all, which callers
    // can tell from 0. A number too big for 64 bits, such as 1e30, gives the largest one.
    const QList<std::pair<QJsonValue, std::optional<qint64>>> rows = {
        { QJsonValue(2), 2 }, { QJsonValue(2.9), 2 }, { QJsonValue(-2.9), -2 }, { QJsonValue(QStringLiteral(" 3x")), 3 },
        { QJsonValue(QStringLiteral("x")), 0 }, { QJsonValue(true), std::nullopt }, { QJsonValue(), std::nullopt },
        { QJsonValue(1e30), std::numeric_limits<qint64>::max() },
    };
    // The value is wrapped in an array for the message, because a QJsonDocument holds only an
    // array or an object.
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(lwLegacyInt(value), expected) << QJsonDocument(QJsonArray { value }).toJson().toStdString();
}

// Card files are repaired before parsing: valid text stays byte for byte, whatever the old lenient
// reader mended is mended.
TEST(LWLegacyJSON, RepairKeepsValidTextAndMendsTheRest)
{
    const QList<std::pair<QByteArray, QByteArray>> rows = {
        { R"({"top":"plain"})", R"({"top":"plain"})" },
        { "{\"top\":\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\"}", "{\"top\":\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\"}" },
        { QByteArray("{\"top\":\"a\0b\"}", 14), QByteArray("{\"top\":\"a\0b\"}", 14) },
        { R"({"top":"\u00e9 \\u12 \ud83d\ude00"})", R"({"top":"\u00e9 \\u12 \ud83d\ude00"})" },
        { "\xEF\xBB\xBF{}", "{}" },
        { "{\"top\":\"x\xFFy\"}", "{\"top\":\"x\xEF\xBF\xBDy\"}" },
        { "{\"top\":\"\xED\xA0\x80\"}", "{\"top\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}" },
        { R"({"top":"\u12"})", R"({"top":"\uFFFD12"})" },
        { R"({"top":"\ud800x"})", R"({"top":"\uFFFDx"})" },
        { R"({"top":"\udc00"})", R"({"top":"\uFFFD"})" },
    };
    for (const auto& [text, repaired] : rows)
        EXPECT_EQ(lwRepairedJSONText(text), repaired) << text.toStdString();
}
