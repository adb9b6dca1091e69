/*
 * Drives LWZipBackedBinaryDocumentPersistence through whole documents on disk: a deck is written,
 * opened again, changed, saved, reverted or closed, and the archive and the unpacked copy are
 * examined after each step. Most tests start from the document of writeRichDocument and open it
 * with a storage object of their own. Opening works from the archive alone; pruning or sharing an
 * attachment unpacks a copy into the cache folder, and later saves then build from that copy.
 * Tests that look into the copy therefore share an attachment first. Other tests feed in hand-made
 * archives that are damaged, hostile or extremely dense and check the error, the memory used and
 * what is left on disk.
 */
#include "LWDeckDocumentTestSupport.h"
#include "LWTestLogCapture.h"
#include "LWZipArchive.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "LWZipReadArchive.h"
#include "RVSnappy.h"
#include "TestFiles.h"
#include "ZipTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <random>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

namespace {

struct CountingDelegate : LWZipBackedBinaryDocumentPersistenceDelegate {
    // The count is atomic because one test saves on a second thread. onCall runs on the saving
    // thread, after the count has gone up, and holds the save up until it returns.
    std::atomic<int> calls { 0 };
    std::function<void()> onCall;
    void isReadyToUnblockUserInteractionNow() override
    {
        ++calls;
        if (onCall)
            onCall();
    }
};

// An unreadable file gives an empty array. Two unreadable files would therefore compare as equal,
// so a test that compares contents should also make sure they are not empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names come in the order of the archive's entries, and an archive that cannot be opened gives an
// empty list. Tests that do not care about the order sort the list themselves.
QStringList entryNames(const QString& archivePath)
{
    QStringList names;
    if (const auto archive = LWZipReadArchive::open(archivePath)) {
        for (const LWZipEntryInfo& entry : archive->entries())
            names.append(entry.name);
    }
    return names;
}

// Asked afresh on each call, because one test changes HOME while it runs.
QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

class LWZipBackedBinaryDocumentPersistenceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // Writes the rich deck with two images as a new document at `name`.
    void writeRichDocument(const QString& name)
    {
        // The attachments are added while there is no document yet; the storage keeps them until
        // writeDeck puts them into the first archive. The missing original URL tells writeDeck
        // that this is a new document.
        LWZipBackedBinaryDocumentPersistence storage;
        storage.addNewAttachmentWithData(QByteArray("PNG image"), QStringLiteral("pic.png"));
        storage.addNewAttachmentWithData(QByteArray("cover bytes"), QStringLiteral("cover.png"));
        const LWCUserDocumentSettings settings = richSettings();
        CountingDelegate delegate;
        Error error;
        // A failing ASSERT leaves this helper but not the test that called it, so that test runs
        // on and fails again at its first read.
        ASSERT_TRUE(storage.writeDeck(richDeck(), &settings, url(name), QString(), std::nullopt, &delegate, &error))
            << error.toString().toStdString();
        // The caller is told exactly once that the user may go on working.
        EXPECT_EQ(delegate.calls, 1);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, RoundTripThroughADocumentFile)
{
    writeRichDocument(QStringLiteral("Deck.flashcards"));

    // A second storage object does the reading, so nothing can be answered from what the writer
    // still holds in memory.
    LWZipBackedBinaryDocumentPersistence storage;
    std::shared_ptr<LWCUserDocumentSettings> settings;
    Error error;
    const auto deck = storage.readFromURL(url(QStringLiteral("Deck.flashcards")), &settings, &error);
    ASSERT_TRUE(deck) << error.toString().toStdString();
    EXPECT_EQ(storedCards(deck->cards()), storedCards(richDeck()->cards()));
    // The first card is a topic that holds further cards, so the casts also check that card types
    // and nesting come back, not just texts.
    const auto outer = std::dynamic_pointer_cast<LWTopicCard>(deck->cards().first());
    ASSERT_TRUE(outer);
    const auto first = std::dynamic_pointer_cast<LWStudyCard>(outer->cards()->first());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->studyStats()->pastResults(), QList<qint64>({ 1, 2, 3, 1 }));
    EXPECT_EQ(first->studyStats()->lastStudied(), QDateTime::fromSecsSinceEpoch(1614834367, Qt::UTC));
    EXPECT_EQ(deck->studyCardsCount(), 4);
    EXPECT_EQ(deck->coverStyle()->iconName(), QStringLiteral("Star"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->stringSettingForKey(QStringLiteral("LWTestDocumentText")), QStringLiteral("text value"));
    EXPECT_EQ(settings->dateSettingForKey(QStringLiteral("LWTestDocumentDate")),
        QDateTime::fromSecsSinceEpoch(1234567890, Qt::UTC));

    // Images come from the archive; opening unpacks nothing.
    EXPECT_EQ(storage.dataForAttachmentWithName(QStringLiteral("pic.png")), QByteArray("PNG image"));
    EXPECT_TRUE(storage.hasCardAttachmentWithName(QStringLiteral("cover.png")));
    EXPECT_EQ(storage.cachedFilePackageURL(), std::nullopt);
    EXPECT_EQ(storage.originalContentsURL(), url(QStringLiteral("Deck.flashcards")));

    // Reading the metadata gives a deck that knows its number of study cards, 4, while its card
    // list is empty. The number must therefore come from the metadata and not from counting cards.
    LWZipBackedBinaryDocumentPersistence metadataReader;
    const auto metadata = metadataReader.readDeckMetadataFromURL(url(QStringLiteral("Deck.flashcards")), &error);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->studyCardsCount(), 4);
    EXPECT_TRUE(metadata->cards().isEmpty());
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, ArchiveHoldsExactlyThePackageFilesUncompressed)
{
    writeRichDocument(QStringLiteral("Deck.flashcards"));
    const auto archive = LWZipReadArchive::open(path(QStringLiteral("Deck.flashcards")));
    ASSERT_TRUE(archive);
    QStringList names;
    for (const LWZipEntryInfo& entry : archive->entries()) {
        names.append(entry.name);
        EXPECT_EQ(entry.compressionMethod, 8u) << entry.name.toStdString();
        // Deflate at level 0 stores the bytes: never smaller than the input.
        EXPECT_GE(entry.compressedSize, entry.uncompressedSize) << entry.name.toStdString();
    }
    // Sorting takes the order of entries out of this test; it is concerned with which entries
    // there are.
    names.sort();
    EXPECT_EQ(names,
        QStringList({ QStringLiteral("All cards.lwick"), QStringLiteral("Data/Files/cover.png"),
            QStringLiteral("Data/Files/pic.png"), QStringLiteral("Data/Version"),
            QStringLiteral("How to open these cards.txt") }));
    // Being inside Data is not enough to count as a card image: pic.png lies in Data/Files,
    // Version one level above it.
    EXPECT_TRUE(LWZipBackedBinaryDocumentPersistence::isEntryForCardImage(QStringLiteral("Data/Files/pic.png")));
    EXPECT_FALSE(LWZipBackedBinaryDocumentPersistence::isEntryForCardImage(QStringLiteral("Data/Version")));
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, LaterSavesRewriteOnlyTheCardsEntryOfTheCopy)
{
    writeRichDocument(QStringLiteral("Deck.flashcards"));
    const QUrl document = url(QStringLiteral("Deck.flashcards"));
    LWZipBackedBinaryDocumentPersistence storage;
    const auto deck = storage.readFromURL(document, nullptr);
    ASSERT_TRUE(deck);
    // Sharing an attachment unpacks the document (a save alone copies from the archive).
    ASSERT_TRUE(storage.fileURLforSharingAttachmentWithFileName(QStringLiteral("pic.png"), document));
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, document, QString(), document, nullptr));
    const std::optional<QUrl> copy = storage.cachedFilePackageURL();
    ASSERT_TRUE(copy);
    const QString folder = copy->toLocalFile();
    EXPECT_TRUE(folder.startsWith(cacheFolder()));
    // The copy gets a folder named by a UUID in capitals, so that copies of several open documents
    // do not meet in the cache folder.
    EXPECT_TRUE(QFileInfo(folder).fileName().contains(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.bundle$"))));

    const QStringList kept = { QStringLiteral("Data/Version"), QStringLiteral("Data/Files/pic.png"),
        QStringLiteral("How to open these cards.txt") };
    // A file that is replaced by a newly written one gets another inode number. Equal numbers
    // before and after the second save show that these files were left in place.
    QList<ino_t> before;
    for (const QString& file : kept)
        before.append(inodeOf(folder + QLatin1Char('/') + file));
    // The cards go into the archive from memory; the copy does not keep them.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/All cards.lwick")));

    // The changed study direction makes the cards entry differ, so the second save has something
    // to write.
    deck->setPreferredStudyDirection(1);
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, document, QString(), document, nullptr));
    // The second save keeps using the same copy instead of unpacking once more.
    EXPECT_EQ(storage.cachedFilePackageURL(), copy);
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(inodeOf(folder + QLatin1Char('/') + kept.at(i)), before.at(i)) << kept.at(i).toStdString();

    // Entries copied from the previous archive or read anew, the archive is the one minizip builds
    // from the copy with the cards added as a file of the entry's date.
    const auto saved = LWZipReadArchive::open(document.toLocalFile());
    ASSERT_TRUE(saved);
    // The cards entry is expected first because the archive lists its entries in sorted order.
    const LWZipEntryInfo& cardsEntry = saved->entries().first();
    ASSERT_EQ(cardsEntry.name, QStringLiteral("All cards.lwick"));
    const QString cardsFile = folder + QStringLiteral("/All cards.lwick");
    // The copy has no cards file, so the one from the saved archive is put there for the length of
    // the comparison. minizip then finds the complete package in the folder.
    writeFile(cardsFile, saved->contentsOfEntry(cardsEntry).value_or(QByteArray()));
    const qint64 cardsDate = cardsEntry.modificationDate().toSecsSinceEpoch();
    // A file's date goes into its entry, so the cards file has to carry the date already recorded.
    // With the time of this moment, the two archives could differ in their date fields alone.
    const timespec times[2] = { { time_t(cardsDate), 0 }, { time_t(cardsDate), 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(cardsFile).constData(), times, 0), 0);
    const QString reference = path(QStringLiteral("reference.zip"));
    ASSERT_TRUE(LWZipArchive::_createZipFileWithMinizipAtPath(reference, folder));
    // Comparing whole files covers headers, flags, dates, order and the directory at once. A
    // change to any record the writer produces shows up here first.
    EXPECT_EQ(readAll(document.toLocalFile()), readAll(reference));
    // The file was the test's own addition, so it goes before the storage is used again.
    ASSERT_TRUE(QFile::remove(cardsFile));

    LWZipBackedBinaryDocumentPersistence reader;
    EXPECT_EQ(reader.readFromURL(document, nullptr)->preferredStudyDirection(), 1);

    // Closing deletes the copy and forgets the document: neither a reader nor the original URL
    // remains.
    storage.closeAndRemoveCachedFile();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(storage.readOnlyPersistence(), nullptr);
    EXPECT_EQ(storage.originalContentsURL(), std::nullopt);
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, DocumentDeletedAfterOpeningIsRestoredFromTheHeldArchive)
{
    writeRichDocument(QStringLiteral("Deck.flashcards"));
    const QUrl document = url(QStringLiteral("Deck.flashcards"));
    LWZipBackedBinaryDocumentPersistence storage;
    const auto deck = storage.readFromURL(document, nullptr);
    ASSERT_TRUE(deck);
    // Only the name is removed from the folder. The save that follows must still find the
    // pictures, and it can get them from nowhere but the archive it opened before.
    ASSERT_TRUE(QFile::remove(document.toLocalFile()));

    LWTestLogCapture log;
    Error error;
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, document, QString(), document, nullptr, &error))
        << error.toString().toStdString();
    // Saving carries on but reports the unusual state, once and not for each entry.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Attempt to unzip document with original contents gone")).size(), 1);
    EXPECT_EQ(storage.readOnlyPersistence(), nullptr);

    // A fresh reader shows that the restored file is complete by itself, with cards and picture.
    LWZipBackedBinaryDocumentPersistence reader;
    const auto read = reader.readFromURL(document, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(storedCards(read->cards()), storedCards(deck->cards()));
    EXPECT_EQ(reader.dataForAttachmentWithName(QStringLiteral("pic.png")), QByteArray("PNG image"));
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, FailedRebuildKeepsTheOldFileAndReportsIt)
{
    writeRichDocument(QStringLiteral("Deck.flashcards"));
    const QUrl document = url(QStringLiteral("Deck.flashcards"));
    LWZipBackedBinaryDocumentPersistence storage;
    const auto deck = storage.readFromURL(document, nullptr);
    ASSERT_TRUE(deck);
    // Sharing an attachment unpacks the document (a save alone copies from the archive).
    ASSERT_TRUE(storage.fileURLforSharingAttachmentWithFileName(QStringLiteral("pic.png"), document));
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, document, QString(), document, nullptr));
    // Kept as the reference for the failed save below, which must leave exactly these bytes.
    const QByteArray afterFirstSave = readAll(document.toLocalFile());

    // A source file beyond the entry size limit fails the rebuild before anything is replaced
    // (file permissions would not stop a test running as root). Sparse, so it costs no disk space.
    QFile huge(storage.cachedFilePackageURL()->toLocalFile() + QStringLiteral("/Data/Files/pic.png"));
    // ReadWrite does not cut the file off; resize then stretches it to one byte above the limit.
    ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
    ASSERT_TRUE(huge.resize(qint64(LWZipReadArchive::kMaximumEntrySize) + 1));
    huge.close();

    deck->setPreferredStudyDirection(2);
    CountingDelegate delegate;
    Error error;
    EXPECT_FALSE(storage.writeDeck(deck, nullptr, document, QString(), document, &delegate, &error));
    // The user is unblocked even though the save fails afterwards: the call comes before the
    // archive is rebuilt.
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(error.domain(), kLWPersistenceErrorDomain);
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(error.localizedRecoverySuggestion(),
        QStringLiteral("Error compressing document to URL: %1").arg(document.toLocalFile()));
    EXPECT_EQ(readAll(document.toLocalFile()), afterFirstSave);
    // Guards the comparison above, as readAll gives an empty array for a file it cannot read.
    EXPECT_NE(afterFirstSave, QByteArray());
    // No temporary file is left beside the document.
    EXPECT_EQ(
        QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ QStringLiteral("Deck.flashcards") }));
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, AHomeFolderGivenAsARelativePathStillSavesADeckThatOpens)
{
    const QByteArray previousHome = qgetenv("HOME");
    const QString previousFolder = QDir::currentPath();
    // The relative HOME is resolved against the current folder, so the test moves into its
    // temporary folder first. Otherwise the cache would appear wherever the test was started.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    qputenv("HOME", "relative-home");
    // Environment and current folder belong to the process, so both are put back on any way out of
    // the test.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", previousHome);
        QDir::setCurrent(previousFolder);
    });
    // Qt hands the relative folder on as it is.
    ASSERT_TRUE(cacheFolder().startsWith(QStringLiteral("relative-home/")));

    writeRichDocument(QStringLiteral("Deck.flashcards"));
    const QUrl document = url(QStringLiteral("Deck.flashcards"));
    LWZipBackedBinaryDocumentPersistence storage;
    const auto deck = storage.readFromURL(document, nullptr);
    ASSERT_TRUE(deck);
    // Sharing an attachment unpacks the document (a save alone copies from the archive).
    ASSERT_TRUE(storage.fileURLforSharingAttachmentWithFileName(QStringLiteral("pic.png"), document));
    deck->setPreferredStudyDirection(2);
    Error error;
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, document, QString(), document, nullptr, &error))
        << error.toString().toStdString();
    ASSERT_TRUE(storage.cachedFilePackageURL());
    // The storage turns the relative folder into an absolute path, here below m_dir, so a later
    // change of the current folder cannot separate it from its copy.
    EXPECT_TRUE(
        storage.cachedFilePackageURL()->toLocalFile().startsWith(m_dir.path() + QStringLiteral("/relative-home/")));

    // The names must start at the package. Had the folder's path slipped in, there would be names
    // like relative-home/.cache/X.bundle/Data/Version, and no reader would find the version.
    EXPECT_EQ(entryNames(document.toLocalFile()),
        QStringList({ QStringLiteral("All cards.lwick"), QStringLiteral("Data/Files/cover.png"),
            QStringLiteral("Data/Files/pic.png"), QStringLiteral("Data/Version"),
            QStringLiteral("How to open these cards.txt") }));
    // Opening the result is the real test, since an archive with wrong names can be written
    // without any error.
    LWZipBackedBinaryDocumentPersistence reopened;
    const auto saved = reopened.readFromURL(document, nullptr, &error);
    ASSERT_TRUE(saved) << error.toString().toStdString();
    EXPECT_EQ(saved->preferredStudyDirection(), 2);
    storage.closeAndRemoveCachedFile();
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, ASaveWhoseArchiveReadingWouldRefuseFailsAndKeepsTheOldFile)
{
    writeRichDocument(QStringLiteral("Deck.flashcards"));
    const QUrl document = url(QStringLiteral("Deck.flashcards"));
    LWZipBackedBinaryDocumentPersistence storage;
    const auto deck = storage.readFromURL(document, nullptr);
    ASSERT_TRUE(deck);
    // Sharing an attachment unpacks the document (a save alone copies from the archive).
    ASSERT_TRUE(storage.fileURLforSharingAttachmentWithFileName(QStringLiteral("pic.png"), document));
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, document, QString(), document, nullptr));
    ASSERT_TRUE(storage.cachedFilePackageURL());
    // The document as the first save left it; the refused save must not change a byte of it.
    const QByteArray saved = readAll(document.toLocalFile());

    // Something changed the unpacked copy, a cache folder, behind the storage's back; the storage
    // writes only what it changed itself, so the archive would carry a version reading refuses.
    QFile version(storage.cachedFilePackageURL()->toLocalFile() + QStringLiteral("/Data/Version"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly | QIODevice::Truncate));
    version.write("0");
    // Closing writes the buffered text out, so that the following save reads the changed file and
    // not an empty one.
    version.close();
    deck->setPreferredStudyDirection(2);
    LWTestLogCapture log;
    Error error;
    EXPECT_FALSE(storage.writeDeck(deck, nullptr, document, QString(), document, nullptr, &error));
    EXPECT_EQ(error.domain(), kLWPersistenceErrorDomain);
    EXPECT_EQ(error.localizedRecoverySuggestion(),
        QStringLiteral("Error compressing document to URL: %1").arg(document.toLocalFile()));
    // The log carries the checker's own reason, while the caller's error just says that
    // compressing failed. The text must match the wording LWDeckArchiveCheck uses.
    EXPECT_EQ(log.linesContaining(QStringLiteral("failed its check: no readable Data/Version")).size(), 1);
    // The new archive is checked before it takes the document's place. The old document is
    // therefore intact, and the refused archive is not left beside it.
    EXPECT_EQ(readAll(document.toLocalFile()), saved);
    EXPECT_EQ(
        QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ QStringLiteral("Deck.flashcards") }));
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, AttachmentNamesTheArchiveCannotCarryAreNotAdded)
{
    // A backslash is fine in a file name here, but reading leaves such an entry out.
    LWZipBackedBinaryDocumentPersistence storage;
    // The C++ literal stands for a name with a single backslash. Adding returns nothing, so a
    // caller learns of the refusal only by asking for the attachment afterwards.
    storage.addNewAttachmentWithData(QByteArray("png"), QStringLiteral("a\\b.png"));
    storage.addNewAttachmentWithData(QByteArray("png"), QStringLiteral("b.png"));
    EXPECT_FALSE(storage.hasCardAttachmentWithName(QStringLiteral("a\\b.png")));
    Error error;
    // The refused name must not spoil the save: the other picture is written as usual.
    ASSERT_TRUE(storage.writeDeck(
        richDeck(), nullptr, url(QStringLiteral("Deck.flashcards")), QString(), std::nullopt, nullptr, &error))
        << error.toString().toStdString();
    EXPECT_TRUE(entryNames(path(QStringLiteral("Deck.flashcards"))).contains(QStringLiteral("Data/Files/b.png")));
    storage.closeAndRemoveCachedFile();
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, LeftoversOfKilledSavesAreSweptWhenTheDeckIsOpenedOrSaved)
{
    writeRichDocument(QStringLiteral("Deck.flashcards"));
    const QUrl document = url(QStringLiteral("Deck.flashcards"));
    // Leaves a file with arbitrary contents under the given name, as a killed save would.
    auto leave = [this](const QString& name) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part of an archive");
    };
    // A leftover is known by its name alone: a dot, the document's name, another dot, small
    // letters and digits, then .tmp.
    const QString stale = QStringLiteral(".Deck.flashcards.3k9x0q2m7a1zb.tmp");
    const QString live = QStringLiteral(".Deck.flashcards.7f.tmp");
    // Apart from the document and the first name, which fits the pattern and is spared for its
    // lock, each name breaks the pattern in one place: capitals, text after .tmp, another
    // document, no leading dot. The list is compared with a sorted one, so it must itself stay in
    // sorted order.
    const QStringList kept = { QStringLiteral(".Deck.flashcards.7f.tmp"), QStringLiteral(".Deck.flashcards.ABC.tmp"),
        QStringLiteral(".Deck.flashcards.abc.tmp.keep"), QStringLiteral(".Other.flashcards.abc.tmp"),
        QStringLiteral("Deck.flashcards"), QStringLiteral("Deck.flashcards.abc.tmp") };
    for (const QString& name : kept) {
        // The document is real and has to stay readable, so it is not overwritten with filler.
        if (name != QStringLiteral("Deck.flashcards"))
            leave(name);
    }
    // A save still running holds its temporary file locked.
    const int liveWriter = ::open(QFile::encodeName(path(live)).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(liveWriter, 0);
    ASSERT_EQ(::flock(liveWriter, LOCK_EX | LOCK_NB), 0);
    // Closing the descriptor gives the lock up, whichever way the test ends.
    const auto release = qScopeGuard([liveWriter] { ::close(liveWriter); });
    auto files = [this] {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };

    // First round: opening the document removes the stale file and nothing else.
    leave(stale);
    LWZipBackedBinaryDocumentPersistence storage;
    const auto deck = storage.readFromURL(document, nullptr);
    ASSERT_TRUE(deck);
    EXPECT_EQ(files(), kept);

    // Second round: the same leftover is put back, and this time the save has to remove it.
    leave(stale);
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, document, QString(), document, nullptr));
    EXPECT_EQ(files(), kept);
    storage.closeAndRemoveCachedFile();
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, HostileOrDamagedArchivesAreRefused)
{
    // Taken from the plain package writer, so the cards are valid and each case fails for its own
    // flaw alone.
    const QByteArray allCards = [] {
        LWCBinaryDocumentPersistence writer;
        return writer.updateFileWrapperForDeck(newUntitledDeck(), nullptr)
            ->fileWrappers()
            .value(QStringLiteral("All cards.lwick"))
            ->regularFileContents()
            .value();
    }();
    struct Case {
        const char* name;
        QList<TestZipEntry> entries; // empty: a file that is not a zip archive
        qint64 code;
        // With a key, the error is compared with that message. Without one, it is enough that the
        // error has some description.
        const char* recoveryKey; // nullptr: minizip's reason as description
    };
    // The size claims go wrong in both directions of scale: a gibibyte for a small entry, and a
    // mere ten bytes more than there are. Both end as missing data, as do a false checksum and a
    // method that is not read. A version file in another folder does not count as the deck's
    // version.
    const Case cases[] = {
        { "not a zip archive", {}, -1, nullptr },
        { "cards entry claims 1 GiB", { { "Data/Version", "1" }, { "All cards.lwick", allCards, quint64(1) << 30 } },
            -1, "ErrorNoDataInDocument" },
        { "cards entry cut short", { { "Data/Version", "1" }, { "All cards.lwick", allCards, allCards.size() + 10 } },
            -1, "ErrorNoDataInDocument" },
        { "cards entry with a bad checksum",
            { { "Data/Version", "1" }, { "All cards.lwick", allCards, std::nullopt, 0x1234 } }, -1,
            "ErrorNoDataInDocument" },
        { "version only elsewhere", { { "Other/Version", "1" }, { "All cards.lwick", allCards } }, -1,
            "ErrorDocumentVersionCouldNotBeDetermined" },
        { "cards entry stored with bzip2",
            { { "Data/Version", "1" }, { "All cards.lwick", allCards, std::nullopt, std::nullopt, false, 0, 12 } }, -1,
            "ErrorNoDataInDocument" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".flashcards"));
        if (c.entries.isEmpty()) {
            QFile plain(file);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
            plain.write("PK\x03\x04 but not really a zip archive");
        } else {
            ASSERT_TRUE(writeTestZip(file, c.entries));
        }
        LWZipBackedBinaryDocumentPersistence storage;
        Error error;
        EXPECT_FALSE(storage.readFromURL(QUrl::fromLocalFile(file), nullptr, &error));
        EXPECT_EQ(error.domain(), kLWPersistenceErrorDomain);
        EXPECT_EQ(error.code(), c.code);
        if (c.recoveryKey)
            expectPersistenceError(error, c.recoveryKey);
        else
            EXPECT_TRUE(error.localizedDescription().has_value());
    }

    // A file that does not exist is told apart from a damaged one: its code is 260, not the -1 of
    // the cases above.
    Error error;
    EXPECT_FALSE(
        LWZipBackedBinaryDocumentPersistence().readFromURL(url(QStringLiteral("missing.flashcards")), nullptr, &error));
    EXPECT_EQ(error.domain(), kLWPersistenceErrorDomain);
    EXPECT_EQ(error.code(), 260);
}

namespace {

// The status value of this process in KiB (VmRSS, VmHWM), or -1.
qint64 processStatusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line looks like "VmRSS:   5120 kB". Behind the key, trimming leaves "5120 kB", and the
    // part before the blank is 5120. The key must include its colon, or the colon would stay in
    // front of the number and the result would be 0.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets VmHWM start again from the current resident size; false where the kernel refuses.
bool resetPeakResidentSize()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // QFile buffers the write, so write reports 1 before the kernel has seen anything. A refusal
    // shows only when flush passes the byte on.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1 && clearRefs.flush();
}

// A valid raw snappy stream of `copies` * 64 + 1 bytes "x": one literal, then copies of 64 bytes each
// taking three bytes, the densest form snappy has.
QByteArray denseSnappyStream(quint64 copies)
{
    QByteArray stream;
    // The stream opens with its decoded length, seven bits to a byte, lowest first, with the high
    // bit set while more follow. For 3 copies the length is 193: the loop appends 0xC1 and leaves
    // 1.
    for (quint64 length = copies * 64 + 1; length >= 0x80; length >>= 7)
        stream.append(char(0x80 | (length & 0x7F)));
    // The last byte holds the bits still left. As many bytes as the stream has were written, each
    // taking seven bits: for 193 that is 193 >> 7, or 1.
    stream.append(char((copies * 64 + 1) >> (7 * stream.size())));
    // The tag 00 announces a literal of one byte, and 78 is the letter x.
    stream.append(QByteArray::fromHex("0078"));
    // FE means a copy of 64 bytes with a two-byte offset, and 01 00 is the offset 1, low byte
    // first. Each copy repeats the last byte 64 times, so 3 copies make 192 bytes out of nine.
    stream.append(QByteArray::fromHex("FE0100").repeated(qsizetype(copies)));
    return stream;
}

} // namespace

// Deflate and snappy multiply: a file of a few kilobytes can hold millions of three-byte card records,
// or a card section that decodes to more than a gigabyte. Both are refused before they cost memory:
// the records by the bytes the file stores for them, the rest by how far a deflated entry may inflate.
// (An 857-byte deck with 3,999,000 cards, inside the record format's own limit, took 10 s and 1.94 GB.)
TEST_F(LWZipBackedBinaryDocumentPersistenceTest, SmallFilesClaimingMillionsOfCardsFailFastAndSmall)
{
    // A deck without cards: its entry ends after the settings record, where the card section begins.
    const QByteArray metadataAndSettings = LWCBinaryDocumentPersistence()
                                               .updateFileWrapperForDeck(std::make_shared<LWDeck>(), nullptr)
                                               ->fileWrappers()
                                               .value(QStringLiteral("All cards.lwick"))
                                               ->regularFileContents()
                                               .value();
    // Each repeated group of three bytes is one card record. Staying 1000 below the format's limit
    // makes sure that the refusal comes from the bound by stored bytes and not from that limit.
    // With the 3,999,000 cards mentioned above, the section decodes to about 12 MB.
    const QByteArray manyCards = RVSnappy::compressData(
        QByteArray::fromHex("010A00").repeated(qsizetype(RVDocumentSchema::kMaxRecordsPerStream) - 1000))
                                     .value();
    // The division may drop a remainder, so one more copy is added to get past the limit. With a
    // limit of 1000 it would be 1000 / 64 + 1 = 16 copies, which decode to 1025 bytes.
    const QByteArray overAGibibyte = denseSnappyStream(RVSnappy::kMaxUncompressedLength / 64 + 1);
    const struct {
        const char* name;
        QByteArray cardSection;
        QString description;
    } cases[] = {
        { "millions of cards within the record limit", manyCards,
            QStringLiteral("Error parsing binary data: the stream holds more than ") },
        { "card section beyond a gibibyte", overAGibibyte, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".flashcards"));
        // The section is joined directly to the settings, where a reader expects the cards to
        // begin. All before it is valid, so reading gets as far as the section.
        ASSERT_TRUE(writeTestZip(
            file, { { "Data/Version", "1" }, { "All cards.lwick", metadataAndSettings + c.cardSection } }));
        // Makes sure the case is what it claims to be: a small file. The repeating sections shrink
        // again when the archive deflates them.
        EXPECT_LT(QFileInfo(file).size(), 256 * 1024);

        const qint64 residentBefore = processStatusKiB("VmRSS:");
        // Memory is measured only where the kernel allows the peak to be reset. Otherwise a peak
        // left by an earlier test would be counted here.
        const bool measured = residentBefore > 0 && resetPeakResidentSize();
        QElapsedTimer timer;
        timer.start();
        LWZipBackedBinaryDocumentPersistence storage;
        Error error;
        EXPECT_FALSE(storage.readFromURL(QUrl::fromLocalFile(file), nullptr, &error));
        // The second case gives no text, so it asks for nothing more than a failure. The first
        // must fail in the record parser, with the parser's own error domain.
        if (!c.description.isEmpty()) {
            EXPECT_EQ(error.domain(), QStringLiteral("RVRuvanet"));
            EXPECT_TRUE(error.localizedDescription().value_or(QString()).startsWith(c.description))
                << error.toString().toStdString();
        }
        if (measured) {
            // The entry and its decoded records are all that is held at once: tens of megabytes.
            EXPECT_LT(processStatusKiB("VmHWM:") - residentBefore, qint64(256) * 1024);
        }
    }
}

// The bounds by stored bytes leave real decks alone: the densest deck this writer makes (empty cards,
// rated alike), and a deck of dictionary cards deflated for real by another writer, open with all
// their cards. (A deck of identical empty cards deflated for real is as dense as a bomb, a thousand
// records a byte, and is held to kRecordsInAnyCardSection.)
TEST_F(LWZipBackedBinaryDocumentPersistenceTest, DensestRealDecksStayWithinTheBoundsByStoredBytes)
{
    // LW_DENSE_DECK_CARDS=200000 measures decks of the biggest real size (the figures are recorded).
    const int kCards = qEnvironmentVariableIsSet("LW_DENSE_DECK_CARDS") ? qEnvironmentVariableIntValue("LW_DENSE_DECK_CARDS") : 30000;
    // Builds a deck of kCards cards, either without text or with numbered dictionary lines that
    // differ from card to card. Identical lines would compress far better than a real dictionary
    // does.
    const auto deckOf = [kCards](bool empty) {
        LWCardList cards;
        for (int i = 0; i < kCards; ++i) {
            auto card = empty ? LWStudyCard::studyCardWithTop(QString(), QString(), 0)
                              : LWStudyCard::studyCardWithTop(QStringLiteral("Wörterbuch %1: die Haltestelle").arg(i),
                                  QStringLiteral("the (bus) stop, <i>noun, feminine</i>; plural: die Haltestellen (%1)").arg(i), 0);
            // Both directions get one result each, so a card takes three records: the card itself
            // and its two statistics.
            card->setStudyStats(std::make_shared<LWStudyStats>(QList<qint64> { 1 }));
            card->setReverseStudyStats(std::make_shared<LWStudyStats>(QList<qint64> { 2 }));
            cards.append(card);
        }
        auto deck = std::make_shared<LWDeck>();
        deck->setCards(std::move(cards));
        deck->finishInitialization();
        return deck;
    };
    const auto write = [this](const QString& name, const std::shared_ptr<LWDeck>& deck) {
        LWZipBackedBinaryDocumentPersistence storage;
        const LWCUserDocumentSettings settings;
        CountingDelegate delegate;
        Error error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return the path.
        EXPECT_TRUE(storage.writeDeck(deck, &settings, url(name), QString(), std::nullopt, &delegate, &error))
            << error.toString().toStdString();
        return path(name);
    };
    const QString empty = write(QStringLiteral("empty cards.flashcards"), deckOf(true));
    const QString dictionary = write(QStringLiteral("dictionary.flashcards"), deckOf(false));
    // The dictionary as a writer that deflates for real stores it.
    const std::shared_ptr<LWZipReadArchive> archive = LWZipReadArchive::open(dictionary);
    ASSERT_TRUE(archive);
    QList<TestZipEntry> entries;
    // Repacks the same contents through the test writer, which deflates for real. Entries for
    // folders have no contents to copy and are passed over.
    for (const LWZipEntryInfo& entry : archive->entries())
        if (!entry.name.endsWith(QLatin1Char('/')))
            entries.append({ entry.rawName, archive->contentsOfEntry(entry).value() });
    const QString deflated = path(QStringLiteral("deflated.flashcards"));
    ASSERT_TRUE(writeTestZip(deflated, entries));

    for (const QString& file : { empty, dictionary, deflated }) {
        SCOPED_TRACE(file.toStdString());
        const std::shared_ptr<LWZipReadArchive> stored = LWZipReadArchive::open(file);
        ASSERT_TRUE(stored);
        // The bounds apply to the cards entry, the one that holds the records, so the other
        // entries are skipped.
        for (const LWZipEntryInfo& entry : stored->entries()) {
            if (entry.name != QStringLiteral("All cards.lwick"))
                continue;
            // Three records a card, within the bound of the stored bytes with room to spare.
            EXPECT_LE(quint64(3) * kCards * 2, LWCBinaryDocumentPersistence::maximumRecordsForStoredBytes(entry.compressedSize))
                << entry.compressedSize << " stored bytes";
            EXPECT_FALSE(LWZipReadArchive::inflatesBeyondLimit(entry));
            // Writes the stored bytes for each card into the test report. It is a figure to look
            // at and decides nothing.
            RecordProperty(QFileInfo(file).baseName().toStdString(), QString::number(double(entry.compressedSize) / kCards).toStdString());
        }
        LWZipBackedBinaryDocumentPersistence storage;
        Error error;
        // The bounds were checked above by themselves; a full read shows that nothing else on the
        // way turns such decks down.
        const std::shared_ptr<LWDeck> read = storage.readFromURL(QUrl::fromLocalFile(file), nullptr, &error);
        ASSERT_TRUE(read) << error.toString().toStdString();
        EXPECT_EQ(read->cards().size(), kCards);
    }
}

// A deflated entry may inflate only so far beyond its stored bytes: zeros deflate a thousand to one.
TEST_F(LWZipBackedBinaryDocumentPersistenceTest, EntriesInflatingFarBeyondTheirStoredBytesAreRefused)
{
    // Sizes are built from the constant, so the cases stay on their side of the limit if it is
    // changed: zeros of exactly the allowance pass, eight times as many do not.
    const quint64 allowance = LWZipReadArchive::kInflationAllowance;
    // Text as people write it deflates by three or four to one.
    QByteArray text;
    // A fixed seed gives the same text on each run, so the compression ratio does not vary between
    // runs.
    std::mt19937 random(7);
    const QList<QByteArray> words = { "die", "Haltestelle", "the", "stop", "Wörterbuch", "noun", "feminine", "plural",
        "bus", "to", "be", "ser", "estar", "house", "Haus", "el", "la", "casa", "verb", "adjective" };
    // 4 MiB of text shows that size alone is no reason to refuse. It has far more stored bytes
    // behind it than the zeros have.
    while (text.size() < 4 * 1024 * 1024)
        text += words[random() % words.size()] + QByteArray::number(random() % 1000) + ' ';
    const QString file = path(QStringLiteral("bomb.zip"));
    ASSERT_TRUE(writeTestZip(file,
        { { "small zeros", QByteArray(qsizetype(allowance), '\0') }, { "many zeros", QByteArray(qsizetype(8 * allowance), '\0') },
            { "text", text } }));
    const std::shared_ptr<LWZipReadArchive> archive = LWZipReadArchive::open(file);
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->entries().size(), 3);
    for (const LWZipEntryInfo& entry : archive->entries()) {
        SCOPED_TRACE(entry.name.toStdString());
        const bool bomb = entry.name == QStringLiteral("many zeros");
        EXPECT_EQ(LWZipReadArchive::inflatesBeyondLimit(entry), bomb)
            << entry.uncompressedSize << " from " << entry.compressedSize;
        quint64 read = 0;
        QString reason;
        // The consumer accepts each chunk and throws it away; it is the count in read that the
        // test needs.
        const auto status = archive->readEntry(entry, [](QByteArrayView) { return true; }, read, reason);
        EXPECT_EQ(status, bomb ? LWZipReadArchive::ReadStatus::Failed : LWZipReadArchive::ReadStatus::Ok) << reason.toStdString();
        if (bomb) {
            // A count of zero shows that the entry was judged by the sizes in its record, before
            // any of it was inflated.
            EXPECT_EQ(read, 0u) << "refused before inflating";
            EXPECT_TRUE(reason.contains(QStringLiteral("for each stored byte"))) << reason.toStdString();
        }
    }
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, UnusableEntriesAreLeftOutOnReadingAndSavingAlike)
{
    const QByteArray allCards = LWCBinaryDocumentPersistence()
                                    .updateFileWrapperForDeck(newUntitledDeck(), nullptr)
                                    ->fileWrappers()
                                    .value(QStringLiteral("All cards.lwick"))
                                    ->regularFileContents()
                                    .value();
    // The process number keeps test runs side by side from seeing each other's file.
    const QString escapeName = QStringLiteral("escaped-%1.txt").arg(QCoreApplication::applicationPid());
    const QString escapeTarget = QFileInfo(cacheFolder() + QStringLiteral("/../") + escapeName).absoluteFilePath();
    // Three names that lead out of the copy, a link disguised as a picture, and a picture in a
    // method that is not read. Each is tried in an archive of its own, so one refusal cannot hide
    // another.
    const QList<TestZipEntry> unusable = {
        { "../" + escapeName.toUtf8(), "x" },
        { "Data/Files/../../../" + escapeName.toUtf8(), "x" },
        { QFile::encodeName(escapeTarget), "x" },
        { "Data/Files/link.png", "/etc/passwd", std::nullopt, std::nullopt, false, 0120777 },
        { "Data/Files/packed.png", "bzip2 bytes", std::nullopt, std::nullopt, false, 0, 12 },
    };
    // Other copies may already lie in the cache folder, so the test compares before and after
    // instead of expecting an empty folder.
    const QStringList bundlesBefore = bundlesInCache();
    for (const TestZipEntry& hostile : unusable) {
        SCOPED_TRACE(hostile.name.toStdString());
        const QString file = path(QStringLiteral("slip.flashcards"));
        QFile::remove(file);
        // The hostile entry stands in the middle. The picture after it must still be found, so
        // skipping has to go on and not stop at the first unusable entry.
        ASSERT_TRUE(writeTestZip(file,
            { { "Data/Version", "1" }, { "All cards.lwick", allCards }, hostile, { "Data/Files/pic.png", "PNG" } }));

        // The deck opens without the entry, and says which it left out...
        LWZipBackedBinaryDocumentPersistence storage;
        const auto deck = storage.readFromURL(QUrl::fromLocalFile(file), nullptr);
        ASSERT_TRUE(deck);
        EXPECT_EQ(storage.skippedEntryNames(), QStringList { QString::fromUtf8(hostile.name) });
        // ...unpacks and saves without it, writing nothing outside the copy...
        Error error;
        EXPECT_TRUE(storage.writeDeck(
            deck, nullptr, QUrl::fromLocalFile(file), QString(), QUrl::fromLocalFile(file), nullptr, &error))
            << error.toString().toStdString();
        // The new archive also has the file of instructions that the hand-made one lacked: a save
        // adds what belongs to a package.
        EXPECT_EQ(entryNames(file),
            QStringList({ QStringLiteral("All cards.lwick"), QStringLiteral("Data/Files/pic.png"),
                QStringLiteral("Data/Version"), QStringLiteral("How to open these cards.txt") }));
        EXPECT_FALSE(QFileInfo::exists(escapeTarget));
        // ...and the file it wrote opens with nothing left out.
        LWZipBackedBinaryDocumentPersistence reopened;
        ASSERT_TRUE(reopened.readFromURL(QUrl::fromLocalFile(file), nullptr));
        EXPECT_EQ(reopened.skippedEntryNames(), QStringList());
        // The saved picture is read back to show that leaving its neighbour out did not disturb
        // it.
        EXPECT_EQ(reopened.dataForAttachmentWithName(QStringLiteral("pic.png")), QByteArray("PNG"));
        storage.closeAndRemoveCachedFile();
        EXPECT_EQ(bundlesInCache(), bundlesBefore);
    }
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, AttachmentsPruningAndClosing)
{
    writeRichDocument(QStringLiteral("Deck.flashcards"));
    const QUrl document = url(QStringLiteral("Deck.flashcards"));
    LWZipBackedBinaryDocumentPersistence storage;
    const auto deck = storage.readFromURL(document, nullptr);
    ASSERT_TRUE(deck);

    // Everything still used: pruning does not unpack; unsafe names are not found.
    storage.pruneAttachmentsOnlyKeepingFilesWithNames(
        QStringList { QStringLiteral("pic.png"), QStringLiteral("cover.png") });
    storage.pruneAttachmentsOnlyKeepingFilesWithNames(std::nullopt);
    EXPECT_EQ(storage.cachedFilePackageURL(), std::nullopt);
    // Attachments lie in Data/Files, so "../Version" would lead to Data/Version, a file that does
    // exist. The refusal must come from the name and not from a failed search.
    EXPECT_EQ(storage.dataForAttachmentWithName(QStringLiteral("../All cards.lwick")), std::nullopt);
    EXPECT_EQ(storage.dataForAttachmentWithName(QStringLiteral("../Version")), std::nullopt);
    EXPECT_EQ(storage.fileURLforSharingAttachmentWithFileName(QStringLiteral("../Version"), document), std::nullopt);

    // Something to prune unpacks; the copy then answers.
    storage.pruneAttachmentsOnlyKeepingFilesWithNames(QStringList { QStringLiteral("cover.png") });
    ASSERT_TRUE(storage.cachedFilePackageURL());
    EXPECT_TRUE(storage.packageBackedPersistence());
    EXPECT_FALSE(storage.hasCardAttachmentWithName(QStringLiteral("pic.png")));
    storage.addNewAttachmentWithData(QByteArray("new"), QStringLiteral("new.png"));
    // Would land in Data, beside Version. The call is ignored without a sign; the list of names
    // after the save shows that it left nothing.
    storage.addNewAttachmentWithData(QByteArray("evil"), QStringLiteral("../evil.png"));
    storage.removeAttachmentWithName(QStringLiteral("cover.png"));
    EXPECT_EQ(storage.dataForAttachmentWithName(QStringLiteral("new.png")), QByteArray("new"));
    const std::optional<QUrl> shared
        = storage.fileURLforSharingAttachmentWithFileName(QStringLiteral("new.png"), document);
    ASSERT_TRUE(shared);
    EXPECT_EQ(
        shared->toLocalFile(), storage.cachedFilePackageURL()->toLocalFile() + QStringLiteral("/Data/Files/new.png"));

    ASSERT_TRUE(storage.writeDeck(deck, nullptr, document, QString(), document, nullptr));
    // A shared URL may still be in use by whoever received it, so the save must not move or delete
    // the file behind it.
    EXPECT_TRUE(QFileInfo::exists(shared->toLocalFile()));
    QStringList names = entryNames(document.toLocalFile());
    names.sort();
    // The saved archive shows the sum of the changes: pic.png pruned, cover.png removed, new.png
    // added.
    EXPECT_EQ(names,
        QStringList({ QStringLiteral("All cards.lwick"), QStringLiteral("Data/Files/new.png"),
            QStringLiteral("Data/Version"), QStringLiteral("How to open these cards.txt") }));

    // A re-read (revert) discards the copy.
    const QString copy = storage.cachedFilePackageURL()->toLocalFile();
    ASSERT_TRUE(storage.readFromURL(document, nullptr));
    EXPECT_EQ(storage.cachedFilePackageURL(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(copy));

    // Closing a document that was never unpacked deletes and logs nothing.
    LWTestLogCapture log;
    storage.closeAndRemoveCachedFile();
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(LWZipBackedBinaryDocumentPersistenceTest, ClosingWaitsForARunningArchiveRebuild)
{
    writeRichDocument(QStringLiteral("Deck.flashcards"));
    const QUrl document = url(QStringLiteral("Deck.flashcards"));
    LWZipBackedBinaryDocumentPersistence storage;
    const auto deck = storage.readFromURL(document, nullptr);
    ASSERT_TRUE(deck);
    // Sharing an attachment unpacks the document (a save alone copies from the archive).
    ASSERT_TRUE(storage.fileURLforSharingAttachmentWithFileName(QStringLiteral("pic.png"), document));

    // Set on the saving thread and polled on this one, so it has to be atomic.
    std::atomic<bool> unblocked { false };
    CountingDelegate delegate;
    // Holds the saving thread at the unblock point so that closing surely starts before the rebuild.
    delegate.onCall = [&unblocked] {
        unblocked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
    // Plain variables suffice here: they are read after join, which makes what the thread wrote
    // visible.
    bool saved = false;
    Error error;
    std::thread saver(
        [&] { saved = storage.writeDeck(deck, nullptr, document, QString(), document, &delegate, &error); });
    while (!unblocked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read before closing, which makes the storage forget the URL. Without the path, the test
    // could not tell afterwards whether the folder is gone.
    const QString copy = storage.cachedFilePackageURL().value_or(QUrl()).toLocalFile();
    // Must not return or delete the copy before the rebuild has finished with it. If it deleted
    // too early, the save would lose its source files and fail, and saved would be false.
    storage.closeAndRemoveCachedFile();
    saver.join();
    EXPECT_TRUE(saved) << error.toString().toStdString();
    EXPECT_FALSE(copy.isEmpty());
    // Waiting must not turn into forgetting: once the save is through, the copy is removed as
    // usual.
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The file is opened once more, because a save can report success and still have written an
    // archive that does not open.
    LWZipBackedBinaryDocumentPersistence reader;
    EXPECT_TRUE(reader.readFromURL(document, nullptr));
}
