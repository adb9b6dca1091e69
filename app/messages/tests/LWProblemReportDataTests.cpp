// What the application adds to a problem report, and the zip of a finished report folder.
#include "DocumentController.h"
#include "LWProblemReportData.h"
#include "PMLogger.h"
#include "PMProblemReporter.h"
#include "UserDefaults.h"
#include "_PMFileDraggingImageView.h"
#include "LWZipReadArchive.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The file is closed when the function returns, so the bytes are on disk for the caller's next
// step. A failed open ends only this helper: the failure is recorded and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates missing parent folders, so callers can name nested paths such as
    // "decks/French.flashcards".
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
    // The name holds spaces, one of them right before the extension, and has to come through the
    // zip unchanged.
    writeFile(folder + QStringLiteral("/Screen shot 14-05-09 2015-03-03 - display 1 .jpg"), "jpeg");
    // Lies beside the report folder; the exact comparison below fails if it gets into the zip.
    writeFile(chosen.filePath(QStringLiteral("unrelated.txt")), "not in the report");

    const QString zip = folder + QStringLiteral(".zip");
    ASSERT_TRUE(LWProblemReportData::zipReportFolder(folder, zip));
    const std::shared_ptr<LWZipReadArchive> archive = LWZipReadArchive::open(zip);
    ASSERT_TRUE(archive);
    QStringList names;
    for (const LWZipEntryInfo& entry : archive->entries())
        names << entry.name;
    // Compares the names, their folder prefix and their order at once. "Screen shot" comes before
    // "system.txt" because a capital S sorts before a small one.
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("Report 14-05-09 2015-03-03/Screen shot 14-05-09 2015-03-03 - display 1 .jpg"),
            QStringLiteral("Report 14-05-09 2015-03-03/system.txt") }));
    // Neither the folder to zip nor the directory for the zip exists; the call has to answer
    // false.
    EXPECT_FALSE(LWProblemReportData::zipReportFolder(
        chosen.filePath(QStringLiteral("missing")), chosen.filePath(QStringLiteral("x/y.zip"))));
}

TEST(LWProblemReportData, FolderListingsNameEveryItemAndTheDecksCloudState)
{
    QTemporaryDir data;
    writeFile(data.filePath(QStringLiteral("decks/French.flashcards")), "deck");
    // This deck is a folder rather than a file, which shows whether the listing goes into it.
    writeFile(data.filePath(QStringLiteral("Old.studydeck/inside.txt")), "old");
    const QString listing = LWProblemReportData::folderListing(data.path());
    EXPECT_TRUE(listing.startsWith(QStringLiteral("\n\nFolder contents: %1\n\n").arg(data.path())));
    // A row starts with the path relative to the listed folder; for a plain folder the three
    // fields after it stay empty.
    EXPECT_TRUE(listing.contains(QStringLiteral("  /decks,\t ,\t ,\t \n")));
    // Only the start of a deck's row is compared, since the test does not fix the values that
    // follow.
    EXPECT_TRUE(listing.contains(QStringLiteral("  /decks/French.flashcards,\t ")));
    EXPECT_TRUE(listing.contains(QStringLiteral("\n\tConflict       : NO\n")));
    EXPECT_TRUE(listing.contains(QStringLiteral("  /Old.studydeck,\t ")));
    EXPECT_FALSE(listing.contains(QStringLiteral("inside.txt"))); // earlier versions' decks are not entered
    EXPECT_TRUE(listing.endsWith(QStringLiteral("\n\n")));
    // No path at all gives an empty text, while a path that does not exist still gives a listing
    // with an error line in it.
    EXPECT_TRUE(LWProblemReportData::folderListing(std::nullopt).isEmpty());
    EXPECT_TRUE(LWProblemReportData::folderListing(data.filePath(QStringLiteral("none")))
                    .contains(QStringLiteral(" error listing contents\n")));
}

// The whole path the Help menu takes: the application's report data and its zip writer over a real
// report (output captured, the log copied), prepared into the one zip file the sheet offers.
TEST(LWProblemReportData, APreparedReportIsOneZipWithEveryFileOfItsFolder)
{
    QTemporaryDir chosen;
    UserDefaults defaults(chosen.filePath(QStringLiteral("settings.json")));
    DocumentController documents(defaults);
    // The defaults, the documents and this data are declared before the reporter, which is handed
    // pointers to them, so they outlive it.
    LWProblemReportData data(documents);
    PMProblemReporter reporter;
    reporter.setUserDefaults(&defaults);
    reporter.setArchiver(&LWProblemReportData::zipReportFolder);
    std::optional<QString> revealed;
    // Records the path instead of opening a file manager, so the test can tell whether the
    // reporter fell back to showing the folder.
    reporter.setRevealer([&](const QString& path) { revealed = path; });
    PMLogger logger;
    reporter.startNewSessionWithDelegate(&data, chosen.path(), &logger);
    ASSERT_FALSE(reporter.reportPath().isEmpty());
    // Written after the session has started, so that the capture has something to catch; the flush
    // pushes it out before the report is prepared.
    std::fputs("written while the report gathers\n", stderr);
    std::fflush(stderr);

    reporter.prepareReport();
    EXPECT_FALSE(revealed) << "the folder is shown only when no zip could be made";
    // Checked without waiting: the preparation is complete when prepareReport() returns.
    EXPECT_EQ(reporter.currentStep(), 2);
    ASSERT_TRUE(reporter.zipPath());
    // The sheet shows the file to drag, whether or not the desktop has an icon theme, and its name.
    const auto* icon = reporter.findChild<_PMFileDraggingImageView*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    const auto* name = reporter.findChild<QLabel*>(QStringLiteral("zipFileName"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().contains(QFileInfo(*reporter.zipPath()).fileName())) << name->text().toStdString();
    const std::shared_ptr<LWZipReadArchive> archive = LWZipReadArchive::open(*reporter.zipPath());
    ASSERT_TRUE(archive);
    QStringList names;
    // Drops the folder in front of the first slash, so "Report/system.txt" becomes "system.txt"
    // and the check needs no folder name with its date.
    for (const LWZipEntryInfo& entry : archive->entries())
        names << entry.name.section(QLatin1Char('/'), 1);
    // Only the presence of these files is checked, so the report may hold others as well.
    for (const char* file : { "system.txt", "stderr.txt", "stdout.txt", "custom_delegate.txt", "userdefaults.txt" })
        EXPECT_TRUE(names.contains(QLatin1String(file))) << file << " in " << names.join(", ").toStdString();

    // What the application adds says plainly what does not apply on Linux, and nothing reads "(null)".
    const QString added = data.additionalProblemReportData();
    EXPECT_FALSE(added.contains(QStringLiteral("User signed in to iCloud: NO"))) << added.toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral("does not apply"))) << added.toStdString();
    // The check stops where the folder listing begins. Without a listing indexOf() gives -1, and
    // left() then returns the whole text, so all of it is checked.
    EXPECT_FALSE(added.left(added.indexOf(QStringLiteral("Folder contents"))).contains(QStringLiteral("(null)")))
        << added.toStdString();
    reporter.closeWindow();
}
