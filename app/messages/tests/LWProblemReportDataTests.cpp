// What the application adds to a problem report, and the zip of a finished report folder.
#include "LWProblemReportData.h"
#include "LWZipReadArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(LWProblemReportData, AFinishedReportIsZippedUnderItsFolderName)
{
    QTemporaryDir chosen;
    const QString folder = chosen.filePath(QStringLiteral("Report 14-05-09 2015-03-03"));
    writeFile(folder + QStringLiteral("/system.txt"), "facts");
    writeFile(folder + QStringLiteral("/Screen shot 14-05-09 2015-03-03 - display 1 .jpg"), "jpeg");
    writeFile(chosen.filePath(QStringLiteral("unrelated.txt")), "not in the report");

    const QString zip = folder + QStringLiteral(".zip");
    ASSERT_TRUE(LWProblemReportData::zipReportFolder(folder, zip));
    const std::shared_ptr<LWZipReadArchive> archive = LWZipReadArchive::open(zip);
    ASSERT_TRUE(archive);
    QStringList names;
    for (const LWZipEntryInfo& entry : archive->entries())
        names << entry.name;
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("Report 14-05-09 2015-03-03/Screen shot 14-05-09 2015-03-03 - display 1 .jpg"),
            QStringLiteral("Report 14-05-09 2015-03-03/system.txt") }));
    EXPECT_FALSE(LWProblemReportData::zipReportFolder(
        chosen.filePath(QStringLiteral("missing")), chosen.filePath(QStringLiteral("x/y.zip"))));
}

TEST(LWProblemReportData, FolderListingsNameEveryItemAndTheDecksCloudState)
{
    QTemporaryDir data;
    writeFile(data.filePath(QStringLiteral("decks/French.flashcards")), "deck");
    writeFile(data.filePath(QStringLiteral("Old.studydeck/inside.txt")), "old");
    const QString listing = LWProblemReportData::folderListing(data.path());
    EXPECT_TRUE(listing.startsWith(QStringLiteral("\n\nFolder contents: %1\n\n").arg(data.path())));
    EXPECT_TRUE(listing.contains(QStringLiteral("  /decks,\t ,\t ,\t \n")));
    EXPECT_TRUE(listing.contains(QStringLiteral("  /decks/French.flashcards,\t ")));
    EXPECT_TRUE(listing.contains(QStringLiteral("\n\tConflict       : NO\n")));
    EXPECT_TRUE(listing.contains(QStringLiteral("  /Old.studydeck,\t ")));
    EXPECT_FALSE(listing.contains(QStringLiteral("inside.txt"))); // earlier versions' decks are not entered
    EXPECT_TRUE(listing.endsWith(QStringLiteral("\n\n")));
    EXPECT_TRUE(LWProblemReportData::folderListing(std::nullopt).isEmpty());
    EXPECT_TRUE(LWProblemReportData::folderListing(data.filePath(QStringLiteral("none")))
                    .contains(QStringLiteral(" error listing contents\n")));
}
