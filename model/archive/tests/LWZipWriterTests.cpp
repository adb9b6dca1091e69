/*
 * Runs LWZipWriter on a small package folder and compares the result byte for byte with the
 * archive minizip builds from the same folder. The fixture fixes the time zone, creates nine files
 * and waits for the clock; each test then builds at least once, and several use the build report
 * to see how many entries were read from the folder and how many were copied from the archive
 * before. Step hooks and an archive check let tests stop a build, change a file in the middle of
 * it or look at the disk between steps. minizipArchive() puts reference.zip into the same
 * temporary folder, so tests that list that folder call it after the listing.
 */
#include "LWZipArchive.h"
#include "LWZipArchiveSupport.h"
#include "LWZipReadArchive.h"
#include "LWZipWriter.h"
#include "TestFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Step = LWZipWriter::Step;

// Overwrites the start of the file in place: same file, same size, new contents.
void overwriteInPlace(const QString& path, const QByteArray& bytes)
{
    // No O_TRUNC here: it would empty the file first and change its size, which the callers need
    // to keep.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
    ::close(fd);
}

// Files written before a build only count as settled once the coarse clock has moved past them.
void letTheClockMoveOn()
{
    // The pause matters where the next build is expected to copy: a file that does not count as
    // settled would be read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// Gives each test a fresh package folder, an archive path where nothing exists yet, and a time
// zone for the whole process that TearDown() puts back.
class LWZipWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousTZ = qgetenv("TZ");
        // ZIP dates are local times without a zone, so the expected bytes depend on TZ; tzset()
        // makes the C library take up the new value.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        ASSERT_TRUE(m_dir.isValid());
        // Several chunks of 64 KiB and a short last one, text and noise, names beyond ASCII, hidden
        // files, dates the format must clamp, and what is no entry: a folder alone and a link.
        writeFile(package + QStringLiteral("/All cards.lwick"), randomBytes(200 * 1000, 1));
        writeFile(package + QStringLiteral("/Data/Version"), "1");
        // Exactly three chunks with no rest, while the 70000 bytes below make one full chunk and
        // 4464 bytes more.
        writeFile(package + QStringLiteral("/Data/Files/a.png"), randomBytes(3 * 65536, 2));
        writeFile(package + QStringLiteral("/Data/Files/empty"), "");
        writeFile(package + QStringLiteral("/Data/Files/Bild ü.png"), randomBytes(70000, 3));
        writeFile(package + QStringLiteral("/How to öffnen.txt"), QByteArray("plain text ").repeated(9000));
        writeFile(package + QStringLiteral("/.hidden"), "hidden");
        writeFile(package + QStringLiteral("/Data/Files/old.png"), "from 1975");
        // 1975 lies before 1980, the first year a ZIP date can hold; 2200 below lies after 2107,
        // the last one.
        setModified(package + QStringLiteral("/Data/Files/old.png"), 160000000);
        writeFile(package + QStringLiteral("/Data/Files/future.png"), "from 2200");
        setModified(package + QStringLiteral("/Data/Files/future.png"), 7258118400);
        // ZIP times count in steps of two seconds, so this one cannot be stored exactly.
        setModified(package + QStringLiteral("/Data/Version"), 1425499509); // an odd second
        QDir().mkpath(package + QStringLiteral("/Data/Unused"));
        ASSERT_TRUE(QFile::link(package + QStringLiteral("/Data/Version"), package + QStringLiteral("/link")));
        letTheClockMoveOn();
    }
    void TearDown() override
    {
        qputenv("TZ", m_previousTZ);
        tzset();
    }

    // The archive minizip builds from the package as it is now.
    QByteArray minizipArchive()
    {
        // Each call builds the reference from the current files in the current time zone, so it
        // has to come after a change to either and before the next one.
        const QString reference = m_dir.filePath(QStringLiteral("reference.zip"));
        EXPECT_TRUE(LWZipArchive::_createZipFileWithMinizipAtPath(reference, package));
        return readFile(reference);
    }

    // Must stay above the two paths: members are initialized in the order of their declaration,
    // and both paths ask m_dir for their place.
    QTemporaryDir m_dir;
    QString package = m_dir.filePath(QStringLiteral("package"));
    QString archive = m_dir.filePath(QStringLiteral("deck.flashcards"));

private:
    QByteArray m_previousTZ;
};

} // namespace

TEST_F(LWZipWriterTest, ArchivesAreMinizipsByteForByteAndLaterBuildsCopyWhatDidNotChange)
{
    // One writer makes all four builds, because what it remembers of the last build decides what
    // it can copy.
    LWZipWriter writer;
    Error error;
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package, &error)) << error.toString().toStdString();
    EXPECT_EQ(readFile(archive), minizipArchive());
    EXPECT_EQ(writer.lastBuildReport().entriesRead, 9);
    EXPECT_EQ(writer.lastBuildReport().entriesCopied, 0);

    // Nothing changed: everything is copied, and the bytes stay the same.
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package, &error));
    EXPECT_EQ(writer.lastBuildReport().entriesCopied, 9);
    EXPECT_EQ(readFile(archive), minizipArchive());

    // New contents (shorter, and the same size in place), a new date, a new file, a removed one:
    // those are read, the rest is copied and moves to new offsets.
    writeFile(package + QStringLiteral("/All cards.lwick"), randomBytes(150 * 1000, 4));
    // The size stays 196608 bytes, so a comparison of sizes alone would miss this change.
    overwriteInPlace(package + QStringLiteral("/Data/Files/a.png"), "changed");
    setModified(package + QStringLiteral("/Data/Version"), 1500000000);
    writeFile(package + QStringLiteral("/Data/Files/new.png"), randomBytes(1000, 5));
    ASSERT_TRUE(QFile::remove(package + QStringLiteral("/Data/Files/empty")));
    letTheClockMoveOn();
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package, &error));
    // Read are All cards.lwick, a.png, Version (for its date alone) and new.png; the other five of
    // the nine files are as before.
    EXPECT_EQ(writer.lastBuildReport().entriesRead, 4);
    EXPECT_EQ(writer.lastBuildReport().entriesCopied, 5);
    const QByteArray expected = minizipArchive();
    EXPECT_EQ(readFile(archive), expected);

    // Another time zone dates every entry anew; the stored bytes are still copied.
    qputenv("TZ", "America/New_York");
    tzset();
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package, &error));
    EXPECT_EQ(writer.lastBuildReport().entriesCopied, 9);
    EXPECT_EQ(readFile(archive), minizipArchive());
    // Shows that the new zone reached the archive; otherwise the comparison above could pass with
    // the old dates on both sides.
    EXPECT_NE(readFile(archive), expected);

    const auto read = LWZipReadArchive::open(archive, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    ASSERT_EQ(read->entries().size(), 9);
    // Checks the contents against the files themselves, without minizip as the measure.
    for (const LWZipEntryInfo& entry : read->entries())
        EXPECT_EQ(read->contentsOfEntry(entry), readFile(package + QLatin1Char('/') + entry.name)) << entry.name.toStdString();
}

// In each case a build is followed by one change to the archive and a second build by the same
// writer. Either all nine entries are copied or none, and the result must equal minizip's both
// times: an archive that cannot be used as a source costs the copying, not the build.
TEST_F(LWZipWriterTest, CopiesOnlyFromTheArchiveItWroteAsItWroteIt)
{
    const QString other = m_dir.filePath(QStringLiteral("other.zip"));
    const struct {
        const char* name;
        std::function<void()> change;
        qsizetype copied;
    } cases[] = {
        { "untouched", [] {}, 9 },
        // Setting tags or permissions changes the file's change time, not its contents.
        { "permissions changed", [&] { ASSERT_TRUE(QFile::setPermissions(archive, QFile::ReadOwner | QFile::WriteOwner)); },
            9 },
        { "replaced by another file",
            [&] {
                // The replacement comes from the same package, so refusing it shows that equal
                // contents are not enough: it has to be the very file this writer wrote.
                ASSERT_TRUE(LWZipArchive::_createZipFileWithMinizipAtPath(other, package));
                ASSERT_TRUE(QFile::remove(archive));
                ASSERT_TRUE(QFile::rename(other, archive));
            },
            0 },
        { "central directory changed in place, size and date kept",
            [&] {
                // Noted before the edit, because writing moves the modification time, which is put
                // back below.
                struct stat st { };
                ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &st), 0);
                QByteArray bytes = readFile(archive);
                // The name stands in the entry's own header and again in the central directory
                // near the end of the file, so the last match is the one in the directory.
                const qsizetype name = bytes.lastIndexOf("Data/Files/a.png");
                ASSERT_GT(name, 0);
                bytes[name] = 'X';
                overwriteInPlace(archive, bytes);
                // The change time cannot be put back this way, but the permissions case moves it
                // too and must still copy, so that time alone cannot decide.
                const timespec times[2] = { st.st_atim, st.st_mtim };
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(archive).constData(), times, 0), 0);
            },
            0 },
        { "removed", [&] { ASSERT_TRUE(QFile::remove(archive)); }, 0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A new writer remembers nothing of the case before; its first build replaces the archive
        // that case left behind.
        LWZipWriter writer;
        ASSERT_TRUE(writer.createZipFileAtPath(archive, package));
        test.change();
        Error error;
        ASSERT_TRUE(writer.createZipFileAtPath(archive, package, &error)) << error.toString().toStdString();
        EXPECT_EQ(writer.lastBuildReport().entriesCopied, test.copied);
        EXPECT_EQ(readFile(archive), minizipArchive());
    }
}

// Makes a build fail at each step in turn, then lets one finish. Until the rename, the archive
// must keep both its inode and its bytes.
TEST_F(LWZipWriterTest, FailingOrDyingAtAnyStepLeavesTheOldArchive)
{
    LWZipWriter writer;
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package));
    const QByteArray old = readFile(archive);
    // The inode tells a replaced file from an untouched one even when the bytes are equal.
    const ino_t oldInode = inodeOf(archive);
    // The next build reads one entry and copies the others.
    writeFile(package + QStringLiteral("/All cards.lwick"), randomBytes(1000, 6));

    // Whatever step the process died at, the old archive would be what a restart finds.
    QList<Step> reached;
    // Runs inside the hook, which is called before the step is taken: even at Step::Rename the old
    // inode must still be in place.
    auto watch = [&](Step step) {
        reached.append(step);
        EXPECT_EQ(inodeOf(archive), oldInode) << int(step);
        EXPECT_EQ(readFile(archive), old) << int(step);
    };
    const QList<Step> steps
        = { Step::CreateTemporaryFile, Step::WriteEntries, Step::CopyEntries, Step::WriteDirectory, Step::Sync, Step::Rename };
    for (const Step failing : steps) {
        SCOPED_TRACE(int(failing));
        reached.clear();
        // Returning false makes the build fail at that step.
        writer.setStepHookForTesting([&](Step step) {
            watch(step);
            return step != failing;
        });
        Error error;
        EXPECT_FALSE(writer.createZipFileAtPath(archive, package, &error));
        EXPECT_EQ(error.domain(), QStringLiteral("LWPersistenceErrorDomain"));
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.localizedRecoverySuggestion(), QStringLiteral("Error compressing document to URL: ") + archive);
        // The failing step is the last one reached: for CopyEntries, at index 2, the list holds
        // the first three steps.
        EXPECT_EQ(reached, steps.mid(0, steps.indexOf(failing) + 1));
        EXPECT_EQ(readFile(archive), old);
        EXPECT_EQ(inodeOf(archive), oldInode);
        // No temporary file is left beside the archive.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("deck.flashcards") });
    }

    // The failures forgot nothing: the next build still copies from the old archive.
    reached.clear();
    // The hook of the last round refers to a loop variable that no longer exists, so it has to be
    // replaced before the next build.
    writer.setStepHookForTesting([&](Step step) {
        watch(step);
        return true;
    });
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package));
    EXPECT_EQ(reached, steps);
    EXPECT_EQ(writer.lastBuildReport().entriesCopied, 8);
    EXPECT_EQ(readFile(archive), minizipArchive());
}

// An entry in memory takes the place of the folder's file of the same name and must give the same
// archive as a file with those contents and that date.
TEST_F(LWZipWriterTest, EntriesInMemoryAreStoredAsFilesOfTheirNameAndDate)
{
    const QByteArray cards = randomBytes(300 * 1000, 7);
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1600000000);
    const QList<LWZipMemoryEntry> inMemory { { QStringLiteral("All cards.lwick"), cards, date } };
    LWZipWriter writer;
    Error error;
    // The folder's file of that name is left out.
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package, inMemory, &error)) << error.toString().toStdString();
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package, inMemory, &error));
    // The entry in memory is read again although it did not change; the eight files are copied.
    EXPECT_EQ(writer.lastBuildReport().entriesRead, 1);
    EXPECT_EQ(writer.lastBuildReport().entriesCopied, 8);

    writeFile(package + QStringLiteral("/All cards.lwick"), cards);
    // Comes after the write, which would otherwise leave the current time as the date.
    setModified(package + QStringLiteral("/All cards.lwick"), date.toSecsSinceEpoch());
    EXPECT_EQ(readFile(archive), minizipArchive());

    // A name that leads out of the folder makes the whole build fail.
    EXPECT_FALSE(writer.createZipFileAtPath(
        archive, package, { { QStringLiteral("../escape"), cards, date } }, &error));
    EXPECT_EQ(error.code(), -1);
}

TEST_F(LWZipWriterTest, EntriesInMemoryInPiecesAreStoredAsTheirBytesJoined)
{
    const QByteArray cards = randomBytes(300 * 1000, 9);
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1600000000);
    writeFile(package + QStringLiteral("/All cards.lwick"), cards);
    setModified(package + QStringLiteral("/All cards.lwick"), date.toSecsSinceEpoch());
    // One reference serves all cases, since they differ in how the bytes are cut and not in the
    // bytes.
    const QByteArray expected = minizipArchive();

    // Where the pieces end: the bytes are fed on in chunks of 64 KiB whatever the pieces are.
    const struct {
        const char* name;
        // Offsets where pieces stop, not lengths: 20000, 40000 gives two pieces of 20000 bytes,
        // and repeating an offset gives an empty piece. The last must be 300000, or bytes would be
        // missing.
        QList<qsizetype> ends;
    } cases[] = {
        { "one piece", { 300000 } },
        { "small pieces across chunk borders", { 20000, 40000, 60000, 80000, 100000, 150000, 299999, 300000 } },
        { "empty pieces first, between and last", { 0, 0, 65536, 65536, 131072, 131072, 300000, 300000 } },
        { "a big piece, then bytes one by one", { 250000, 250001, 250002, 250003, 300000 } },
        { "ends on chunk borders", { 65536, 131072, 196608, 262144, 300000 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> pieces;
        qsizetype begin = 0;
        for (const qsizetype end : c.ends) {
            // In the third case the first two ends are 0, so two empty pieces come before the one
            // of 65536 bytes.
            pieces.append(cards.mid(begin, end - begin));
            begin = end;
        }
        LWZipWriter writer;
        Error error;
        ASSERT_TRUE(writer.createZipFileAtPath(
            archive, package, { { QStringLiteral("All cards.lwick"), pieces, date } }, &error));
        EXPECT_EQ(readFile(archive), expected);
    }
}

TEST_F(LWZipWriterTest, AFileThatChangesWhileItIsArchivedIsReadAgain)
{
    LWZipWriter writer;
    // Counts how often Step::WriteEntries is reached, not the calls of createZipFileAtPath().
    int builds = 0;
    // The count rises at that one step because && skips the rest at others. The first pass shrinks
    // a.png from 196608 to 100 bytes; the second finds the count at 1 and leaves the file alone.
    writer.setStepHookForTesting([&](Step step) {
        // Between planning and reading: the planned place no longer fits the file.
        if (step == Step::WriteEntries && builds++ == 0)
            writeFile(package + QStringLiteral("/Data/Files/a.png"), randomBytes(100, 8));
        return true;
    });
    Error error;
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package, &error)) << error.toString().toStdString();
    // One call but two passes: the writer starts over by itself instead of failing.
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(readFile(archive), minizipArchive());
}

TEST_F(LWZipWriterTest, SavingElsewhereStillCopiesFromTheArchiveWrittenBefore)
{
    // Another folder, and where there is one, another file system (copies then go by read and write).
    QTemporaryDir sameFileSystem;
    // On Linux /dev/shm is usually a file system in memory; where the folder cannot be made,
    // isValid() is false and the round is skipped.
    QTemporaryDir otherFileSystem(QStringLiteral("/dev/shm/lw-zipwriter-XXXXXX"));
    for (const QTemporaryDir* target : { &sameFileSystem, &otherFileSystem }) {
        if (!target->isValid())
            continue;
        SCOPED_TRACE(target->path().toStdString());
        // A new writer for each target, so that it copies from the archive built here and not from
        // the copy of the round before.
        LWZipWriter writer;
        ASSERT_TRUE(writer.createZipFileAtPath(archive, package));
        const QString elsewhere = target->filePath(QStringLiteral("copy.flashcards"));
        Error error;
        ASSERT_TRUE(writer.createZipFileAtPath(elsewhere, package, &error)) << error.toString().toStdString();
        EXPECT_EQ(writer.lastBuildReport().entriesCopied, 9);
        EXPECT_EQ(readFile(elsewhere), minizipArchive());
    }
}

TEST_F(LWZipWriterTest, TheTemporaryArchiveIsLockedAndCheckedBeforeItReplacesTheTarget)
{
    LWZipWriter writer;
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package));
    const QByteArray old = readFile(archive);
    writeFile(package + QStringLiteral("/All cards.lwick"), randomBytes(1000, 7));

    // Up to the rename the file being written is locked: a sweep beside it removes nothing.
    QStringList temporaries;
    // No possible count, so it would show if the hook never got to the sweep.
    int swept = -1;
    writer.setStepHookForTesting([&](Step step) {
        if (step == Step::Rename) {
            // The name starts with a dot, so without QDir::Hidden it would not be listed.
            temporaries = QDir(m_dir.path())
                              .entryList({ QStringLiteral(".deck.flashcards.*.tmp") }, QDir::Files | QDir::Hidden);
            // Runs while the temporary file exists, so a result of 0 means that the sweep passed
            // over it.
            swept = lwzip::removeStaleTemporaryFilesBeside(archive);
        }
        return true;
    });
    // The check sees the complete archive, and refusing it keeps the old one.
    qsizetype checkedEntries = -1;
    // Nine entries here show that the directory was already written when the check ran; -1 would
    // mean that the file could not be opened as an archive.
    writer.setArchiveCheck([&](const QString& temporaryPath, QString& reason) {
        const auto written = LWZipReadArchive::open(temporaryPath);
        checkedEntries = written ? written->entries().size() : -1;
        reason = QStringLiteral("refused for the test");
        return false;
    });
    Error error;
    EXPECT_FALSE(writer.createZipFileAtPath(archive, package, &error));
    EXPECT_EQ(error.localizedRecoverySuggestion(), QStringLiteral("Error compressing document to URL: ") + archive);
    EXPECT_EQ(checkedEntries, 9);
    EXPECT_EQ(readFile(archive), old);
    EXPECT_EQ(
        QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("deck.flashcards") });

    // Replaces the refusing check. The hook stays and fills both values again in the build below,
    // which has to pass Step::Rename to succeed.
    writer.setArchiveCheck([](const QString&, QString&) { return true; });
    ASSERT_TRUE(writer.createZipFileAtPath(archive, package));
    EXPECT_EQ(temporaries.size(), 1);
    EXPECT_EQ(swept, 0);
    EXPECT_EQ(readFile(archive), minizipArchive());
}
