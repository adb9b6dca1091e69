// The upgrade of decks from earlier versions, against writing the same documents directly.
//
// Fixture: a first-version library of 100 decks with 20,000 cards in all (200 per deck, half of
// them rated) and 200 images (two of 16 KiB per deck). Each round copies it afresh, then times
//  - the upgrade: the library into study-deck packages (LWDataStoreUpgradeV1ToV2), then the packages
//    into deck documents (LWg3UpgradeRun), as a launch runs them;
//  - the baseline: each deck's JSON read and built into a deck, its images added, and the document
//    written through the model's storage, with nothing in between.
// Reports upgrade_ratio = upgrade time / baseline time, the median of the rounds.

#include "BenchMetrics.h"
#include "LWCUserDocumentSettings.h"
#include "LWDataStoreUpgradeV1ToV2.h"
#include "LWDeckStoreContext.h"
#include "LWFlashcardsDocument.h"
#include "LWLegacyJSON.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "LWg3UpgradeRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// Writes one synthetic library to disk, then in each round lets two routes turn a private copy of
// it into deck documents and divides their times. The fixture writer and the direct route share a
// folder layout, one folder per deck with deckinfo, cards and a files folder, so a change to one
// needs the same change in the other. The upgrade route goes through the upgrade classes instead,
// and the number of files it leaves is checked before its time counts.
constexpr int kDecks = 100;
constexpr int kCardsPerDeck = 200;
constexpr int kImagesPerDeck = 2;
constexpr int kImageBytes = 16 * 1024;
constexpr int kRounds = 7;

class NoBlocking : public LWZipBackedBinaryDocumentPersistenceDelegate {
public:
    void isReadyToUnblockUserInteractionNow() override { }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void writeLibrary(const QString& appData)
{
    std::mt19937 random(7);
    const QString library = appData + QStringLiteral("/DeckLibrary_v1");
    for (int d = 0; d < kDecks; ++d) {
        const QString id = QStringLiteral("deck%1").arg(d);
        QJsonArray cards;
        for (int c = 0; c < kCardsPerDeck; ++c) {
            // For deck0, card 3 gets the identifier deck0-3 and refers to deck0/i1.png, because 3
            // % 2 is 1. These image names must match the files written further down.
            QJsonObject card { { "type", "studycard" }, { "identifier", QStringLiteral("%1-%2").arg(id).arg(c) },
                { "top", QStringLiteral("<p>Question %1 of %2 <img src=\"card-attachment:%2/i%3.png\"></p>").arg(c).arg(id).arg(c % kImagesPerDeck) },
                { "bottom", QStringLiteral("<p>The answer to question %1, with a few more words in it.</p>").arg(c) } };
            if (c % 2 == 0)
                card.insert("studystats", QJsonObject { { "pastresults", "1021" }, { "laststudied", "2015-03-04T21:05:09.250+0100" } });
            cards.append(card);
        }
        const QString folder = library + QLatin1Char('/') + id + QStringLiteral(".deck");
        writeFile(folder + "/deckinfo",
            QJsonDocument(QJsonObject { { "identifier", id }, { "title", QStringLiteral("Deck %1").arg(d) } }).toJson(QJsonDocument::Compact));
        writeFile(folder + "/cards", QJsonDocument(cards).toJson(QJsonDocument::Compact));
        for (int i = 0; i < kImagesPerDeck; ++i) {
            QByteArray image(kImageBytes, Qt::Uninitialized);
            // Random bytes hardly compress, so an image stays close to its full size when packed.
            // The cast keeps the low byte of each number.
            for (char& byte : image)
                byte = char(random());
            writeFile(folder + QStringLiteral("/files/i%1.png").arg(i), image);
        }
    }
}

void copyFolder(const QString& from, const QString& to)
{
    // Only files are listed, so a folder comes into being through the files in it. Cutting off the
    // length of from leaves the leading slash: with /a copied to /b, /a/x/y gives /x/y and lands
    // in /b/x/y.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
    }
}

// The scan looks in the folder that the first step was given for its packages, so it has to come
// after run(). A scan without a value becomes an empty list, which leaves nothing to convert; the
// caller's count of files catches that.
double upgradeSeconds(const QString& appData, const QString& output)
{
    return benchSecondsOf([&] {
        LWDataStoreUpgradeV1ToV2 upgrade(appData, appData + QStringLiteral("/decks"));
        upgrade.run();
        LWg3UpgradeRun run(appData, appData + QStringLiteral("/decks"));
        QList<LWg3UpgradeDeckEntry> entries = LWg3UpgradeRun::scanForLocalDecks(appData + QStringLiteral("/decks")).value_or(QList<LWg3UpgradeDeckEntry> {});
        run.convertEntries(entries, output);
    });
}

double directSeconds(const QString& appData, const QString& output)
{
    return benchSecondsOf([&] {
        const QString library = appData + QStringLiteral("/DeckLibrary_v1");
        for (const QString& name : QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString folder = library + QLatin1Char('/') + name;
            QFile info(folder + "/deckinfo");
            QFile cards(folder + "/cards");
            info.open(QIODevice::ReadOnly);
            cards.open(QIODevice::ReadOnly);
            QJsonObject serialized = lwStrictJSON(info.readAll())->object();
            serialized.insert("cards", lwStrictJSON(cards.readAll())->array());
            std::shared_ptr<LWDeck> deck = LWDeckStoreContext::_deckFromSerializedDeck(serialized);
            // Cutting five characters turns deck7.deck into deck7, the identifier that the fixture
            // puts in front of card numbers and image names.
            LWDeck::removeDeckIdentifier(name.chopped(5), deck->cards());
            deck->finishInitialization();
            // Each deck has its own storage, and its images go in before writeDeck so that the
            // document is written with them.
            LWZipBackedBinaryDocumentPersistence storage;
            for (const QString& image : QDir(folder + "/files").entryList(QDir::Files)) {
                QFile file(folder + "/files/" + image);
                file.open(QIODevice::ReadOnly);
                storage.addNewAttachmentWithData(file.readAll(), image);
            }
            NoBlocking delegate;
            LWCUserDocumentSettings settings;
            // The name still has its ending here, so deck7.deck is written as
            // deck7.deck.flashcards.
            storage.writeDeck(deck, &settings, QUrl::fromLocalFile(output + QLatin1Char('/') + name + QStringLiteral(".flashcards")),
                LWFlashcardsDocument::flashcardsDocumentUTI(), std::nullopt, &delegate);
            storage.closeAndRemoveCachedFile();
        }
    });
}

void UpgradeFromEarlierVersions(benchmark::State& state)
{
    QTemporaryDir fixture;
    writeLibrary(fixture.path());
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // Direct writing and the upgrade take turns, each on a fresh copy and an empty folder.
            QTemporaryDir directData, directOutput, upgradeData, upgradeOutput;
            // Both copies are made before either route is timed, so copying is in neither figure.
            copyFolder(fixture.path(), directData.path());
            copyFolder(fixture.path(), upgradeData.path());
            const double direct = directSeconds(directData.path(), directOutput.path());
            const double upgrade = upgradeSeconds(upgradeData.path(), upgradeOutput.path());
            // An upgrade that left out decks would do less work and look faster than it is.
            // SkipWithError does not leave the function, hence the return, which also keeps the
            // ratios so far from being reported.
            if (QDir(upgradeOutput.path()).entryList(QDir::Files).size() != kDecks) {
                state.SkipWithError("the upgrade did not convert every deck");
                return;
            }
            ratios.push_back(upgrade / direct);
        }
    }
    benchReportRounds("upgrade_ratio", ratios);
}

} // namespace

// One iteration is enough because the rounds repeat inside it; a second would add seven more
// ratios to the same vector.
BENCHMARK(UpgradeFromEarlierVersions)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
