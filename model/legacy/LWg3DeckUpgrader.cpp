/*
 * Converts a legacy deck package in two stages that hand over a PreparedDeck. The first loads the
 * deck, copies its images into a document storage and writes a temporary document; a failure is
 * kept in the PreparedDeck and reported by the second stage. The second moves the document to its
 * target before it touches the package, so the original leaves its place only once its replacement
 * exists. A non-empty `temporaryPath` means there is still a temporary file that must be moved or
 * discarded.
 */
#include "LWg3DeckUpgrader.h"

#include "LWCDeckDocumentPersistence.h"
#include "LWCUserDocumentSettings.h"
#include "LWDeckDocument.h"
#include "LWDeckStoreV1.h"
#include "LWFlashcardsDocument.h"
#include "LWLegacyJSON.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "PMFileSystem.h"
#include "PMLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QUuid>
#include <utility>

namespace {

Error upgradeError(const QString& description)
{
    return Error::make(QStringLiteral("LWg3DeckUpgraderErrorDomain"), -1, description);
}

// The write needs a delegate to tell when the user may go on; a conversion blocks nobody, so the
// call is ignored.
class NoBlocking : public LWZipBackedBinaryDocumentPersistenceDelegate {
public:
    void isReadyToUnblockUserInteractionNow() override { }
};

// The free name for `startName` in `folder`, or the start name itself (the move then fails) when
// there is none.
QString freeName(const QString& folder, const QString& startName)
{
    // The name is only looked up, not reserved. The rename that follows decides, and it fails if
    // the name has been taken meanwhile.
    const std::optional<QString> name = PMFileSystem::nextAvailableFileNameIn(QUrl::fromLocalFile(folder), startName);
    if (!name) {
        PMLOG_WARN(QStringLiteral("g3: No available file name found for '%1' in folder: %2").arg(startName, folder));
        return startName;
    }
    return *name;
}

} // namespace

LWg3DeckUpgrader::LWg3DeckUpgrader(QString legacyStudydecksDirectoryPath)
    : m_decksPath(std::move(legacyStudydecksDirectoryPath))
{
}

bool LWg3DeckUpgrader::needsToUpgrade() const
{
    // True for a plain file as well, which renameLegacyDecksFolderAsUpgraded declines to rename.
    return QFileInfo::exists(m_decksPath);
}

// Needs no check between the halves: a failed preparation travels inside `prepared`, and finishing
// turns it into the error and the false result.
bool LWg3DeckUpgrader::upgradeV2StudyDeckAtURL(const QUrl& deckURL, const QUrl& folderURL, const QUrl& backupFolderURL,
    const QString& suggestedFileName, QUrl* outputDocumentURL, Error* error) const
{
    PreparedDeck prepared = prepareV2StudyDeckAtURL(deckURL);
    return finishV2StudyDeck(prepared, folderURL, backupFolderURL, suggestedFileName, outputDocumentURL, error);
}

LWg3DeckUpgrader::PreparedDeck LWg3DeckUpgrader::prepareV2StudyDeckAtURL(const QUrl& deckURL) const
{
    PreparedDeck prepared;
    // cleanPath drops a trailing slash. With "/d/x/" the file name would be empty and the parent
    // "/d/x"; cleaned to "/d/x" they are "x" and "/d", as the link check and the backup name need.
    prepared.packagePath = QDir::cleanPath(deckURL.toLocalFile());
    const QString& packagePath = prepared.packagePath;
    // Returns a copy with `temporaryPath` still empty, so discarding a failed preparation does
    // nothing.
    const auto failWith = [&](const Error& failure) {
        prepared.failure = failure;
        return prepared;
    };
    // The package, and everything in it, must be itself: a link there (a linked "files" folder, a linked
    // card or table of contents) would pull other local files into a deck that may be shared.
    if (const std::optional<QString> link = lwLegacyLinkRefusal(QFileInfo(packagePath).path(), packagePath))
        return failWith(upgradeError(QStringLiteral("The deck cannot be converted: %1.").arg(*link)));
    LWDeckDocument legacy(QUrl::fromLocalFile(packagePath));
    Error readError;
    if (!legacy.synchronousOpenExistingDocument(&readError))
        return failWith(readError);
    // Taken before the document is closed; the shared pointer keeps the deck alive for the write
    // further down.
    const std::shared_ptr<LWDeck> deck = legacy.deck();
    legacy.discardChangesAndClose();

    // The images go into the document through the model's storage, as every saved deck's do.
    LWZipBackedBinaryDocumentPersistence storage;
    const QString filesPath = packagePath + QLatin1Char('/') + LWCDeckDocumentPersistence::_filesFolderName();
    // A package without an image folder is a deck without images and goes on to the write.
    if (QFileInfo(filesPath).isDir() && !QFileInfo(filesPath).isSymLink()) {
        const QFileInfoList items = QDir(filesPath).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        // From the first image on, each early return closes the storage and removes its cached
        // file first. A new return in this loop has to do the same.
        for (const QFileInfo& item : items) {
            // Must come before the isFile() test, which follows links: a link to an ordinary file
            // would pass it.
            if (const std::optional<QString> link = lwLegacyLinkRefusal(QFileInfo(packagePath).path(), item.filePath())) {
                storage.closeAndRemoveCachedFile();
                return failWith(upgradeError(QStringLiteral("The deck cannot be converted: %1.").arg(*link)));
            }
            if (!item.isFile()) {
                storage.closeAndRemoveCachedFile();
                return failWith(upgradeError(QStringLiteral("“%1” in the deck's images is not a file.").arg(item.fileName())));
            }
            QString reason;
            // The read is bounded, so an oversized image fails the deck with a reason instead of
            // being loaded whole.
            const std::optional<QByteArray> data = lwReadFileBounded(item.filePath(), kLWLegacyMaximumAttachmentBytes, &reason);
            if (!data) {
                storage.closeAndRemoveCachedFile();
                return failWith(upgradeError(QStringLiteral("The image “%1” cannot be read: %2").arg(item.fileName(), reason)));
            }
            storage.addNewAttachmentWithData(*data, item.fileName());
        }
    }

    // A folder of its own in the temporary folder: the archive writer looks beside the document for
    // leftovers of unfinished saves, which in the shared temporary folder means listing all of it.
    QTemporaryDir temporaryFolder(QDir::tempPath() + QStringLiteral("/lernwick-upgrade-XXXXXX"));
    if (!temporaryFolder.isValid()) {
        storage.closeAndRemoveCachedFile();
        return failWith(upgradeError(QStringLiteral("No temporary folder: %1").arg(temporaryFolder.errorString())));
    }
    // The file has to outlive this function, so the automatic removal is switched off. From here
    // the folder is removed by hand: below when the write fails, otherwise by discardPreparedDeck
    // or finishV2StudyDeck.
    temporaryFolder.setAutoRemove(false);
    const QString temporary = temporaryFolder.path() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QLatin1Char('.') + LWFlashcardsDocument::flashcardsDocumentFileExtension();
    NoBlocking delegate;
    LWCUserDocumentSettings settings;
    Error writeError;
    const bool written = storage.writeDeck(deck, &settings, QUrl::fromLocalFile(temporary),
        LWFlashcardsDocument::flashcardsDocumentUTI(), std::nullopt, &delegate, &writeError);
    // Done before the result is looked at, so success and failure both release the cached file.
    storage.closeAndRemoveCachedFile();
    if (!written) {
        temporaryFolder.remove();
        return failWith(writeError);
    }
    // Hands the temporary file over to the caller, who must now finish or discard it.
    prepared.temporaryPath = temporary;
    return prepared;
}

void LWg3DeckUpgrader::discardPreparedDeck(PreparedDeck& prepared)
{
    if (prepared.temporaryPath.isEmpty())
        return;
    // The path is cleared as it is taken, so a second discard of the same deck returns at the test
    // above.
    const QString temporary = std::exchange(prepared.temporaryPath, QString());
    QFile::remove(temporary);
    // rmdir removes only an empty folder; if anything else lies in it, the folder stays.
    QDir().rmdir(QFileInfo(temporary).path());
}

// Up to the move of the document a failure discards the temporary file and returns false. After it
// the result is true, and trouble with the backup or the preview is only logged.
bool LWg3DeckUpgrader::finishV2StudyDeck(PreparedDeck& prepared, const QUrl& folderURL, const QUrl& backupFolderURL,
    const QString& suggestedFileName, QUrl* outputDocumentURL, Error* error) const
{
    // Discards before reporting, so every failing return leaves no temporary document behind.
    const auto failWith = [&](const Error& failure) {
        discardPreparedDeck(prepared);
        if (error)
            *error = failure;
        return false;
    };
    for (const QString& warning : std::as_const(prepared.warnings))
        PMLOG_WARN(warning);
    if (prepared.failure)
        return failWith(*prepared.failure);
    const QString& packagePath = prepared.packagePath;
    // A copy, not a reference like `packagePath`: the field is cleared after the move, while the
    // path is still needed to remove the temporary folder.
    const QString temporary = prepared.temporaryPath;
    if (m_afterTemporaryWrite && !m_afterTemporaryWrite(temporary))
        return failWith(upgradeError(QStringLiteral("Stopped after writing the temporary document.")));

    const QString folder = QDir::cleanPath(folderURL.toLocalFile());
    // The free name is looked up only now, so documents finished earlier in the same run are
    // already taken into account and two decks with the same title get different names.
    const QString target = folder + QLatin1Char('/') + freeName(folder, suggestedFileName);
    // QFile::rename never replaces an existing file, and copies across file systems.
    if (!QFile::rename(temporary, target)) {
        PMLOG_WARN(QStringLiteral("Error moving document to local folder: %1/%2").arg(folder, QFileInfo(target).fileName()));
        return failWith(upgradeError(QStringLiteral("The new document cannot be moved to %1.").arg(folder)));
    }
    // The file is no longer at the temporary path. Clearing the field turns a later discard into a
    // no-op.
    prepared.temporaryPath.clear();
    QDir().rmdir(QFileInfo(temporary).path());
    if (outputDocumentURL)
        *outputDocumentURL = QUrl::fromLocalFile(target);

    const QString backupFolder = QDir::cleanPath(backupFolderURL.toLocalFile());
    // The backup folder has its own search for a free name, so two packages with the same name can
    // both be kept there.
    const QString backup = backupFolder + QLatin1Char('/') + freeName(backupFolder, QFileInfo(packagePath).fileName());
    if (!QDir().rename(packagePath, backup))
        PMLOG_WARN(QStringLiteral("g3: Error moving study deck '%1' to backup folder: %2, Error: cannot rename")
                       .arg(packagePath, backupFolder));
    PMLOG_INFO(QStringLiteral("g3: Moved converted document '%1' to backup folder from: %2").arg(packagePath, QStringLiteral("local folder")));
    Error previewError;
    if (!deleteDeckPreviewAtURL(LWCDeckDocumentPersistence::previewFileURLforDeckURL(QUrl::fromLocalFile(packagePath)), &previewError))
        PMLOG_WARN(QStringLiteral("g3: Error deleting deckpreview for study deck %1 Error: %2").arg(packagePath, previewError.toString()));
    return true;
}

bool LWg3DeckUpgrader::deleteDeckPreviewAtURL(const QUrl& previewURL, Error* error)
{
    const QString path = previewURL.toLocalFile();
    // A guard against deleting something else: a path without the preview ending is refused before
    // the disk is touched.
    if (!path.endsWith(LWCDeckDocumentPersistence::defaultPreviewPathExtension())) {
        if (error)
            *error = upgradeError(QStringLiteral("%1 is not a preview file.").arg(path));
        return false;
    }
    const QFileInfo info(path);
    // exists() is false for a link whose target is gone, so isSymLink() is asked as well; such a
    // link is still removed below. Nothing there at all counts as success.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!QFile::remove(path)) {
        if (error)
            *error = upgradeError(QStringLiteral("%1 cannot be deleted.").arg(path));
        return false;
    }
    return true;
}

void LWg3DeckUpgrader::deleteStrayLegacyDeckPreviewFilesIn(const std::optional<QString>& folderPath)
{
    if (!folderPath)
        return;
    const QFileInfoList items = QDir(*folderPath).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& item : items) {
        if (item.suffix() != LWCDeckDocumentPersistence::defaultPreviewPathExtension())
            continue;
        // Only the last suffix is cut: "x.y.deckpreview" belongs to the package "x.y" in the same
        // folder. The preview stays as long as that item exists.
        const QString package = item.path() + QLatin1Char('/') + item.completeBaseName();
        if (QFileInfo::exists(package))
            continue;
        if (QFile::remove(item.filePath()))
            PMLOG_INFO(QStringLiteral("g3: Deleted stray preview file: %1").arg(item.filePath()));
        else
            PMLOG_WARN(QStringLiteral("Error deleting stray .deckpreview file: %1. Error: cannot delete").arg(item.filePath()));
    }
}

// After success nothing is left at the old path, so needsToUpgrade answers false from then on.
std::optional<QString> LWg3DeckUpgrader::renameLegacyDecksFolderAsUpgraded(const QDateTime& now) const
{
    if (!QFileInfo(m_decksPath).isDir())
        return std::nullopt;
    // The C locale keeps the name the same whatever the user's language. The time is written with
    // hyphens: 14:07:09 becomes "14-07-09".
    const QString renamed = QFileInfo(m_decksPath).path() + QStringLiteral("/decks_v2 to g3 upgraded ")
        + QLocale::c().toString(now.toLocalTime(), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    if (!QDir().rename(m_decksPath, renamed)) {
        PMLOG_WARN(QStringLiteral("g3: Error renaming decks folder to: %1 Error: cannot rename").arg(renamed));
        return std::nullopt;
    }
    PMLOG_INFO(QStringLiteral("g3: Renamed decks folder to: %1").arg(renamed));
    return renamed;
}
