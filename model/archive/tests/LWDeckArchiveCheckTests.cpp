/*
 * Writes one small zip per table row into a temporary folder and compares the checker's verdict
 * and reason with the row, so that an archive is passed for saving only if reading would take it.
 */
#include "LWDeckArchiveCheck.h"
#include "ZipTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LWDeckArchiveCheckTest, PassesOnlyWhatReadingAccepts)
{
    const TestZipEntry version { "Data/Version", "1" };
    const TestZipEntry cards { "All cards.lwick", "records" };
    struct Case {
        const char* what;
        // An empty list cannot stand for an empty archive here, since the loop takes it as the
        // sign to write plain bytes instead.
        QList<TestZipEntry> entries; // empty: a file that is not a zip archive
        bool passes;
        const char* reason = "";
    };
    const Case cases[] = {
        { "a deck", { cards, version, { "Data/Files/a.png", "png" } }, true },
        { "not a zip archive", {}, false, "cannot be opened" },
        { "no version", { cards }, false, "no readable Data/Version" },
        { "a newer version", { cards, { "Data/Version", "2" } }, false, "no readable Data/Version" },
        { "a version that is no number", { cards, { "Data/Version", "one" } }, false, "no readable Data/Version" },
        { "a version with a bad checksum", { cards, { "Data/Version", "1", std::nullopt, 0x1234 } }, false,
            "no readable Data/Version" },
        { "no cards", { version }, false, "no All cards.lwick" },
        { "empty cards", { version, { "All cards.lwick", "" } }, false, "no All cards.lwick" },
        // What a save from a relative folder wrote: the package's names below that folder's path.
        { "names below another folder", { cards, { "relative-home/.cache/X.bundle/Data/Version", "1" } }, false,
            "no readable Data/Version" },
        { "a parent component", { cards, version, { "Data/../../x", "x" } }, false, "unusable entries" },
        { "an absolute name", { cards, version, { "/tmp/x", "x" } }, false, "unusable entries" },
        { "two entries of one name", { cards, version, cards }, false, "two entries named All cards.lwick" },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's label is also the file name, so labels must be unique and usable as file
        // names.
        const QString path = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".zip"));
        if (c.entries.isEmpty()) {
            QFile plain(path);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
            // The text begins with a local header's signature, so looking at the first bytes alone
            // would take it for a zip. The file is closed at the end of this block, before the
            // check opens it.
            plain.write("PK\x03\x04 not really");
        } else {
            ASSERT_TRUE(writeTestZip(path, c.entries));
        }
        QString reason;
        EXPECT_EQ(LWDeckArchiveCheck::checkArchiveAtPath(path, reason), c.passes);
        // An empty expected text is contained in any string, so the passing row asks nothing of
        // the reason.
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
    }
}
