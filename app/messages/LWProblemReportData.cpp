/*
 * Supplies the application's part of a problem report and starts the reporting session. The user
 * picks a folder, then the shared reporter receives that folder, a data object as its delegate and
 * a function that packs a report folder into a zip archive. The data object describes the open
 * documents and lists the application's data folder as text.
 */
#include "LWProblemReportData.h"

#include "DocumentController.h"
#include "LWApplicationFolders.h"
#include "LWFlashcardsDocument.h"
#include "LWMainBundleStrings.h"
#include "LWZipArchive.h"
#include "PMLogger.h"
#include "PanelFolders.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Folders with these extensions are documents of earlier versions: listed as one item, not entered.
bool isPackage(const QFileInfo& info)
{
    // The suffix is compared without regard to case, so a folder "Biology.StudyDeck" counts too; a
    // plain file with that extension does not.
    return info.isDir() && info.suffix().compare(QLatin1String("studydeck"), Qt::CaseInsensitive) == 0;
}

} // namespace

LWProblemReportData::LWProblemReportData(DocumentController& documents)
    : m_documents(documents)
{
}

std::optional<QString> LWProblemReportData::additionalLogFilePath()
{
    return LWApplicationFolders::applicationLogFilePath();
}

// No folder at all gives an empty text, while a path that is not a folder gives the heading with
// an error line, so the report shows which of the two it was. The walk uses a list of folders
// still to visit instead of recursion, taken from the front: everything directly in a folder is
// listed before anything deeper.
QString LWProblemReportData::folderListing(const std::optional<QString>& folder)
{
    if (!folder)
        return QString();
    QString text = QStringLiteral("\n\nFolder contents: %1\n\n").arg(*folder);
    if (!QFileInfo(*folder).isDir()) {
        text += QStringLiteral(" error listing contents\n");
        return text + QStringLiteral("\n\n");
    }
    QStringList pending { *folder };
    const QLocale locale;
    int listed = 0;
    // A bound on what a report lists: a data folder with many thousands of files helps nobody.
    constexpr int kMaximumItems = 10000;
    // The bound is tested in both loops, as a single folder may hold more items than it allows.
    while (!pending.isEmpty() && listed < kMaximumItems) {
        QDirIterator items(pending.takeFirst(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (items.hasNext() && listed < kMaximumItems) {
            const QFileInfo info(items.next());
            ++listed;
            const bool fileLike = info.isFile() || isPackage(info);
            // Cuts off the listed folder's path but leaves the slash: for the folder
            // "/data/Lernwick", the file "/data/Lernwick/Decks/a.flashcards" becomes
            // "/Decks/a.flashcards".
            const QString relative = info.filePath().mid(folder->size());
            const QString size = fileLike ? locale.formattedDataSize(info.size()) : QString();
            const QString date = fileLike ? locale.toString(info.lastModified(), QLocale::ShortFormat) : QString();
            QString cloud;
            if (info.suffix() == QLatin1String("flashcards"))
                cloud = QStringLiteral("\n\tConflict       : NO\n\tIs uploaded    : NO\n\tDownload status: (null)\n"
                                       "\tUpload error   : (null)\n\tDownload error : (null)\n");
            // One arg() call with all four values fills the line in a single pass, so a file name
            // that contains "%2" is printed as it is.
            text += QStringLiteral("  %1,\t %2,\t %3,\t %4\n").arg(relative, size, date, cloud);
            // Links to folders are listed but not followed; one that points to a folder above it
            // would otherwise send the walk round in circles.
            if (info.isDir() && !info.isSymLink() && !isPackage(info))
                pending << info.filePath();
        }
    }
    return text + QStringLiteral("\n\n");
}

QString LWProblemReportData::additionalProblemReportData()
{
    // The cloud lines keep their place in the report; Linux has no cloud account or folder to name.
    const QString notOnLinux = QStringLiteral("does not apply (Linux has no cloud folder)");
    QString text = QStringLiteral("User signed in to iCloud: %1\n\n").arg(notOnLinux);
    const QList<Document*> documents = m_documents.documents();
    // Counts all open documents, although only flashcards documents add details below, so the
    // number can be higher than the entries that follow.
    text += QStringLiteral("%1 open documents:\n\n").arg(documents.size());
    for (Document* document : documents) {
        if (auto* deck = qobject_cast<LWFlashcardsDocument*>(document))
            deck->_debugAddDocumentDetailsTo(text);
    }
    text += QStringLiteral("\nOld iCloud Container: %1\n").arg(notOnLinux);
    text += QStringLiteral("\nNew iCloud Container: %1\n").arg(notOnLinux);
    const std::optional<QUrl> data = LWApplicationFolders::applicationDataDirectoryURL();
    text += folderListing(data ? std::optional<QString>(data->toLocalFile()) : std::nullopt);
    return text;
}

// Packs the files below `folder` into a new archive at `zipPath` and returns whether that worked.
// Symbolic links are left out, and an empty subfolder leaves no trace, since only files are
// collected.
bool LWProblemReportData::zipReportFolder(const QString& folder, const QString& zipPath)
{
    const QString name = QFileInfo(folder).fileName();
    QList<LWZipSourceFile> files;
    QDirIterator items(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (items.hasNext()) {
        const QString path = items.next();
        // Entry names start with the folder's own name so that unpacking gives one folder: for
        // "/tmp/Report", the file "logs/app.log" is stored as "Report/logs/app.log".
        files.append({ name + QLatin1Char('/') + QDir(folder).relativeFilePath(path), path });
    }
    // A directory walk has no fixed order; sorting by entry name gives the same order for the same
    // files.
    std::sort(files.begin(), files.end(),
        [](const LWZipSourceFile& a, const LWZipSourceFile& b) { return a.entryName < b.entryName; });
    // The archive code appends entries to an archive: start from an empty one.
    QTemporaryDir empty;
    if (!empty.isValid() || !LWZipArchive::createZipFileAtPath(zipPath, empty.path()))
        return false;
    if (!LWZipArchive::appendFilesToZipFileAtPath(zipPath, files)) {
        // Removes the partly filled archive, so that a failure leaves no file that looks like a
        // finished report.
        QFile::remove(zipPath);
        return false;
    }
    return true;
}

void LWStartProblemReport(DocumentController& documents, QWidget* parent)
{
    const QString folder = QFileDialog::getExistingDirectory(parent,
        LWMainBundleLocalizedString(QStringLiteral("PickFolderForProblemReportTitle")),
        PanelFolders::startFolder(), QFileDialog::ShowDirsOnly);
    // An empty path means the user cancelled the dialog; neither the remembered folder nor the
    // reporter is touched.
    if (folder.isEmpty())
        return;
    PanelFolders::noteChosenPath(folder);
    // Made on the first call and used again afterwards, so it stays bound to the `documents` of
    // that first call; that controller has to live as long as the process reports problems.
    static LWProblemReportData* data = nullptr;
    if (!data)
        data = new LWProblemReportData(documents); // lives as long as the reporter, for the process
    PMProblemReporter& reporter = PMProblemReporter::sharedInstance();
    // Set before the session starts, so the archiver is in place from the session's beginning.
    reporter.setArchiver(&LWProblemReportData::zipReportFolder);
    reporter.startNewSessionWithDelegate(data, folder, &PMLogger::sharedInstance());
}
