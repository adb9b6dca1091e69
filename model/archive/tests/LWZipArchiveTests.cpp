/*
 * Builds packages and hand-made archives in temporary folders, sends them through LWZipArchive and
 * checks the outcome with LWZipReadArchive or by listing the folders on disk. Building is checked
 * for entry names, flags, dates and contents, and for leaving the old archive alone on failure.
 * Unpacking is checked in two modes: refusing an archive outright, and leaving out unusable
 * entries while naming them. The listings include hidden items and links, so a forgotten temporary
 * file or a stray link fails a test just as a missing file does. The fixture supplies the folder,
 * the paths and a fixed time zone.
 */
#include "LWZipArchive.h"
#include "ZipTestSupport.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Every item below the folder (relative paths, links included, not followed).
QStringList itemsBelow(const QString& folder)
{
    QStringList items;
    // Hidden brings in dot files such as leftover temporary files, and System brings in links
    // whose target is missing. Without the flag for following links, the iterator lists a linked
    // folder but does not go into it.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        items << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so the list is sorted before it is compared with literals.
    items.sort();
    return items;
}

class LWZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Zip entries carry local time without a zone, so an expected date holds only in a known
        // zone. The C library keeps its own copy of the zone, which is why tzset must follow each
        // change of TZ.
        m_previousTZ = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", m_previousTZ);
        tzset();
    }

    QTemporaryDir dir;
    // Both paths are built from dir by member initializers, so dir has to stay declared before
    // them.
    QString package = dir.filePath(QStringLiteral("package"));
    QString archive = dir.filePath(QStringLiteral("out/deck.flashcards"));

private:
    QByteArray m_previousTZ;
};

const QString kHowTo = QStringLiteral("How to öffnen.txt");

} // namespace

TEST_F(LWZipArchiveTest, BuildsStoredEntriesForRegularFilesOnly)
{
    // At a level that compresses, 4000 equal bytes would shrink to a few dozen. Stored blocks keep
    // the 4000 and add five bytes of framing for each block, which the size comparison below
    // relies on.
    const QByteArray cards(4000, 'c'); // compressible: level 0 must still store it as it is
    writeFile(package + QStringLiteral("/All cards.lwick"), cards);
    writeFile(package + QStringLiteral("/Data/Version"), "1");
    writeFile(package + QStringLiteral("/Data/Files/a.png"), "png");
    writeFile(package + QLatin1Char('/') + kHowTo, "text");
    writeFile(package + QStringLiteral("/Data/Files/empty"), "");
    // An empty folder and two links, one to a file and one to a folder, stand beside the regular
    // files. None of the three may show up in the archive or in the unpacked copy.
    QDir().mkpath(package + QStringLiteral("/Data/Unused"));
    writeFile(dir.filePath(QStringLiteral("outside")), "outside");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), package + QStringLiteral("/link")));
    writeFile(dir.filePath(QStringLiteral("outsideFolder/file")), "outside");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outsideFolder")), package + QStringLiteral("/linkedFolder")));
    // Zip dates count in steps of two seconds, so an odd second could not come back unchanged.
    const qint64 modified = 1425499508; // 2015-03-04 21:05:08 in Berlin, an even second
    setModified(package + QStringLiteral("/Data/Version"), modified);
    QDir().mkpath(QFileInfo(archive).path());
    writeFile(archive, "old archive");

    Error error;
    ASSERT_TRUE(LWZipArchive::createZipFileAtPath(archive, package, &error)) << qPrintable(error.toString());
    // The listing shows that the old archive was replaced under its own name and that no temporary
    // file stayed beside it.
    EXPECT_EQ(itemsBelow(QFileInfo(archive).path()), QStringList { QStringLiteral("deck.flashcards") });

    auto read = LWZipReadArchive::open(archive, &error);
    ASSERT_TRUE(read) << qPrintable(error.toString());
    QStringList names;
    for (const LWZipEntryInfo& entry : read->entries()) {
        names << entry.name;
        EXPECT_EQ(entry.compressionMethod, quint32(Z_DEFLATED)) << qPrintable(entry.name);
        EXPECT_GE(entry.compressedSize, entry.uncompressedSize) << qPrintable(entry.name);
        // Bit 11 (UTF-8 name) only for the name beyond ASCII; bits 1-2 (level) clear for level 0.
        EXPECT_EQ(entry.flag & 0x806, entry.name == kHowTo ? 0x800u : 0u) << qPrintable(entry.name);
        EXPECT_EQ(read->contentsOfEntry(entry), readFile(package + QLatin1Char('/') + entry.name));
    }
    // Entries are expected in sorted order, not in the order the files were made. The index 3 used
    // for the date below depends on it.
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("All cards.lwick"), QStringLiteral("Data/Files/a.png"),
            QStringLiteral("Data/Files/empty"), QStringLiteral("Data/Version"), kHowTo }));
    EXPECT_EQ(read->entries().at(3).modificationDate(), QDateTime::fromSecsSinceEpoch(modified));

    // Unpacking gives the same files back, dated as recorded.
    const QString copy = dir.filePath(QStringLiteral("copy"));
    ASSERT_TRUE(LWZipArchive::unzipArchive(*read, copy, &error)) << qPrintable(error.toString());
    // Data and Data/Files come back although the archive has no entries for folders: unpacking
    // makes them from the entry names. Data/Unused had no file in it and so is lost.
    EXPECT_EQ(itemsBelow(copy),
        (QStringList { QStringLiteral("All cards.lwick"), QStringLiteral("Data"), QStringLiteral("Data/Files"),
            QStringLiteral("Data/Files/a.png"), QStringLiteral("Data/Files/empty"), QStringLiteral("Data/Version"),
            kHowTo }));
    EXPECT_EQ(readFile(copy + QStringLiteral("/All cards.lwick")), cards);
    EXPECT_EQ(QFileInfo(copy + QStringLiteral("/Data/Version")).lastModified().toSecsSinceEpoch(), modified);
}

TEST_F(LWZipArchiveTest, AFolderGivenByARelativePathGivesNamesRelativeToIt)
{
    writeFile(package + QStringLiteral("/All cards.lwick"), "cards");
    writeFile(package + QStringLiteral("/Data/Version"), "1");
    QDir().mkpath(QFileInfo(archive).path());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The current folder belongs to the whole process. The guard puts it back even when an ASSERT
    // leaves the test early, and before the fixture deletes the folder.
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });

    // A plain name, one with a leading dot and a trailing slash, and one that goes up and down
    // again mean the same folder. Cutting the given text off the front of file paths could go
    // wrong with any of them, so the entry names must come out equal for all three.
    for (const QString& relative :
        { QStringLiteral("package"), QStringLiteral("./package/"), QStringLiteral("package/../package") }) {
        SCOPED_TRACE(relative.toStdString());
        ASSERT_TRUE(LWZipArchive::createZipFileAtPath(archive, relative));
        const auto read = LWZipReadArchive::open(archive);
        ASSERT_TRUE(read);
        QStringList names;
        for (const LWZipEntryInfo& entry : read->entries())
            names << entry.name;
        EXPECT_EQ(names, (QStringList { QStringLiteral("All cards.lwick"), QStringLiteral("Data/Version") }));
    }
}

TEST_F(LWZipArchiveTest, AFailedBuildLeavesTheOldArchive)
{
    writeFile(package + QStringLiteral("/All cards.lwick"), "cards");
    // Sorted last, so the build fails after other entries have been written; sparse, so it costs
    // no disk space.
    QFile big(package + QStringLiteral("/zz-too-big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte above the limit is the smallest size that has to be refused.
    ASSERT_TRUE(big.resize(qint64(LWZipReadArchive::kMaximumEntrySize) + 1));
    big.close();
    QDir().mkpath(QFileInfo(archive).path());
    writeFile(archive, "old archive");

    Error error;
    EXPECT_FALSE(LWZipArchive::createZipFileAtPath(archive, package, &error));
    EXPECT_EQ(error.domain(), QStringLiteral("LWPersistenceErrorDomain"));
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(error.localizedRecoverySuggestion(), QStringLiteral("Error compressing document to URL: ") + archive);
    EXPECT_FALSE(error.localizedDescription().has_value());
    EXPECT_EQ(readFile(archive), "old archive");
    // The failed build must also take its half-written output away; the listing would show it even
    // under a hidden name.
    EXPECT_EQ(itemsBelow(QFileInfo(archive).path()), QStringList { QStringLiteral("deck.flashcards") });

    // A package folder that does not exist fails as well, and does so before the old archive is
    // touched. The call also shows that the error argument may be left out.
    EXPECT_FALSE(LWZipArchive::createZipFileAtPath(archive, dir.filePath(QStringLiteral("no such folder"))));
    EXPECT_EQ(readFile(archive), "old archive");
}

TEST_F(LWZipArchiveTest, AppendsFilesToAnArchive)
{
    // replace changes the member itself: from here on archive means deck.flashcards directly in
    // dir. This test makes no folder named out, so the original path could not be written.
    ASSERT_TRUE(writeTestZip(archive.replace(QStringLiteral("out/"), QString()), { { "All cards.lwick", "cards" } }));
    writeFile(dir.filePath(QStringLiteral("b.png")), "image");
    Error error;
    ASSERT_TRUE(LWZipArchive::appendFilesToZipFileAtPath(
        archive, { { QStringLiteral("Data/Files/b.png"), dir.filePath(QStringLiteral("b.png")) } }, &error))
        << qPrintable(error.toString());
    // Appending holds names to the same rule as unpacking: one that climbs out of the folder is
    // refused. The entry count of 2 further down shows that the refused call added nothing.
    EXPECT_FALSE(LWZipArchive::appendFilesToZipFileAtPath(
        archive, { { QStringLiteral("../b.png"), dir.filePath(QStringLiteral("b.png")) } }, &error));
    EXPECT_EQ(error.code(), -1);

    auto read = LWZipReadArchive::open(archive, &error);
    ASSERT_TRUE(read) << qPrintable(error.toString());
    ASSERT_EQ(read->entries().size(), 2);
    EXPECT_EQ(read->entries().at(1).name, QStringLiteral("Data/Files/b.png"));
    EXPECT_EQ(read->contentsOfEntry(read->entries().at(1)), QByteArray("image"));
    EXPECT_EQ(read->contentsOfEntry(read->entries().at(0)), QByteArray("cards"));
}

TEST_F(LWZipArchiveTest, HostileArchivesAreRefusedWithoutWritingOutside)
{
    // This path lies in the fixture's folder and not in the folder of each case, so the listing of
    // work would miss it and it needs its own check.
    const QString absolute = dir.filePath(QStringLiteral("absolute-evil"));
    struct Case {
        const char* what;
        QList<TestZipEntry> entries;
        QByteArray patchFrom = {};
        QByteArray patchTo = {};
        // Unusable rather than damaged: a deck's unpacking leaves it out instead of failing.
        bool leftOutByDecks = true;
    };
    // The octal modes mark a symbolic link (0120777) and a character device (0020666), and 12 is
    // the method number of bzip2. A single entry stating 600 MiB is too big by itself; nine
    // stating 500 MiB each come to 4500 MiB together.
    const QList<Case> cases = {
        { "parent", { { "../evil", "x" } } },
        { "nested parent", { { "a/../../evil", "x" } } },
        { "dot", { { "./evil", "x" } } },
        { "absolute", { { absolute.toUtf8(), "x" } } },
        { "backslash", { { "..\\evil", "x" } } },
        { "drive", { { "C:/evil", "x" } } },
        { "empty component", { { "a//evil", "x" } } },
        { "NUL", { { "evil@name", "x" } }, "evil@name", QByteArray("evil\0name", 9) },
        { "not UTF-8", { { "evil@name", "x" } }, "evil@name", "evil\xFFname" },
        { "symlink", { { "link", "../outside", std::nullopt, std::nullopt, false, 0120777 } } },
        { "device", { { "dev", "", std::nullopt, std::nullopt, false, 0020666 } } },
        { "bzip2", { { "bzip2", "raw bytes", std::nullopt, std::nullopt, false, 0, 12 } } },
        { "huge", { { "huge", "abc", quint64(600) << 20 } }, {}, {}, false },
        { "huge in all", QList<TestZipEntry>(9, { "part", "abc", quint64(500) << 20 }), {}, {}, false },
        { "short", { { "short", "abc", 10 } }, {}, {}, false },
        { "corrupt", { { "corrupt", QByteArray(64, '\xFF'), std::nullopt, std::nullopt, true } }, {}, {}, false },
    };
    for (const Case& c : cases) {
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("hostile.zip"));
        // A usable entry goes first, so that a refusal has to leave nothing of it behind, while
        // the tolerant mode has something to keep.
        QList<TestZipEntry> entries { { "first.txt", "benign" } };
        entries += c.entries;
        ASSERT_TRUE(writeTestZip(path, entries)) << c.what;
        // Names with a zero byte or invalid UTF-8 are patched into the finished file. Old and new
        // text are both nine bytes long, so no offset or length recorded in the archive shifts.
        // The explicit 9 is needed because a QByteArray made from a plain literal would end at the
        // zero byte.
        if (!c.patchFrom.isEmpty()) {
            ASSERT_TRUE(patchFile(path, c.patchFrom, c.patchTo)) << c.what;
        }

        const QString target = work.filePath(QStringLiteral("target"));
        Error error;
        EXPECT_FALSE(LWZipArchive::unzipFileAtPath(path, target, &error)) << c.what;
        EXPECT_EQ(error.domain(), QStringLiteral("LWPersistenceErrorDomain")) << c.what;
        EXPECT_EQ(error.code(), -1) << c.what;
        EXPECT_EQ(error.localizedRecoverySuggestion(), QStringLiteral("Error decompressing document at URL: ") + path);
        // The target folder it made is gone again, and nothing appeared beside it.
        EXPECT_EQ(itemsBelow(work.path()).join(u','), QStringLiteral("hostile.zip")) << c.what;
        EXPECT_FALSE(QFileInfo::exists(absolute)) << c.what;

        // Unpacking a deck leaves unusable entries out and names them; damage still fails.
        QStringList skipped;
        // Handing over a list for skipped names selects the tolerant mode; the call above had none
        // and refused. The target does not exist at this point, since the first call removed it.
        EXPECT_EQ(LWZipArchive::unzipFileAtPath(path, target, nullptr, &skipped), c.leftOutByDecks) << c.what;
        EXPECT_EQ(itemsBelow(work.path()).join(u','),
            c.leftOutByDecks ? QStringLiteral("hostile.zip,target,target/first.txt") : QStringLiteral("hostile.zip"))
            << c.what;
        // The list holds one name for each entry left out. When damage makes the unpacking fail,
        // it stays empty.
        EXPECT_EQ(skipped.size(), c.leftOutByDecks ? c.entries.size() : 0) << c.what;
        EXPECT_FALSE(QFileInfo::exists(absolute)) << c.what;
    }
}

TEST_F(LWZipArchiveTest, OnlyStoredAndDeflatedEntriesAreRead)
{
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("methods.zip"));
    ASSERT_TRUE(writeTestZip(path,
        { { "deflated", "abc" }, { "stored", "abc", 3 },
            { "bzip2", "abc", std::nullopt, std::nullopt, false, 0, 12 } }));
    const auto read = LWZipReadArchive::open(path);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries().size(), 3);
    // The entry is still listed, with its method number; it is only its contents that reading
    // withholds.
    EXPECT_EQ(read->entries().at(2).compressionMethod, 12u);
    EXPECT_EQ(read->contentsOfEntry(read->entries().at(0)), QByteArray("abc"));
    EXPECT_EQ(read->contentsOfEntry(read->entries().at(1)), QByteArray("abc"));
    // Another method's bytes are not the entry's contents, and nothing checked them.
    EXPECT_EQ(read->contentsOfEntry(read->entries().at(2)), std::nullopt);
}

TEST_F(LWZipArchiveTest, UnpackingNeverWritesThroughALinkInTheTarget)
{
    const QString target = dir.filePath(QStringLiteral("target"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(target);
    QDir().mkpath(outside);
    // The two links cover both ways out of the target: a folder on the way to the file, and the
    // file's own name. The victim does not exist yet, so an ordinary open for writing would follow
    // the second link and create it outside.
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/Data")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim"), target + QStringLiteral("/file")));
    const QString path = dir.filePath(QStringLiteral("deck.zip"));

    for (const QByteArray& name : { QByteArray("Data/Version"), QByteArray("file") }) {
        ASSERT_TRUE(writeTestZip(path, { { name, "1" } }));
        EXPECT_FALSE(LWZipArchive::unzipFileAtPath(path, target)) << name.constData();
        EXPECT_TRUE(itemsBelow(outside).isEmpty()) << name.constData();
        // A folder the caller gave is left in place.
        EXPECT_TRUE(QFileInfo(target).isDir());
    }
}
