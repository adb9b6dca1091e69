#pragma once
// Test helpers of the plug-ins: decks written as deck files, the plug-ins loaded through the real
// loader, the hostile deck files every plug-in must refuse cleanly, and the commands run as
// processes.

#include "LWCBinaryDocumentPersistence.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWPluginLoader.h"
#include "LWPluginRequests.h"
#include "RVSnappy.h"
#include "ZipTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline const char* const kTestDeckContentType = "application/x-lernwick-flashcards";

inline std::shared_ptr<LWStudyCard> testStudyCard(const QString& top, const QString& bottom, QList<qint64> ratings = {})
{
    auto card = LWStudyCard::studyCardWithTop(top, bottom, 0);
    if (!ratings.isEmpty())
        card->setStudyStats(std::make_shared<LWStudyStats>(std::move(ratings)));
    return card;
}

inline std::shared_ptr<LWTopicCard> testTopic(const QString& title, LWCardList children)
{
    auto topic = LWTopicCard::topicCardWithTitle(title, 0);
    topic->setCards(std::move(children));
    return topic;
}

inline std::shared_ptr<LWDeck> testDeck(LWCardList cards)
{
    auto deck = std::make_shared<LWDeck>();
    deck->setCards(std::move(cards));
    deck->finishInitialization();
    return deck;
}

// `count` study cards "Q<n>" / "A<n>", unrated.
inline LWCardList testStudyCards(int count, int first = 1)
{
    LWCardList cards;
    for (int i = first; i < first + count; ++i)
        cards.append(testStudyCard(QStringLiteral("Q%1").arg(i), QStringLiteral("A%1").arg(i)));
    return cards;
}

inline QString fileURLText(const QString& path)
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

// A plug-in loaded as a host loads it.
inline std::unique_ptr<LWPluginInterface> loadTestPlugin(const char* name, LWUUIDBytes type, LWUUIDBytes interfaceID)
{
    Error error;
    auto plugin = LWPluginInterface::load(LWPluginManifestPath(QString::fromLatin1(name)), type, interfaceID, &error);
    EXPECT_TRUE(plugin) << error.toString().toStdString();
    return plugin;
}

struct LWHostileDeck {
    const char* name;
    QString path;
    // The deck's metadata record reads (thumbnails draw the cover) / its cards read too.
    bool metadataIntact = false;
    bool cardsIntact = false;
};

// Deck files that are damaged or lie about themselves, written into `folder`: each must give a clean
// failure with bounded memory, never a crash.
inline QList<LWHostileDeck> writeHostileDecks(const QString& folder)
{
    const QByteArray allCards = LWCBinaryDocumentPersistence()
                                    .updateFileWrapperForDeck(testDeck(testStudyCards(3)), nullptr)
                                    ->fileWrappers()
                                    .value(QStringLiteral("All cards.lwick"))
                                    ->regularFileContents()
                                    .value();
    // Millions of three-byte card records in a few kilobytes (3,999,000 cards took 9 to 26 s and 2 GB).
    const QByteArray deckWithoutCards = LWCBinaryDocumentPersistence()
                                            .updateFileWrapperForDeck(testDeck({}), nullptr)
                                            ->fileWrappers()
                                            .value(QStringLiteral("All cards.lwick"))
                                            ->regularFileContents()
                                            .value();
    const QByteArray expanding = deckWithoutCards
        + RVSnappy::compressData(QByteArray::fromHex("010A00").repeated(3999000)).value();
    const struct {
        const char* name;
        QList<TestZipEntry> entries; // empty: bytes that are no zip archive
        bool metadataIntact = false;
        bool cardsIntact = false;
    } cases[] = {
        { "not a zip archive", {} },
        { "cards entry claims 1 GiB", { { "Data/Version", "1" }, { "All cards.lwick", allCards, quint64(1) << 30 } } },
        { "cards entry cut short",
            { { "Data/Version", "1" }, { "All cards.lwick", allCards.left(allCards.size() / 2) } }, true },
        { "cards entry with a bad checksum",
            { { "Data/Version", "1" }, { "All cards.lwick", allCards, std::nullopt, 0x1234 } } },
        { "no version", { { "All cards.lwick", allCards } } },
        { "cards entry stored with bzip2",
            { { "Data/Version", "1" }, { "All cards.lwick", allCards, std::nullopt, std::nullopt, false, 0, 12 } } },
        { "garbage records", { { "Data/Version", "1" }, { "All cards.lwick", QByteArray(4096, '\xff') } } },
        { "cards expanding to millions", { { "Data/Version", "1" }, { "All cards.lwick", expanding } }, true },
        { "cover picture entry claims 1 GiB",
            { { "Data/Version", "1" }, { "All cards.lwick", allCards },
                { "Data/Files/cover.png", "PNG", quint64(1) << 30 } },
            true, true },
        // Entries nobody asks for are never read: a damaged picture of a card harms neither.
        { "a card picture with a bad checksum",
            { { "Data/Version", "1" }, { "All cards.lwick", allCards },
                { "Data/Files/other.png", "PNG", std::nullopt, 0x1234 } },
            true, true },
    };
    QList<LWHostileDeck> decks;
    for (const auto& c : cases) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(c.name) + QStringLiteral(".flashcards"));
        if (c.entries.isEmpty()) {
            QFile plain(path);
            EXPECT_TRUE(plain.open(QIODevice::WriteOnly));
            plain.write("PK\x03\x04 but not really a zip archive");
        } else {
            EXPECT_TRUE(writeTestZip(path, c.entries));
        }
        decks.append({ c.name, path, c.metadataIntact, c.cardsIntact });
    }
    decks.append({ "missing file", QDir(folder).filePath(QStringLiteral("missing.flashcards")) });
    return decks;
}

// The peak resident size of this process in KiB, or -1.
inline qint64 testPeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct LWCommandResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs one of the built programs (beside the test) to its end.
inline LWCommandResult runCommand(const QString& program, const QStringList& arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(program), arguments);
    LWCommandResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
