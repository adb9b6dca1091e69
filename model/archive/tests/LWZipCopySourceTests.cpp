/*
 * Checks that an archive can be built by taking entries, still compressed, out of another archive
 * while one of them is replaced. The helpers write source archives either byte by byte or through
 * minizip; each source is opened as an LWZipCopySource with the file identity it is expected to
 * have, then handed to an LWZipWriter together with the new cards. The writer carries state
 * between builds: after a successful one, passing a null source copies from the archive it just
 * wrote, so the order of calls on one writer matters. The tests cover foreign layouts that must be
 * accepted, damaged directories that must be refused on opening, and damaged entry bytes that show
 * only during the build.
 */
#include "LWZipArchive.h"
#include "LWZipCopySource.h"
#include "LWZipReadArchive.h"
#include "LWZipWriter.h"
#include "TestFiles.h"
#include "ZipTestSupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Compresses in a single call. The negative window bits leave out the zlib header and checksum,
// because a zip entry holds a bare deflate stream and keeps its CRC in the headers.
QByteArray rawDeflate(const QByteArray& data, int level)
{
    z_stream stream {};
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. A buffer
    // of that size lets one Z_FINISH call complete, and the unused tail is cut off by total_out
    // below.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    // zlib declares next_in without const in its default configuration but does not write to the
    // input, so the cast leaves the caller's data alone.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Low byte first, as zip requires; bits above the lowest 16 are dropped. 0x031e becomes 1e 03.
void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}

// Low half first, so the signature 0x04034b50 comes out as 50 4b 03 04, the byte string the damage
// tests search for.
void put32(QByteArray& out, quint32 value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

void put64(QByteArray& out, quint64 value)
{
    put32(out, quint32(value));
    put32(out, quint32(value >> 32));
}

// An entry of an archive put together byte by byte, the way other zip writers lay them out.
struct HandEntry {
    // Written unchanged into both headers, so a test can also use names that a normal writer would
    // not produce.
    QByteArray name;
    // The uncompressed contents; handMadeArchive deflates them itself when `deflated` is set.
    QByteArray data;
    bool deflated = false;
    // Bit 3: CRC and sizes zero in the local header, a signed data descriptor after the bytes.
    bool descriptor = false;
    // Sizes as 0xffffffff with a zip64 extra field, in both headers.
    bool zip64 = false;
    // Another extra field in the local header.
    QByteArray localExtra;
};

// Builds the local entries and the central directory side by side in one pass, since each
// directory record repeats the entry's CRC and sizes and needs the offset of its local header. The
// directory is appended once all entries are in place, followed by the end record and the archive
// comment.
QByteArray handMadeArchive(const QList<HandEntry>& entries, const QByteArray& comment = QByteArray())
{
    QByteArray file;
    QByteArray directory;
    for (const HandEntry& entry : entries) {
        const QByteArray stored = entry.deflated ? rawDeflate(entry.data, 6) : entry.data;
        // The CRC covers the uncompressed data, also for a deflated entry.
        const quint32 crc
            = quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()), uInt(entry.data.size())));
        const quint16 flag = entry.descriptor ? 0x0008 : 0;
        const quint16 method = entry.deflated ? 8 : 0;
        QByteArray zip64Extra;
        if (entry.zip64) {
            // The zip64 field has id 1 and 16 bytes of data: the uncompressed size first, then the
            // compressed one, the reverse of their order in the headers. The local header offset
            // is not in it, because the directory record keeps its real 32-bit value.
            put16(zip64Extra, 0x0001);
            put16(zip64Extra, 16);
            put64(zip64Extra, quint64(entry.data.size()));
            put64(zip64Extra, quint64(stored.size()));
        }
        // Taken before the local header is appended, so it is the position of that header's
        // signature.
        const quint32 offset = quint32(file.size());
        const quint32 size32 = entry.zip64 ? 0xffffffff : quint32(stored.size());
        const quint32 uncompressed32 = entry.zip64 ? 0xffffffff : quint32(entry.data.size());
        put32(file, 0x04034b50);
        put16(file, entry.zip64 ? 45 : 20);
        put16(file, flag);
        put16(file, method);
        // One number fills two 16-bit fields: the low half is the time, the high half the date.
        put32(file, 0x50216000); // 2020-01-01 12:00
        put32(file, entry.descriptor ? 0 : crc);
        put32(file, entry.descriptor && !entry.zip64 ? 0 : size32);
        put32(file, entry.descriptor && !entry.zip64 ? 0 : uncompressed32);
        put16(file, quint32(entry.name.size()));
        // The local extra length may differ from the directory's, which counts only the zip64
        // field. The start of the data therefore has to be worked out from the local header.
        put16(file, quint32(zip64Extra.size() + entry.localExtra.size()));
        file += entry.name + zip64Extra + entry.localExtra + stored;
        if (entry.descriptor) {
            // The real values follow the data here, in the order CRC, compressed size,
            // uncompressed size. The directory record below holds them as well.
            put32(file, 0x08074b50);
            put32(file, crc);
            put32(file, quint32(stored.size()));
            put32(file, quint32(entry.data.size()));
        }
        put32(directory, 0x02014b50);
        // The high byte 3 names Unix as the creating system, which gives the upper half of the
        // external attributes below its meaning as a file mode.
        put16(directory, 0x031e);
        put16(directory, entry.zip64 ? 45 : 20);
        put16(directory, flag);
        put16(directory, method);
        put32(directory, 0x50216000);
        put32(directory, crc);
        put32(directory, size32);
        put32(directory, uncompressed32);
        put16(directory, quint32(entry.name.size()));
        put16(directory, quint32(zip64Extra.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0100644u << 16);
        put32(directory, offset);
        directory += entry.name + zip64Extra;
    }
    // Must be read before the directory is appended, while the file's size is still the
    // directory's start.
    const quint32 directoryOffset = quint32(file.size());
    file += directory;
    put32(file, 0x06054b50);
    put16(file, 0);
    put16(file, 0);
    put16(file, quint32(entries.size()));
    put16(file, quint32(entries.size()));
    put32(file, quint32(directory.size()));
    put32(file, directoryOffset);
    put16(file, quint32(comment.size()));
    // The comment comes after its length, so the end record is not always the last 22 bytes: with
    // "a comment" it starts 31 bytes before the end of the file.
    return file + comment;
}

// What every archive of these tests holds.
struct Contents {
    QByteArray name;
    QByteArray data;
};
// In the order expected of the written archive; writeHandMade lays the same entries out in
// reverse. Index 0 must stay the cards, as expectPackageWithCards compares that entry with the
// replacement.
const QList<Contents>& packageContents()
{
    static const QList<Contents> contents {
        { "All cards.lwick", randomBytes(5000, 1) },
        { "Data/Files/a.png", randomBytes(200 * 1000, 2) },
        { "Data/Files/\xc3\xbc.png", randomBytes(3000, 3) },
        { "Data/Version", "1" },
        { "How to open these cards.txt", QByteArray("plain text ").repeated(500) },
    };
    return contents;
}

// The file's identity as the archive reader records it, from the file's status.
LWZipFileIdentity statIdentityOf(const QString& path)
{
    // A failed stat gives the default identity, as identityOf does for an archive that does not
    // open.
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
        qint64(st.st_mtim.tv_nsec) };
}

// Needs an archive that LWZipReadArchive can open and otherwise returns the default identity. The
// damage test uses statIdentityOf instead, which works whatever the file contains.
LWZipFileIdentity identityOf(const QString& path)
{
    const auto archive = LWZipReadArchive::open(path);
    return archive ? archive->fileIdentity() : LWZipFileIdentity();
}

class LWZipCopySourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The package's entries in reverse order, stored and deflated by turns, each as `shape` says.
    void writeHandMade(const std::function<void(HandEntry&)>& shape, const QByteArray& comment = QByteArray())
    {
        QList<HandEntry> entries;
        for (qsizetype i = packageContents().size() - 1; i >= 0; --i) {
            HandEntry entry;
            entry.name = packageContents()[i].name;
            entry.data = packageContents()[i].data;
            // Odd indexes are deflated: Data/Version (3) and a.png (1). In the file the order is
            // the how-to text, Data/Version, the second image, a.png and the cards, so a.png is
            // the fourth local header, occurrence 3.
            entry.deflated = i % 2 == 1;
            shape(entry);
            entries.append(entry);
        }
        writeFile(source, handMadeArchive(entries, comment));
    }

    // The archive holds the package, its cards replaced by `cards`.
    void expectPackageWithCards(const QString& path, const QByteArray& cards)
    {
        Error error;
        const auto archive = LWZipReadArchive::open(path, &error);
        ASSERT_TRUE(archive) << error.toString().toStdString();
        // Fatal on purpose: the loop indexes the entries by the package's size.
        ASSERT_EQ(archive->entries().size(), packageContents().size());
        for (qsizetype i = 0; i < packageContents().size(); ++i) {
            const LWZipEntryInfo& entry = archive->entries()[i];
            // Compares the raw bytes, so the two-byte UTF-8 character in the second image's name
            // has to arrive exactly as it was.
            EXPECT_EQ(entry.rawName, packageContents()[i].name);
            EXPECT_EQ(archive->contentsOfEntry(entry), i == 0 ? cards : packageContents()[i].data)
                << entry.name.toStdString();
        }
        // Unpacking checks every entry's name, size and CRC.
        EXPECT_TRUE(LWZipArchive::unzipFileAtPath(path, m_dir.filePath(QStringLiteral("unpacked")), &error))
            << error.toString().toStdString();
        // Clears the folder so that the next call unpacks into an empty place.
        QDir(m_dir.filePath(QStringLiteral("unpacked"))).removeRecursively();
    }

    // Must stay declared before the paths below, whose initializers call it.
    QTemporaryDir m_dir;
    QString source = m_dir.filePath(QStringLiteral("source.zip"));
    QString target = m_dir.filePath(QStringLiteral("deck.flashcards"));
    // The same list goes into the first and the repeated build, which lets the test compare the
    // two archives byte for byte.
    const QList<LWZipMemoryEntry> newCards { { QStringLiteral("All cards.lwick"), "new cards",
        QDateTime::fromSecsSinceEpoch(1600000000) } };
};

} // namespace

TEST_F(LWZipCopySourceTest, CopiesTheEntriesOfOtherWritersAsTheyAreStored)
{
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        { "minizip, a folder entry, stored and deflated",
            [&] {
                QList<TestZipEntry> entries { { "Data/", "" } };
                for (const Contents& contents : packageContents())
                    // Images stored (recorded with their true size and CRC), the rest deflated.
                    entries.append({ contents.name, contents.data,
                        contents.name.endsWith(".png") ? std::optional<quint64>(contents.data.size()) : std::nullopt });
                ASSERT_TRUE(writeTestZip(source, entries));
            } },
        { "minizip with zip64 extra fields",
            [&] {
                zipFile zip = zipOpen64(QFile::encodeName(source).constData(), APPEND_STATUS_CREATE);
                ASSERT_TRUE(zip);
                for (const Contents& contents : packageContents()) {
                    zip_fileinfo info {};
                    // The final 1 asks minizip for the zip64 layout even though these entries are
                    // far smaller than 4 GiB; the 9 before it is the compression level.
                    ASSERT_EQ(zipOpenNewFileInZip64(zip, contents.name.constData(), &info, nullptr, 0, nullptr, 0,
                                  nullptr, Z_DEFLATED, 9, 1),
                        ZIP_OK);
                    ASSERT_EQ(
                        zipWriteInFileInZip(zip, contents.data.constData(), unsigned(contents.data.size())), ZIP_OK);
                    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
                }
                ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
            } },
        { "data descriptors, another extra field, an archive comment",
            [&] {
                writeHandMade(
                    [](HandEntry& entry) {
                        entry.descriptor = true;
                        // The explicit length is needed because the field contains zero bytes:
                        // without it the array would end after three. The nine bytes are a
                        // two-byte id, the length 5 and five bytes of data.
                        entry.localExtra = QByteArray("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
                    },
                    "a comment");
            } },
        { "zip64 sizes in both headers", [&] { writeHandMade([](HandEntry& entry) { entry.zip64 = true; }); } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QFile::remove(source);
        test.write();
        const QByteArray sourceBytes = readFile(source);
        QString reason;
        const auto copySource = LWZipCopySource::open(source, identityOf(source), reason);
        ASSERT_TRUE(copySource) << reason.toStdString();

        LWZipWriter writer;
        Error error;
        ASSERT_TRUE(writer.createZipFileFromArchive(target, copySource.get(), newCards, &error))
            << error.toString().toStdString();
        // Only the replaced cards are read from memory; the other four entries are copied. The
        // folder entry of the first case is neither counted nor carried over, since the result
        // must have exactly five entries.
        EXPECT_EQ(writer.lastBuildReport().entriesRead, 1);
        EXPECT_EQ(writer.lastBuildReport().entriesCopied, 4);
        expectPackageWithCards(target, "new cards");
        EXPECT_EQ(readFile(source), sourceBytes);

        // The next build copies from the archive just written, with the same result.
        const QByteArray written = readFile(target);
        // With no source given, the writer falls back on the archive it wrote in the previous
        // build.
        ASSERT_TRUE(writer.createZipFileFromArchive(target, nullptr, newCards, &error))
            << error.toString().toStdString();
        EXPECT_EQ(writer.lastBuildReport().entriesCopied, 4);
        EXPECT_EQ(readFile(target), written);
    }
}

// Each case starts from a fresh hand-made archive and spoils one thing, often in both headers at
// once so that a mere comparison of the two would not notice it. Opening must then fail and give a
// reason.
TEST_F(LWZipCopySourceTest, RefusesArchivesWhoseDirectoryItCannotTrust)
{
    // Adds `delta` to the little-endian number of `width` bytes `skip` bytes after the given occurrence
    // of the signature.
    auto addAt = [&](const QByteArray& signature, qsizetype skip, int width, qint64 delta, int occurrence = 0) {
        QByteArray file = readFile(source);
        qsizetype at = -1;
        // Starts at -1, so the first search begins at 0 and each later one just behind the
        // previous hit; occurrence 3 is the fourth match.
        for (int i = 0; i <= occurrence; ++i)
            at = file.indexOf(signature, at + 1);
        ASSERT_GE(at, 0);
        quint64 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | uchar(file[at + skip + i]);
        // A negative delta wraps around in 64 bits and the low bytes come out right: 5500 plus -2
        // is stored as 5498.
        value += quint64(delta);
        for (int i = 0; i < width; ++i)
            file[at + skip + i] = char((value >> (8 * i)) & 0xff);
        writeFile(source, file);
    };
    auto setAt = [&](const QByteArray& marker, qsizetype skip, const QByteArray& bytes) {
        QByteArray file = readFile(source);
        const qsizetype at = file.indexOf(marker);
        ASSERT_GE(at, 0);
        // Replaces as many bytes as it inserts, so the file's length and all offsets stay as they
        // were.
        file.replace(at + skip, bytes.size(), bytes);
        writeFile(source, file);
    };
    const QByteArray central("\x50\x4b\x01\x02", 4);
    const QByteArray local("\x50\x4b\x03\x04", 4);
    const QByteArray end("\x50\x4b\x05\x06", 4);
    // The skips are field positions in the records handMadeArchive writes: in a local header 8 is
    // the method, 14 the CRC, 18 the compressed and 22 the uncompressed size; in a directory
    // record they are 10, 16, 20 and 24, and 42 is the local header offset. Moving the second
    // record's offset from 5557 back by 1000 lands inside the how-to text.
    const struct {
        const char* name;
        std::function<void()> damage;
        // The identity of the file as opened is taken before the damage, not after.
        bool openedBefore = false;
    } cases[] = {
        { "replaced by a file with the same bytes",
            [&] {
                // Both files exist at the same time, so the new one has another inode although its
                // size and bytes are equal.
                writeFile(source + QStringLiteral(".new"), readFile(source));
                ASSERT_EQ(::rename(QFile::encodeName(source + QStringLiteral(".new")).constData(),
                              QFile::encodeName(source).constData()),
                    0);
            },
            true },
        { "changed in place",
            [&] {
                setAt("plain text", 0, "PLAIN");
                // Sets a modification time far from the current one. The size is unchanged, and a
                // quick rewrite might otherwise fall within the same clock tick and look
                // untouched.
                const timespec later[2] = { { time_t(2000000000), 0 }, { time_t(2000000000), 0 } };
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), later, 0), 0);
            },
            true },
        { "a local header offset pointing at another entry", [&] { addAt(central, 42, 4, -1000, 1); } },
        { "a local CRC that differs from the directory's", [&] { addAt(local, 14, 4, 1); } },
        { "a local size that differs from the directory's", [&] { addAt(local, 22, 4, 1); } },
        { "another method in the local header", [&] { addAt(local, 8, 2, 8); } },
        { "entries that overlap",
            [&] {
                // The deflated image claims the first bytes of the next entry's header.
                addAt(local, 18, 4, 10, 3);
                // Both headers agree on the larger size, so only the entry's extent, reaching ten
                // bytes into the cards' local header, gives the damage away.
                addAt(central, 20, 4, 10, 3);
            } },
        { "an unsafe name",
            [&] { writeHandMade([](HandEntry& entry) { entry.name.replace("Data/Files/", "../../../"); }); } },
        { "the same name twice",
            [&] { writeHandMade([](HandEntry& entry) { entry.name.replace("Version", "Files/a.png"); }); } },
        { "a method of its own",
            [&] {
                // Turns method 0 of the first entry into 12 in both headers, which is neither
                // stored (0) nor deflated (8).
                addAt(central, 10, 2, 12);
                addAt(local, 8, 2, 12);
            } },
        { "encrypted",
            [&] {
                // Bit 0 of the flags marks an entry as encrypted.
                addAt(central, 8, 2, 1);
                addAt(local, 6, 2, 1);
            } },
        { "stored with two sizes",
            [&] {
                // The first entry is stored, so its two sizes must be equal; here the compressed
                // one says 5498 and the other still 5500.
                addAt(central, 20, 4, -2);
                addAt(local, 18, 4, -2);
            } },
        { "bytes after the end record", [&] { writeFile(source, readFile(source) + "garbage"); } },
        { "more entries counted than recorded",
            [&] {
                // Raises both counts in the end record, for this disk and in total, from 5 to 6
                // while the directory still holds five records.
                addAt(end, 8, 2, 1);
                addAt(end, 10, 2, 1);
            } },
        { "a zip64 end record announced", [&] { setAt(end, 16, "\xff\xff\xff\xff"); } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        writeHandMade([](HandEntry&) {});
        const LWZipFileIdentity before = statIdentityOf(source);
        test.damage();
        QString reason;
        // For most cases the identity is taken after the damage and matches the file, so the
        // refusal has to come from the contents. With `openedBefore` it is the identity that no
        // longer fits.
        const LWZipFileIdentity expected = test.openedBefore ? before : statIdentityOf(source);
        EXPECT_FALSE(LWZipCopySource::open(source, expected, reason));
        EXPECT_FALSE(reason.isEmpty());
    }
    // The undamaged archive is fine.
    writeHandMade([](HandEntry&) {});
    QString reason;
    EXPECT_TRUE(LWZipCopySource::open(source, identityOf(source), reason)) << reason.toStdString();
}

TEST_F(LWZipCopySourceTest, EntriesThatDoNotDecompressToTheirCrcFailTheBuildAndKeepTheTarget)
{
    const QByteArray image = randomBytes(100 * 1000, 4);
    // The headers of these entries agree with each other, so the faults appear only when the bytes
    // are decompressed and checked. In the last case a valid stream yields 1000 bytes where 100000
    // are recorded.
    const struct {
        const char* name;
        TestZipEntry entry;
    } cases[] = {
        { "a stored entry with a wrong CRC", { "Data/Files/a.png", image, std::nullopt, 0x12345678 } },
        { "deflated bytes that are no deflate stream",
            { "Data/Files/a.png", image, std::nullopt, std::nullopt, true } },
        { "a deflate stream shorter than recorded",
            { "Data/Files/a.png", rawDeflate(image.left(1000), 6), quint64(image.size()), std::nullopt, true } },
    };
    // Written once for all cases, so every failed build has to leave it as it is.
    writeFile(target, "the old archive");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QFile::remove(source);
        ASSERT_TRUE(writeTestZip(source, { { "All cards.lwick", "cards" }, { "Data/Version", "1" }, test.entry }));
        QString reason;
        const auto copySource = LWZipCopySource::open(source, identityOf(source), reason);
        // Opening has to succeed here; otherwise the build below would not be what is tested.
        ASSERT_TRUE(copySource) << reason.toStdString();
        LWZipWriter writer;
        Error error;
        EXPECT_FALSE(writer.createZipFileFromArchive(target, copySource.get(), newCards, &error));
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.localizedRecoverySuggestion(), QStringLiteral("Error compressing document to URL: ") + target);
        EXPECT_EQ(readFile(target), "the old archive");
        // Hidden files are listed too, so a temporary file left behind by the failed build would
        // show up.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ QStringLiteral("deck.flashcards"), QStringLiteral("source.zip") }));
        // Nothing written, nothing to copy from next time.
        EXPECT_FALSE(writer.createZipFileFromArchive(target, nullptr, newCards));
    }
}
