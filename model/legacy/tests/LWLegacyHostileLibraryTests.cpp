// Old libraries as a stranger could leave them: links that lead out of the library, files over the
// readers' limits, tables of contents that repeat a card, ratings without end. Such a deck is named
// with its reason and left as it is; the others are converted all the same.

#include "LWCDeckDocumentPersistence.h"
#include "LWDataStoreUpgradeV1ToV2.h"
#include "LWDeckDocument.h"
#include "LWDeckStoreContext.h"
#include "LWDeckStoreV1.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWLegacyJSON.h"
#include "LWLegacyTestSupport.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "LWg3UpgradeRun.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A marker put into the files outside the library. Finding it in the converted output means that a
// link was followed.
const QByteArray kSecret = "SECRET-KEY-MATERIAL";

QByteArray v1Info(const QString& identifier, const QString& title)
{
    return QJsonDocument(QJsonObject { { "identifier", identifier }, { "title", title } }).toJson();
}

// Builds a "cards" file with a single study card whose bottom is the word plus "!". `pastResults`
// is a text with one character per rating, the oldest first, which the ratings test uses to build
// a very long history.
QByteArray v1Cards(const QString& word, const QString& pastResults = QStringLiteral("1"))
{
    return QJsonDocument(QJsonArray { QJsonObject { { "type", "studycard" }, { "identifier", "c1" }, { "top", word },
                             { "bottom", word + "!" }, { "studystats", QJsonObject { { "pastresults", pastResults } } } } })
        .toJson();
}

// Outside the library: a folder with a private key and a file of JSON that would pass for cards.
struct Outside {
    QTemporaryDir folder;
    QString secrets() const { return folder.filePath("ssh"); }
    QString cardsJSON() const { return folder.filePath("cards.json"); }
    // The JSON files and the deck are well formed on purpose: a reader that followed a link to
    // them would succeed and carry the marker along, instead of failing for some other reason. The
    // folder is removed with this object, so it must outlive the links made to it.
    Outside()
    {
        lwWriteFixtureFile(secrets() + "/id_ed25519", kSecret);
        lwWriteFixtureFile(cardsJSON(), v1Cards(QString::fromUtf8(kSecret)));
        lwWriteFixtureFile(folder.filePath("info.json"), v1Info("x", QString::fromUtf8(kSecret)));
        lwWriteV1Deck(folder.filePath("elsewhere"), "e", v1Info("e", QString::fromUtf8(kSecret)), v1Cards("e"));
    }
};

// Whether any file below the folder holds the bytes (the written decks are zip archives whose card
// section is compressed, so the deck documents are opened instead where that matters).
bool anyFileHolds(const QString& folder, const QByteArray& bytes)
{
    // Hidden files are included, so leftovers under a dot name are searched too. Linked folders
    // are not entered, because the iterator is not told to follow them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (lwFixtureFileBytes(it.next()).contains(bytes))
            return true;
    return false;
}

// Gives the reason of the first failed deck with this title, so titles must differ within a test.
// An unknown title gives an empty string, which makes the callers' contains() checks fail rather
// than pass.
QString reasonFor(const LWDataStoreUpgradeV1ToV2::Result& result, const QString& title)
{
    for (const auto& failed : result.failedDecks)
        if (failed.title == title)
            return failed.reason;
    return QString();
}

} // namespace

TEST(LWLegacyHostileLibrary, FirstVersionDecksWithLinksOrOverLimitsAreReportedAndTheOthersConverted)
{
    Outside outside;
    QTemporaryDir appData;
    const QString library = appData.filePath("DeckLibrary_v1");
    const QString decks = appData.filePath("decks");
    lwWriteV1Deck(library, "plain", v1Info("plain", "Plain"), v1Cards("hola"), { { "a.png", "png" } });
    // A linked "files" folder (the reproduced case), linked "cards" and "deckinfo", a linked image and
    // a linked deck folder.
    lwWriteV1Deck(library, "files", v1Info("files", "Linked files"), v1Cards("x"));
    // This deck was written without images, which leaves the name "files" free. QFile::link does
    // not replace an existing entry, so the same care is needed for each link below.
    ASSERT_TRUE(QFile::link(outside.secrets(), library + "/files.deck/files"));
    // No card data is passed, so that the link can take the place of the "cards" file.
    lwWriteV1Deck(library, "cards", v1Info("cards", "Linked cards"), std::nullopt);
    ASSERT_TRUE(QFile::link(outside.cardsJSON(), library + "/cards.deck/cards"));
    // Written by hand instead of through lwWriteV1Deck, because the name "deckinfo" has to stay
    // free for the link.
    lwWriteFixtureFile(library + "/info.deck/cards", v1Cards("y"));
    ASSERT_TRUE(QFile::link(outside.folder.filePath("info.json"), library + "/info.deck/deckinfo"));
    // Here "files" is a real folder with an ordinary image beside the linked one, so checking the
    // folder itself is not enough; its entries must be checked as well.
    lwWriteV1Deck(library, "image", v1Info("image", "Linked image"), v1Cards("z"), { { "a.png", "png" } });
    ASSERT_TRUE(QFile::link(outside.secrets() + "/id_ed25519", library + "/image.deck/files/id_ed25519"));
    ASSERT_TRUE(QFile::link(outside.folder.filePath("elsewhere/e.deck"), library + "/folder.deck"));
    // Over a limit: a "deckinfo" larger than any deck's.
    lwWriteV1Deck(library, "big", QByteArray(kLWLegacyMaximumDeckInfoBytes + 1, ' ') + v1Info("big", "Big"), v1Cards("b"));

    LWDataStoreUpgradeV1ToV2 upgrade(appData.path(), decks);
    const LWDataStoreUpgradeV1ToV2::Result result = upgrade.run();

    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.convertedDecks, 1);
    // The six are "files", "cards", "info", "image", "folder" and "big". With "plain" converted,
    // all seven decks are accounted for and none is dropped silently.
    ASSERT_EQ(result.failedDecks.size(), 6);
    for (const auto& failed : result.failedDecks)
        EXPECT_FALSE(failed.reason.isEmpty()) << failed.title.toStdString();
    EXPECT_TRUE(reasonFor(result, "Linked files").contains("“files.deck/files” is a link")) << reasonFor(result, "Linked files").toStdString();
    EXPECT_TRUE(reasonFor(result, "Linked cards").contains("“cards.deck/cards” is a link"))
        << reasonFor(result, "Linked cards").toStdString();
    EXPECT_TRUE(reasonFor(result, "Linked image").contains("“image.deck/files/id_ed25519” is a link"))
        << reasonFor(result, "Linked image").toStdString();
    // Looked up as "big", the folder's name, and not as its title "Big": the title stands in the
    // oversized "deckinfo", which is not read. The reason must name the limit in bytes.
    EXPECT_TRUE(reasonFor(result, "big").contains(QString::number(kLWLegacyMaximumDeckInfoBytes)))
        << reasonFor(result, "big").toStdString();
    // The linked deck folder and "deckinfo" lead outside, so their titles are not read from there.
    for (const QString& identifier : { QStringLiteral("folder"), QStringLiteral("info") })
        EXPECT_TRUE(reasonFor(result, identifier).contains("is a link")) << identifier.toStdString();

    const QStringList packages = QDir(decks).entryList(QStringList { "*.studydeck" }, QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(packages, QStringList { "plain.studydeck" });
    EXPECT_FALSE(anyFileHolds(decks, kSecret)) << "nothing from outside reaches a package";
    EXPECT_TRUE(QFileInfo(library).isDir()) << "the library stays while decks failed";
    EXPECT_TRUE(QFileInfo(library + "/files.deck").isDir()) << "refused decks stay as they were";
}

// The same kinds of damage one version later, on packages going through LWg3UpgradeRun. Scanning
// still lists the damaged packages; the refusal comes during conversion, as a failureReason on
// each entry.
TEST(LWLegacyHostileLibrary, StudyDeckPackagesWithLinksOrOverLimitsAreReportedAndTheOthersConverted)
{
    Outside outside;
    QTemporaryDir appData;
    const QString decks = appData.filePath("decks");
    // Writes a complete package with one card "a" and returns its path, so that each case can
    // start from a good package and spoil exactly one thing in it.
    const auto writePackage = [&](const QString& name, const QByteArray& toc) {
        const QString package = decks + "/" + name + ".studydeck";
        lwWriteFixtureFile(package + "/version", "1");
        lwWriteFixtureFile(package + "/title", name.toUtf8());
        lwWriteFixtureFile(package + "/toc.json", toc);
        lwWriteFixtureFile(package + "/cards/a.card", R"({"type":"s","top":"q","bottom":"a"})");
        return package;
    };
    const QByteArray oneCard = R"([{"identifier":"a","type":"s"}])";
    writePackage("plain", oneCard);
    const QString linkedFiles = writePackage("files", oneCard);
    ASSERT_TRUE(QFile::link(outside.secrets(), linkedFiles + "/files"));
    const QString linkedImage = writePackage("image", oneCard);
    lwWriteFixtureFile(linkedImage + "/files/a.png", "png");
    ASSERT_TRUE(QFile::link(outside.secrets() + "/id_ed25519", linkedImage + "/files/id_ed25519"));
    const QString linkedToc = writePackage("toc", "[]");
    // The real table of contents is removed first to free its name. The link's target is a JSON
    // array too, so the link itself has to be the reason for refusal.
    QFile::remove(linkedToc + "/toc.json");
    ASSERT_TRUE(QFile::link(outside.cardsJSON(), linkedToc + "/toc.json"));
    // The target has its own version and an empty table of contents. The package is to be refused
    // for being a link, before its content matters.
    const QString elsewhere = outside.folder.filePath("elsewhere.studydeck");
    lwWriteFixtureFile(elsewhere + "/version", "1");
    lwWriteFixtureFile(elsewhere + "/toc.json", "[]");
    ASSERT_TRUE(QFile::link(elsewhere, decks + "/linked.studydeck"));
    // One card named a million times made a million-card document.
    QByteArray repeated = "[";
    // A thousand entries stay well below the entry limit checked in the next test, so the repeat
    // itself must be reported: the second "a" is already one too many.
    for (int i = 0; i < 1000; ++i)
        repeated += QByteArray(i ? "," : "") + R"({"identifier":"a","type":"s"})";
    writePackage("repeated", repeated + "]");

    QTemporaryDir output;
    LWg3UpgradeRun run(appData.path(), decks);
    std::optional<QList<LWg3UpgradeDeckEntry>> entries = LWg3UpgradeRun::scanForLocalDecks(decks);
    ASSERT_TRUE(entries);
    // Six entries: "plain", "files", "image", "toc", "linked" and "repeated". The linked package
    // is among them, so the user gets to see why it was not converted.
    ASSERT_EQ(entries->size(), 6);
    EXPECT_FALSE(run.convertEntries(*entries, output.path()));
    QMap<QString, QString> reasons;
    // Keyed by the package's base name, for example "files" for "files.studydeck", since the title
    // of a refused package may be unreadable.
    for (const LWg3UpgradeDeckEntry& entry : *entries)
        reasons[QFileInfo(entry.deckURL.toLocalFile()).completeBaseName()] = entry.failureReason.value_or(QString());
    EXPECT_EQ(reasons["plain"], QString());
    EXPECT_TRUE(reasons["files"].contains("“files.studydeck/files” is a link")) << reasons["files"].toStdString();
    EXPECT_TRUE(reasons["image"].contains("“image.studydeck/files/id_ed25519” is a link")) << reasons["image"].toStdString();
    EXPECT_TRUE(reasons["toc"].contains("“toc.studydeck/toc.json” is a link")) << reasons["toc"].toStdString();
    EXPECT_TRUE(reasons["linked"].contains("“linked.studydeck” is a link")) << reasons["linked"].toStdString();
    EXPECT_TRUE(reasons["repeated"].contains("Duplicate toc entry: a")) << reasons["repeated"].toStdString();
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files), QStringList { "plain.flashcards" });
    EXPECT_TRUE(QFileInfo(linkedFiles).isDir()) << "refused packages stay where they were";
    // A failed run must leave the "decks" folder under its name, even when the second argument
    // asks for no repeat.
    EXPECT_FALSE(run.finish(false, false));
}

// Each limit of the package reader, met by a package just over it.
TEST(LWLegacyHostileLibrary, PackageReaderRefusesFilesAndTablesOfContentsOverItsLimits)
{
    using P = LWCDeckDocumentPersistence;
    const QByteArray card = R"({"type":"s","top":"q","bottom":"a"})";
    const QByteArray oneCard = R"([{"identifier":"a","type":"s"}])";
    QByteArray manyEntries = "[";
    // Running to and including the limit gives one entry too many. The identifiers are the numbers
    // from 0 up, all different, so the duplicate check cannot answer before the count does.
    for (qsizetype i = 0; i <= P::kMaximumTableOfContentsEntries; ++i)
        manyEntries += (i ? ",{\"identifier\":\"" : "{\"identifier\":\"") + QByteArray::number(i) + "\",\"type\":\"s\"}";
    manyEntries += "]";
    struct Row {
        const char* name;
        QList<std::pair<QString, QByteArray>> files;
        QString description;
    };
    // Each row breaks one rule. The card and table rows pad valid JSON with trailing spaces, which
    // JSON permits, so size is the only thing wrong with them. In the last row card "a" stands at
    // the top level and again inside topic "t": identifiers must be unique across the whole table,
    // not merely within one level.
    const QList<Row> rows = {
        { "statistics file", { { "toc.json", oneCard }, { "cards/a.card", card }, { "stats/a.stats", QByteArray(P::kMaximumStatsFileBytes + 1, ' ') } },
            QStringLiteral("a.stats is larger than %1 bytes").arg(P::kMaximumStatsFileBytes) },
        { "card file", { { "toc.json", oneCard }, { "cards/a.card", card + QByteArray(P::kMaximumCardFileBytes, ' ') } },
            QStringLiteral("a.card is larger than %1 bytes").arg(P::kMaximumCardFileBytes) },
        { "title", { { "toc.json", oneCard }, { "title", QByteArray(P::kMaximumSmallFileBytes + 1, 'T') } },
            QStringLiteral("title is larger than %1 bytes").arg(P::kMaximumSmallFileBytes) },
        { "table of contents", { { "toc.json", oneCard + QByteArray(P::kMaximumTableOfContentsBytes, ' ') } },
            QStringLiteral("toc.json is larger than %1 bytes").arg(P::kMaximumTableOfContentsBytes) },
        { "entries", { { "toc.json", manyEntries } }, QStringLiteral("More than %1 toc entries").arg(P::kMaximumTableOfContentsEntries) },
        { "topic repeating a card", { { "toc.json", R"([{"identifier":"a","type":"s"},{"identifier":"t","type":"t","cards":[{"identifier":"a","type":"s"}]}])" },
                                        { "cards/a.card", card }, { "cards/t.topic", R"({"title":"T"})" } },
            QStringLiteral("Duplicate toc entry: a") },
    };
    for (const Row& row : rows) {
        QTemporaryDir folder;
        const QString package = folder.filePath(QStringLiteral("p.studydeck"));
        lwWriteFixtureFile(package + "/version", "1");
        for (const auto& [name, bytes] : row.files)
            lwWriteFixtureFile(package + QLatin1Char('/') + name, bytes);
        LWDeckDocument document { QUrl::fromLocalFile(package) };
        Error error;
        EXPECT_FALSE(document.synchronousOpenExistingDocument(&error)) << row.name;
        // All rows share one error code, so the description compared next is what tells the limits
        // apart.
        EXPECT_EQ(error.code(), P::kReadErrorCode) << row.name;
        EXPECT_EQ(error.localizedDescription(), row.description) << row.name;
    }
}

// A card rated twenty million times took minutes and gigabytes to upgrade; the most recent ratings
// are what is kept.
TEST(LWLegacyHostileLibrary, OnlyTheMostRecentRatingsOfACardAreKept)
{
    const qsizetype kept = kLWLegacyMaximumRatingsPerCard;
    // First version: a text of ratings, the most recent last.
    QTemporaryDir appData;
    const QString library = appData.filePath("DeckLibrary_v1");
    // The text is 2000000 zeros, then kept - 1 ones, then a single "2". Keeping the last `kept`
    // characters drops exactly the zeros. The characters are not the ratings themselves: "1" reads
    // as 1, but "2" reads as 3, which is what the checks on the first and last rating expect.
    lwWriteV1Deck(library, "d", v1Info("d", "Rated"), v1Cards("hola", QString(2000000, '0') + QString(kept - 1, '1') + "2"));
    const auto store = LWDeckStoreV1::openExistingDeckStoreInDirectory(appData.path());
    ASSERT_TRUE(store);
    LWDeckStoreContext context(store);
    const auto decks = context.allDecks();
    ASSERT_TRUE(decks);
    ASSERT_EQ(decks->size(), 1);
    // An entry of the list can come without a deck, so the pointer is checked before it is used.
    ASSERT_TRUE(decks->at(0).deck);
    LWStudyCardList cards;
    LWTopicCard::findAllStudyCardsIn(decks->at(0).deck->cards(), cards);
    ASSERT_EQ(cards.size(), 1);
    const QList<qint64> ratings = cards[0]->studyStats()->pastResults();
    ASSERT_EQ(ratings.size(), kept);
    EXPECT_EQ(ratings.first(), 1);
    EXPECT_EQ(ratings.last(), 3) << "the most recent rating is kept";

    // Second version: a list of ratings.
    QByteArray results = "[";
    // Entries 0 to 4999 have rating 2 and the `kept` entries after them rating 1. Cutting to the
    // limit must remove exactly the first 5000, so a single 2 left over means that the wrong end
    // was cut.
    for (qsizetype i = 0; i < kept + 5000; ++i)
        results += QByteArray(i ? "," : "") + (i < 5000 ? R"({"rating":2})" : R"({"rating":1})");
    results += "]";
    // Calls the reader of the statistics directly on a JSON object, without a package, so the
    // limit on ratings is tested apart from the limit on file size.
    const auto stats = LWCDeckDocumentPersistence::_studyStatsFromJSON(
        QJsonDocument::fromJson(R"({"pastresults":)" + results + "}").object());
    ASSERT_EQ(stats->pastResults().size(), kept);
    EXPECT_EQ(stats->pastResults().count(2), 0) << "the oldest ratings go";
}
