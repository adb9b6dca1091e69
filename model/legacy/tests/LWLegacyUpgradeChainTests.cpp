// The upgrade chain: a first-version library into study-deck packages, and the packages into deck
// documents, checked card by card; interrupted runs; the document names the wizard makes.

#include "LWDataStoreUpgradeV1ToV2.h"
#include "LWDeckStoreContext.h"
#include "LWDeckStoreV1.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWJSONDate.h"
#include "LWLegacyTestSupport.h"
#include "LWg3UpgradeRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Both upgrades read this fixed time, so the names they stamp can be compared exactly: the library
// backup carries it to the minute (2024-05-01_10-30), the second upgrade's folders to the second
// (2024-05-01_10-30-15).
const QDateTime kClock(QDate(2024, 5, 1), QTime(10, 30, 15));

// The count of 2 matches the two study cards that cardsOf writes, and direction 1 is read back
// from the finished documents. The cover style is written as JSON null, so the upgrade also has to
// cope with a deck without one.
QByteArray deckInfo(const QString& identifier, const QString& title)
{
    return QJsonDocument(QJsonObject { { "identifier", identifier }, { "title", title }, { "coverStyle", QJsonValue() },
                             { "studyCardsCount", 2 }, { "studyProgress", 50 }, { "preferredStudyDirection", 1 } })
        .toJson();
}

// Makes one study card at top level and a second one inside a topic, so a conversion that ignores
// nesting would lose "ser". The link identifier is a separate argument because it follows the
// deck's JSON identifier, which need not be the name of its folder.
QByteArray cardsOf(const QString& linkIdentifier, const QString& word)
{
    // For "../evil" and "mal" this gives <img src="card-attachment:../evil/a.png">mal. The
    // two-argument arg() fills both markers in one pass, so text put in for the first is not
    // searched for the second.
    const QString top = QStringLiteral("<img src=\"card-attachment:%1/a.png\">%2").arg(linkIdentifier, word);
    // The past results are one string, "102", which the chain test expects back as the list 1, 2,
    // 3, so the characters are recoded and not taken as digits in order. The date has a fraction
    // and a zone offset, and the reverse statistics are null.
    return QJsonDocument(QJsonArray {
                             QJsonObject { { "type", "studycard" }, { "identifier", "c1" }, { "top", top }, { "bottom", word + "!" },
                                 { "studystats", QJsonObject { { "pastresults", "102" }, { "laststudied", "2015-03-04T21:05:09.250+0100" } } },
                                 { "reversestudystats", QJsonValue() } },
                             QJsonObject { { "type", "topiccard" }, { "identifier", "t1" }, { "title", "Verbs" },
                                 { "cards", QJsonArray { QJsonObject { { "type", "studycard" }, { "identifier", "c2" },
                                                { "top", "ser" }, { "bottom", "to be" } } } } },
                         })
        .toJson();
}

// A library of several decks: one plain, one whose JSON repeats the first one's identifier (a copied
// folder), one with an identifier that would lead out of the folder, one unreadable (no "cards"),
// plus items that are not decks.
struct Library {
    // Holds the old library and the new packages side by side and is deleted with the fixture, so
    // a test that builds a Library per loop pass starts from fresh folders.
    QTemporaryDir appData;
    // The upgrade is given just the parent folder and has to find the library by this name, so the
    // two must agree.
    QString library() const { return appData.filePath(QStringLiteral("DeckLibrary_v1")); }
    // The constructor does not create this folder; it appears when an upgrade writes packages.
    QString decks() const { return appData.filePath(QStringLiteral("decks")); }

    // With the unreadable deck a run ends as failed and the library stays where it is; without it
    // the three remaining decks convert and the run can go on to move the library.
    explicit Library(bool withUnreadableDeck)
    {
        lwWriteV1Deck(library(), "d1", deckInfo("d1", "Spanish"), cardsOf("d1", "hola"), { { "a.png", "png of d1" } });
        // The JSON and the image link both say d1 while the files lie in d2.deck. The differing
        // word and image bytes show which folder a converted card came from.
        lwWriteV1Deck(library(), "d2", deckInfo("d1", "Spanish copy"), cardsOf("d1", "adios"), { { "a.png", "png of d2" } });
        // Used unchecked as a package name, this identifier would resolve from "decks" to a place
        // directly in appData, which is why the chain test compares the complete listing of that
        // folder.
        lwWriteV1Deck(library(), "d3", deckInfo("../evil", "Evil"), cardsOf("../evil", "mal"), { { "a.png", "png of d3" } });
        if (withUnreadableDeck)
            lwWriteV1Deck(library(), "d4", deckInfo("d4", "Broken"), std::nullopt);
        // The helper appends ".deck" itself, so this creates "x.deck.deck". The rename then gives
        // it the name of a deck that an earlier run has finished with, which a new run must pass
        // over.
        lwWriteV1Deck(library(), "x.deck", deckInfo("x", "Converted before"), cardsOf("x", "x"));
        QDir(library()).rename(QStringLiteral("x.deck.deck"), QStringLiteral("x.deck.upgraded"));
        lwWriteFixtureFile(library() + QStringLiteral("/notes.txt"), "not a deck");
    }
};

// The hook is asked by step name and stops the run by returning false. Each call builds a new
// upgrade object over the same folders, so a second call stands for a later start of the program
// and knows just what is on disk.
LWDataStoreUpgradeV1ToV2::Result upgradeV1(const Library& library, std::function<bool(const QString&)> hook = {})
{
    LWDataStoreUpgradeV1ToV2 upgrade(library.appData.path(), library.decks());
    upgrade.setClock([] { return kClock; });
    upgrade.setStepHook(std::move(hook));
    return upgrade.run();
}

// Hidden entries are included so that packages written aside under a dot name show up. The order
// is by character code, which puts "DeckLibrary_v1" before "decks" and "Spanish copy" before
// "Spanish."; expected lists must follow it. A folder that does not exist gives an empty list.
QStringList entryNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(LWLegacyUpgradeChain, EveryReadableDeckReachesADocumentWithItsCardsRatingsAndImages)
{
    Library library(true);
    QList<qint64> progress;
    // Built here and not through upgradeV1 because the progress handler has to be set before the
    // run. No clock is needed: the failed deck keeps the library in place, so no stamped name is
    // checked for this step.
    LWDataStoreUpgradeV1ToV2 upgrade(library.appData.path(), library.decks());
    upgrade.setProgressHandler([&](qint64 percent) { progress << percent; });
    const LWDataStoreUpgradeV1ToV2::Result v1 = upgrade.run();

    EXPECT_FALSE(v1.succeeded);
    ASSERT_EQ(v1.failedDecks.size(), 1);
    EXPECT_EQ(v1.failedDecks[0].title, QStringLiteral("Broken"));
    EXPECT_EQ(v1.convertedDecks, 3);
    // Three converted decks and the failed one make four equal steps of 25. The deck marked
    // earlier and the loose text file do not count, and a failure still moves the progress on.
    EXPECT_EQ(progress, (QList<qint64> { 25, 50, 75, 100 }));
    EXPECT_TRUE(QFileInfo(library.library()).isDir()) << "the library stays while a deck failed";
    EXPECT_TRUE(QFileInfo(library.library() + "/d4.deck").isDir());
    EXPECT_TRUE(QFileInfo(library.library() + "/d1.deck.upgraded/files/a.png").isFile()) << "originals are kept";
    EXPECT_EQ(entryNames(library.appData.path()), (QStringList { "DeckLibrary_v1", "decks" })) << "nothing lands outside";
    const QStringList packages = entryNames(library.decks()).filter(QRegularExpression("\\.studydeck$"));
    EXPECT_EQ(packages.size(), 3);
    // Just the first name is pinned. The copied deck and "../evil" cannot simply take their JSON
    // identifier as a name, and what they get instead is left open.
    EXPECT_TRUE(packages.contains("d1.studydeck"));

    // The packages become documents.
    QTemporaryDir output;
    LWg3UpgradeRun run(library.appData.path(), library.decks());
    run.setClock([] { return kClock; });
    bool hadError = false;
    std::optional<QList<LWg3UpgradeDeckEntry>> entries = LWg3UpgradeRun::scanForLocalDecks(library.decks(), &hadError);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    EXPECT_TRUE(run.convertEntries(*entries, output.path()));
    // Takes the outcome of the conversion and the error flag of the scan. Once it succeeds, the
    // packages folder is found under a stamped name and the three originals in a second folder.
    EXPECT_TRUE(run.finish(true, hadError));
    EXPECT_EQ(entryNames(output.path()), (QStringList { "Evil.flashcards", "Spanish copy.flashcards", "Spanish.flashcards" }));
    EXPECT_TRUE(QFileInfo(library.appData.filePath("decks_v2 to g3 upgraded 2024-05-01_10-30-15")).isDir());
    EXPECT_EQ(entryNames(library.appData.filePath("Originals v2 to g3 upgraded 2024-05-01_10-30-15")).size(), 3);

    // Pairs each document with the word on its first card, so two decks that swapped contents
    // would be noticed although both came from the identifier d1.
    const QList<std::pair<QString, QString>> documents
        = { { "Spanish.flashcards", "hola" }, { "Spanish copy.flashcards", "adios" }, { "Evil.flashcards", "mal" } };
    for (const auto& [name, word] : documents) {
        LWStoredDeck stored(output.filePath(name));
        ASSERT_TRUE(stored.deck) << name.toStdString();
        EXPECT_EQ(stored.deck->studyCardsCount(), 2);
        const auto first = stored.studyCard(0);
        EXPECT_EQ(first->top(), QStringLiteral("<img src=\"card-attachment://a.png\">") + word) << name.toStdString();
        EXPECT_EQ(first->bottom(), word + "!");
        EXPECT_EQ(first->studyStats()->pastResults(), (QList<qint64> { 1, 2, 3 }));
        // Deck documents keep whole seconds.
        EXPECT_EQ(first->studyStats()->lastStudied()->toSecsSinceEpoch(),
            lwDateFromJSONRepresentation("2015-03-04T21:05:09.250+0100")->toSecsSinceEpoch());
        // Index 1 is the card inside the topic; the topic itself is not counted as a study card.
        EXPECT_EQ(stored.studyCard(1)->top(), QStringLiteral("ser"));
        EXPECT_EQ(stored.deck->preferredStudyDirection(), 1);
        ASSERT_TRUE(stored.hasAttachment("a.png")) << name.toStdString();
        const QString image = QString::fromUtf8(stored.storage->dataForAttachmentWithName("a.png").value_or(QByteArray()));
        EXPECT_TRUE(image.startsWith("png of d")) << image.toStdString();
    }
}

TEST(LWLegacyUpgradeChain, InterruptedRunsLeaveTheOriginalsAndTheNextRunFinishes)
{
    // Stops at the second deck's package, at the marking of its original, and at the last move,
    // when the decks are done but the library still has its old name.
    for (const QString& stopAt : { QStringLiteral("save d2"), QStringLiteral("mark d2"), QStringLiteral("move library") }) {
        Library library(false);
        const auto before = lwFixtureFileBytes(library.library() + "/d2.deck/cards");
        const LWDataStoreUpgradeV1ToV2::Result interrupted
            = upgradeV1(library, [&](const QString& step) { return step != stopAt; });
        EXPECT_TRUE(interrupted.interrupted) << stopAt.toStdString();
        EXPECT_TRUE(QFileInfo(library.library()).isDir());
        // Depending on the stop, the original has its old name or the marked one; its contents
        // must be the same under either.
        const QString d2 = library.library() + (QFileInfo::exists(library.library() + "/d2.deck") ? "/d2.deck" : "/d2.deck.upgraded");
        EXPECT_EQ(lwFixtureFileBytes(d2 + "/cards"), before) << stopAt.toStdString();
        EXPECT_EQ(lwFixtureFileBytes(d2 + "/files/a.png"), QByteArray("png of d2"));
        EXPECT_TRUE(entryNames(library.decks()).filter(QRegularExpression("^\\.")).isEmpty())
            << "no package is left written aside: " << stopAt.toStdString();

        const LWDataStoreUpgradeV1ToV2::Result rerun = upgradeV1(library);
        EXPECT_TRUE(rerun.succeeded) << stopAt.toStdString();
        EXPECT_EQ(QFileInfo(rerun.backupPath).fileName(), QStringLiteral("DeckLibrary_v1.2024-05-01_10-30.upgradedtov2"));
        // A minimum, since a stop between saving a package and marking its original can leave
        // both, and the next run may then convert that deck a second time.
        EXPECT_GE(entryNames(library.decks()).filter(QRegularExpression("\\.studydeck$")).size(), 3);
    }
}

// Later decks' packages are written aside while an earlier one is being put in place: a run stopped
// at its first deck leaves none of them behind.
TEST(LWLegacyUpgradeChain, RunStoppedAtItsFirstDeckLeavesNoPackageAside)
{
    Library library(false);
    QStringList steps;
    // Refuses whatever step is asked first. The size check below then also proves that the run
    // asks for no further step after a refusal.
    const LWDataStoreUpgradeV1ToV2::Result interrupted = upgradeV1(library, [&](const QString& step) {
        steps << step;
        return false;
    });
    EXPECT_TRUE(interrupted.interrupted);
    ASSERT_EQ(steps.size(), 1);
    // Which deck comes first is not fixed, so just the kind of step is compared.
    EXPECT_TRUE(steps[0].startsWith("save "));
    EXPECT_TRUE(entryNames(library.decks()).isEmpty()) << entryNames(library.decks()).join(", ").toStdString();
    // The pattern is anchored at the end, so "x.deck.upgraded" is not counted and three means that
    // d1, d2 and d3 kept their names.
    EXPECT_EQ(entryNames(library.library()).filter(QRegularExpression("\\.deck$")).size(), 3) << "no deck is marked";
}

TEST(LWLegacyUpgradeChain, FailedDocumentConversionKeepsThePackageAndLeavesNoTemporaryFile)
{
    QTemporaryDir appData;
    const QString decks = appData.filePath("decks");
    lwWriteFixtureFile(decks + "/p.studydeck/version", "1");
    lwWriteFixtureFile(decks + "/p.studydeck/title", "P");
    lwWriteFixtureFile(decks + "/p.studydeck/toc.json", "[]");
    lwWriteFixtureFile(decks + "/p.studydeck/files/sub/b.png", "nested");
    lwWriteFixtureFile(decks + "/q.studydeck/version", "1");
    lwWriteFixtureFile(decks + "/q.studydeck/toc.json", "[]");
    const QStringList temporaryBefore = entryNames(QDir::tempPath());
    QTemporaryDir output;
    LWg3UpgradeRun run(appData.path(), decks);
    QString writtenTemporary;
    // The result is false whatever the check gives, which makes the conversion fail just after its
    // temporary file was written, the moment at which something could be left behind.
    run.upgrader().setAfterTemporaryWriteHook([&](const QString& path) {
        writtenTemporary = path;
        return QFileInfo(path).exists() && false;
    });
    auto entries = *LWg3UpgradeRun::scanForLocalDecks(decks);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].title, QStringLiteral("???")) << "a package without title";
    EXPECT_FALSE(run.convertEntries(entries, output.path()));
    // convertEntries records the outcome in the list it is given, so the status and reason are
    // read from the same entries.
    EXPECT_EQ(entries[0].statusFlag, LWg3UpgradeRun::kFailedFlag);
    EXPECT_TRUE(entries[0].failureReason.has_value());
    EXPECT_FALSE(writtenTemporary.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(writtenTemporary));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(writtenTemporary).path())) << "nor its folder";
    EXPECT_TRUE(QFileInfo(decks + "/p.studydeck/files/sub/b.png").isFile());
    EXPECT_TRUE(QFileInfo(decks + "/q.studydeck").isDir());
    EXPECT_TRUE(entryNames(output.path()).isEmpty());
    EXPECT_FALSE(run.finish(false, false));
    EXPECT_TRUE(QFileInfo(decks).isDir());
}

TEST(LWLegacyUpgradeChain, DocumentNamesFromTitles)
{
    // 300 characters make 900 bytes, far above the 255 bytes checked below, and a cut at an
    // arbitrary byte could split a character.
    const QString longTitle = QString(300, QChar(0x6F22)); // three UTF-8 bytes each
    // The rows show the rules together: a slash becomes a colon, control characters and NUL become
    // spaces, outer spaces and leading dots go, and a title with nothing left becomes "Untitled".
    const QList<std::pair<QString, QString>> rows = {
        { "  Spanish  ", "Spanish.flashcards" },
        { "Chemistry / Physics", "Chemistry : Physics.flashcards" },
        { QString("\x01\x02\t"), "Untitled.flashcards" },
        { "???", "???.flashcards" },
        { "Line\nbreak", "Line break.flashcards" },
        { "..hidden", "hidden.flashcards" },
        { QString("a") + QChar(0) + "b", "a b.flashcards" },
    };
    for (const auto& [title, expected] : rows)
        EXPECT_EQ(LWg3UpgradeRun::_makeValidFlashcardDocumentFileNameFromTitle(title), expected) << title.toStdString();
    const QString cut = LWg3UpgradeRun::_makeValidFlashcardDocumentFileNameFromTitle(longTitle);
    // 11 is the length of ".flashcards". With 6 more bytes kept free, 238 remain for the title,
    // which is at most 79 of these characters; the next check wants at least 70, so cutting far
    // too much fails as well.
    EXPECT_LE(cut.chopped(11).toUtf8().size() + 6 + 11, 255);
    EXPECT_TRUE(cut.startsWith(QString(70, QChar(0x6F22))));
}

TEST(LWLegacyUpgradeChain, LibraryListingAndItsIdentifiers)
{
    Library library(true);
    const auto store = LWDeckStoreV1::openExistingDeckStoreInDirectory(library.appData.path());
    ASSERT_TRUE(store);
    EXPECT_FALSE(LWDeckStoreV1::openExistingDeckStoreInDirectory(library.decks()));
    EXPECT_FALSE(store->deckFolderPath("../x"));
    LWDeckStoreContext context(store);
    const auto decks = context.allDecks();
    ASSERT_TRUE(decks);
    QStringList identifiers;
    // An exclamation mark stands for a deck that is listed but could not be read, so one list
    // checks both.
    for (const auto& listed : *decks)
        identifiers << listed.identifier + (listed.deck ? "" : "!");
    identifiers.sort();
    // The identifiers are the folder names: d2 and d3 appear although their JSON says "d1" and
    // "../evil".
    EXPECT_EQ(identifiers, (QStringList { "d1", "d2", "d3", "d4!" }));
    const auto again = context.allDecks();
    EXPECT_EQ(context.deckForIdentifier("d2"), context.deckForIdentifier("d2"));
    EXPECT_NE(context.deckForIdentifier("d1"), context.deckForIdentifier("d2")) << "same JSON identifier, two decks";
    quint32 next = 0;
    // The source yields 0x00, 0x11, 0x22 up to 0xff. Both halves of each value are the same digit,
    // so sixteen calls spell out the sixteen hex digits whichever half is used.
    EXPECT_EQ(LWDeckStoreContext::makeUniqueId([&] { return next++ * 0x11u; }), QStringLiteral("0123456789abcdef"));
}
