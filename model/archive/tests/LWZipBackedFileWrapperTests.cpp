/*
 * Builds small zip archives on disk, opens them through the wrapper and checks the resulting tree
 * of folders and files, its refusal to change, its reads and its errors. The fixture writes the
 * archive and hands back the root; the free helpers then walk from that root to a node by path and
 * fetch the latest log message. Contents come as optionals, so an empty file (a present, empty
 * value) is told apart from a folder or a failed read (no value). Log checks look at a single
 * newest line in a shared logger, so they have to run before anything else logs.
 */
#include "LWZipBackedFileWrapper.h"
#include "PMLogger.h"
#include "ZipTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LWZipBackedFileWrapperTest : public ::testing::Test {
protected:
    // Must stay declared before archivePath, whose initializer calls it. The directory is deleted
    // with the fixture, and googletest makes a new fixture for every test.
    QTemporaryDir dir;
    QString archivePath = dir.filePath(QStringLiteral("deck.flashcards"));

    // Repeated calls in one test write to the same path. The result can be null, since EXPECT
    // records a failure without leaving the function, so callers assert on it before use.
    std::shared_ptr<LWZipBackedFileWrapper> open(const QList<TestZipEntry>& entries)
    {
        EXPECT_TRUE(writeTestZip(archivePath, entries));
        Error error;
        auto root = LWZipBackedFileWrapper::initWithZipFileURL(QUrl::fromLocalFile(archivePath), &error);
        EXPECT_TRUE(root) << qPrintable(error.toString());
        return root;
    }
};

// Descends one name at a time: "Data/Files/a.png" takes three lookups. A missing name yields null,
// which then carries through the remaining steps instead of being dereferenced.
std::shared_ptr<FileWrapper> child(const std::shared_ptr<FileWrapper>& folder, const QString& path)
{
    std::shared_ptr<FileWrapper> node = folder;
    for (const QString& name : path.split(QLatin1Char('/')))
        node = node ? node->fileWrappers().value(name) : nullptr;
    return node;
}

// Index 0 is taken as the latest message; an empty backlog gives an empty string, which fails the
// contains checks.
QString newestLogLine()
{
    return PMLogger::sharedInstance().messageBacklog().value(0);
}

} // namespace

TEST_F(LWZipBackedFileWrapperTest, BuildsFoldersFromEntryPaths)
{
    // "Data" and "Other" have no entries of their own and must be derived from the paths below
    // them. The trailing slash is what separates the folder "Empty/" from the zero-length file
    // "zero".
    auto root = open({
        { "All cards.lwick", "cards" },
        { "Data/Version", "1" },
        { "Other/Version", "other" },
        { "Data/Files/", "" },
        { "Data/Files/a.png", "png" },
        { "Empty/", "" },
        { "zero", "" },
        { "dup", "first" },
        { "dup", "second" },
        { "x/../evil", "left out" },
    });
    ASSERT_TRUE(root);
    EXPECT_TRUE(newestLogLine().contains(QStringLiteral("x/../evil"))) << qPrintable(newestLogLine());
    EXPECT_EQ(root->skippedEntryNames(), QStringList { QStringLiteral("x/../evil") });
    // The expected order is by character code, uppercase before lowercase. "dup" appears once, and
    // no "x" folder is left behind by the skipped entry.
    EXPECT_EQ(root->fileWrappers().keys(),
        (QStringList { QStringLiteral("All cards.lwick"), QStringLiteral("Data"), QStringLiteral("Empty"),
            QStringLiteral("Other"), QStringLiteral("dup"), QStringLiteral("zero") }));
    EXPECT_EQ(child(root, QStringLiteral("Data"))->fileWrappers().keys(),
        (QStringList { QStringLiteral("Files"), QStringLiteral("Version") }));
    EXPECT_EQ(child(root, QStringLiteral("Data/Version"))->regularFileContents(), QByteArray("1"));
    EXPECT_EQ(child(root, QStringLiteral("Other/Version"))->regularFileContents(), QByteArray("other"));
    EXPECT_EQ(child(root, QStringLiteral("Data/Files/a.png"))->regularFileContents(), QByteArray("png"));
    EXPECT_EQ(child(root, QStringLiteral("zero"))->regularFileContents(), QByteArray(""));
    // Of two entries with the same name, the later one wins.
    EXPECT_EQ(child(root, QStringLiteral("dup"))->regularFileContents(), QByteArray("second"));
    EXPECT_TRUE(child(root, QStringLiteral("Empty"))->isDirectory());
    EXPECT_TRUE(child(root, QStringLiteral("Empty"))->fileWrappers().isEmpty());
    EXPECT_FALSE(root->regularFileContents().has_value());

    // The node properties of the lazy tree.
    auto files = std::static_pointer_cast<LWZipBackedFileWrapper>(child(root, QStringLiteral("Data/Files")));
    auto png = std::static_pointer_cast<LWZipBackedFileWrapper>(child(root, QStringLiteral("Data/Files/a.png")));
    EXPECT_EQ(root->folderLevel(), 0);
    EXPECT_EQ(root->entryName(), QString());
    EXPECT_EQ(root->topLevelWrapper(), nullptr);
    // Counts raw archive entries, so both "dup" entries and the skipped one are included.
    EXPECT_EQ(root->entries().size(), 10);
    // Levels count down from the root at 0: "Data" is 1, "Files" is 2. A regular file reports -1
    // instead of a depth.
    EXPECT_EQ(files->folderLevel(), 2);
    EXPECT_EQ(files->topLevelWrapper(), root);
    // A folder has no zip info even when, as here, the archive holds an explicit "Data/Files/"
    // entry.
    EXPECT_FALSE(files->zipInfo().has_value());
    EXPECT_EQ(png->folderLevel(), -1);
    EXPECT_EQ(png->entryName(), QStringLiteral("a.png"));
    ASSERT_TRUE(png->zipInfo().has_value());
    EXPECT_EQ(png->zipInfo()->name, QStringLiteral("Data/Files/a.png"));
    EXPECT_EQ(png->filename(), QStringLiteral("a.png"));
    EXPECT_FALSE(png->zipFile());
    EXPECT_TRUE(png->entries().isEmpty());

    // Contents are read from the archive on each request; the root's archive is gone with it.
    root.reset();
    // The png node itself is still held here, so this also proves that a child does not keep its
    // root alive.
    EXPECT_FALSE(png->regularFileContents().has_value());
}

TEST_F(LWZipBackedFileWrapperTest, TreeIsReadOnly)
{
    auto root = open({ { "Data/Version", "1" } });
    ASSERT_TRUE(root);
    auto data = child(root, QStringLiteral("Data"));
    EXPECT_FALSE(data->addRegularFileWithContents("x", QStringLiteral("x")).has_value());
    EXPECT_TRUE(newestLogLine().contains(QStringLiteral("LWInternalException: Zip file wrapper is read-only.")));
    EXPECT_FALSE(root->addFileWrapper(FileWrapper::initRegularFileWithContents("x")).has_value());
    // Removal reports nothing to the caller, so the refusal is checked below through the unchanged
    // keys. Both nodes really are children of the folders they are removed from.
    data->removeFileWrapper(child(root, QStringLiteral("Data/Version")));
    root->removeFileWrapper(data);
    EXPECT_EQ(root->fileWrappers().keys(), QStringList { QStringLiteral("Data") });
    EXPECT_EQ(data->fileWrappers().keys(), QStringList { QStringLiteral("Version") });
}

TEST_F(LWZipBackedFileWrapperTest, DamagedEntriesGiveNoContentsAndAWarning)
{
    struct Case {
        TestZipEntry entry;
        QString warning;
    };
    // "short" holds 3 bytes but declares 10. "huge" declares 600 << 20 = 629145600 bytes for the
    // same 3 and must end in an exception, not in the byte count message. Warnings ending in
    // "Exception:" leave the remaining text open.
    const Case cases[] = {
        { { "short", "abc", 10 },
            QStringLiteral("Read invalid number of bytes 3 from zip entry: short. Expected 10 bytes.") },
        { { "crc", "abc", std::nullopt, 0x12345678 },
            QStringLiteral("Error reading zip entry: crc. Exception: CRC mismatch") },
        { { "garbage", QByteArray(64, '\xFF'), std::nullopt, std::nullopt, true },
            QStringLiteral("Error reading zip entry: garbage. Exception:") },
        { { "huge", "abc", quint64(600) << 20 }, QStringLiteral("Error reading zip entry: huge. Exception:") },
    };
    for (const Case& c : cases) {
        // The intact "ok" entry shows that damage stays confined to its own entry.
        auto root = open({ { "ok", "fine" }, c.entry });
        ASSERT_TRUE(root);
        auto node = child(root, QString::fromUtf8(c.entry.name));
        ASSERT_TRUE(node);
        EXPECT_FALSE(node->regularFileContents().has_value()) << c.entry.name.constData();
        // A head is only had from an entry that reads whole: damage past the head refuses it too.
        EXPECT_FALSE(node->regularFileContentsPrefix(1).has_value()) << c.entry.name.constData();
        EXPECT_TRUE(newestLogLine().contains(c.warning)) << qPrintable(newestLogLine());
        EXPECT_EQ(child(root, QStringLiteral("ok"))->regularFileContents(), QByteArray("fine"));
    }
}

TEST_F(LWZipBackedFileWrapperTest, HeadsOfEntriesKeepOnlyTheirFirstBytes)
{
    // Longer than several of the reader's chunks.
    QByteArray big(200000, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 23);
    auto root = open({ { "big", big }, { "zero", "" } });
    ASSERT_TRUE(root);
    const std::shared_ptr<FileWrapper> file = child(root, QStringLiteral("big"));
    // Covers an empty head, a short one, one ending 3 bytes past 65536, the exact size and one
    // byte more. For the last, left() returns the whole array, so asking for too much must give
    // all the contents, not a failure.
    for (const qsizetype length : { qsizetype(0), qsizetype(7), qsizetype(65536 + 3), big.size(), big.size() + 1 }) {
        SCOPED_TRACE(length);
        EXPECT_EQ(file->regularFileContentsPrefix(length), big.left(length));
    }
    EXPECT_EQ(child(root, QStringLiteral("zero"))->regularFileContentsPrefix(5), QByteArray());
    EXPECT_FALSE(root->regularFileContentsPrefix(5).has_value());
}

TEST_F(LWZipBackedFileWrapperTest, OpeningErrors)
{
    QFile notZip(dir.filePath(QStringLiteral("text.flashcards")));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("This is not a zip archive at all, just some text.");
    notZip.close();
    QDir(dir.path()).mkdir(QStringLiteral("folder.flashcards"));
    QFile cut(dir.filePath(QStringLiteral("cut.flashcards")));
    ASSERT_TRUE(writeTestZip(cut.fileName(), { { "All cards.lwick", QByteArray(1000, 'x') } }));
    // A zip's end record is 22 bytes when it has no comment and sits last, so cutting 30 bytes
    // removes it and part of the directory before it.
    ASSERT_TRUE(cut.resize(cut.size() - 30));

    struct Case {
        QString name;
        qint64 code;
    };
    // A path that does not exist has its own code; the three that exist but cannot be opened as an
    // archive share -1.
    const Case cases[] = {
        { QStringLiteral("missing.flashcards"), 260 },
        { QStringLiteral("text.flashcards"), -1 },
        { QStringLiteral("folder.flashcards"), -1 },
        { QStringLiteral("cut.flashcards"), -1 },
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that values from the previous case cannot satisfy the
        // checks.
        Error error;
        EXPECT_FALSE(LWZipBackedFileWrapper::initWithZipFileURL(QUrl::fromLocalFile(dir.filePath(c.name)), &error));
        EXPECT_EQ(error.domain(), QStringLiteral("LWPersistenceErrorDomain")) << qPrintable(c.name);
        EXPECT_EQ(error.code(), c.code) << qPrintable(c.name);
        EXPECT_TRUE(error.localizedDescription().value_or(QString()).contains(c.name)) << qPrintable(error.toString());
    }
}
