/*
 * Reads a deck straight from its zip archive and saves it back by one of two routes. Reading keeps
 * the archive behind m_readOnlyPersistence; when real files are needed, as for an attachment
 * change or a save that cannot copy the archive's entries, it is unpacked into a cache folder
 * served by m_packageBackedPersistence, which from then on answers instead. writeDeck encodes
 * under m_stateMutex, tells the delegate and then builds the archive with only m_saveMutex held.
 * Where both locks are taken, m_saveMutex comes first; the reverse order could deadlock.
 */
#include "LWZipBackedBinaryDocumentPersistence.h"

#include "FileWrapper.h"
#include "LWDeckArchiveCheck.h"
#include "LWPersistenceErrors.h"
#include "LWZipArchive.h"
#include "LWZipArchiveSupport.h"
#include "LWZipBackedFileWrapper.h"
#include "LWZipCopySource.h"
#include "PMFileSystem.h"
#include "PMLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUuid>

LWZipBackedBinaryDocumentPersistence::LWZipBackedBinaryDocumentPersistence()
{
    // A rebuilt archive replaces the document only when reading will accept it.
    m_zipWriter.setArchiveCheck(&LWDeckArchiveCheck::checkArchiveAtPath);
}

LWZipBackedBinaryDocumentPersistence::~LWZipBackedBinaryDocumentPersistence()
{
    // Without this the unpacked copy would stay in the cache folder after the object is gone.
    closeAndRemoveCachedFile();
}

const QString& LWZipBackedBinaryDocumentPersistence::flashcardsDocumentFileExtension()
{
    return LWCBinaryDocumentPersistence::flashcardsDocumentFileExtension;
}

const QString& LWZipBackedBinaryDocumentPersistence::flashcardsDocumentUTI()
{
    return LWCBinaryDocumentPersistence::flashcardsDocumentUTI;
}

bool LWZipBackedBinaryDocumentPersistence::isEntryForCardImage(const QString& entryPath)
{
    return entryPath.startsWith(LWCBinaryDocumentPersistence::_cardImagesFolderSubpath());
}

std::optional<QUrl> LWZipBackedBinaryDocumentPersistence::originalContentsURL() const
{
    // The lock covers the copying of the member, so the caller gets a whole value while another
    // thread reads or saves.
    QMutexLocker lock(&m_stateMutex);
    return m_originalContentsURL;
}

QStringList LWZipBackedBinaryDocumentPersistence::skippedEntryNames() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_skippedEntryNames;
}

std::optional<QUrl> LWZipBackedBinaryDocumentPersistence::cachedFilePackageURL() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_cachedFilePackageURL;
}

std::shared_ptr<LWCBinaryDocumentPersistence> LWZipBackedBinaryDocumentPersistence::readOnlyPersistence() const
{
    // The caller shares the object, and the lock covers only the taking of the pointer. It is null
    // before an archive was opened, after closing, and after an unpack that had to restore from
    // the held archive.
    QMutexLocker lock(&m_stateMutex);
    return m_readOnlyPersistence;
}

std::shared_ptr<LWCBinaryDocumentPersistence> LWZipBackedBinaryDocumentPersistence::packageBackedPersistence() const
{
    // Null until something needed the unpacked copy; a re-read or closing makes it null again.
    QMutexLocker lock(&m_stateMutex);
    return m_packageBackedPersistence;
}

void LWZipBackedBinaryDocumentPersistence::_setOutError(
    Error* error, const std::optional<QString>& localizedRecoverySuggestion)
{
    setOutError(error, lwPersistenceErrorWithRecoverySuggestion(localizedRecoverySuggestion));
}

// --- Reading

std::shared_ptr<LWDeck> LWZipBackedBinaryDocumentPersistence::readFromURL(
    const QUrl& url, std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings, Error* error)
{
    // A null decoder asks for the full deck, cards included, in spite of the called method's name.
    return readDeckWithoutCardsFromURL(url, outUserDocumentSettings, nullptr, error);
}

std::shared_ptr<LWDeck> LWZipBackedBinaryDocumentPersistence::readDeckWithoutCardsFromURL(const QUrl& url,
    std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings, CardSectionDecoder* decoder, Error* error)
{
    // A revert must not delete the copy while a rebuild still reads it.
    QMutexLocker saveLock(&m_saveMutex);
    QMutexLocker lock(&m_stateMutex);
    // The writer's last archive belongs to what was read or saved before. Left in place, it could
    // be taken by _canSaveByCopyingArchive as the source for a deck that now comes from the file
    // just opened.
    m_zipWriter.forgetLastArchive();
    // Folder, URL and persistence go together: answeringPersistence prefers the unpacked copy, so
    // a leftover one would answer with the attachments of the earlier contents.
    if (m_cachedFilePackageURL) {
        _removeCachedFile();
        m_cachedFilePackageURL.reset();
        m_packageBackedPersistence.reset();
        PMLOG_DEBUG(
            QStringLiteral("Re-reading document, discarding previous cache file. New URL: %1").arg(url.toLocalFile()));
    }
    m_originalContentsURL = url;
    m_skippedEntryNames.clear();
    // Saves of this document killed part-way left their temporary files beside it.
    lwzip::removeStaleTemporaryFilesBeside(url.toLocalFile());
    const std::shared_ptr<LWZipBackedFileWrapper> tree = LWZipBackedFileWrapper::initWithZipFileURL(url, error);
    if (!tree)
        return nullptr;
    m_skippedEntryNames = tree->skippedEntryNames();
    m_readOnlyPersistence = std::make_shared<LWCBinaryDocumentPersistence>();
    // A document read in full is saved later: its first save then encodes only what changed.
    m_readOnlyPersistence->setAdoptsReadCardRecords(true);
    if (!decoder)
        return m_readOnlyPersistence->readFromFileWrapper(tree, outUserDocumentSettings, error);
    // The decoder made below holds the section and the persistence by shared pointer, so it can
    // still run after closing or another read has dropped the members. It runs when the caller
    // chooses, without taking this object's locks.
    auto section = std::make_shared<LWCBinaryDocumentPersistence::CardSection>();
    std::shared_ptr<LWDeck> deck = m_readOnlyPersistence->readDeckWithoutCardsFromFileWrapper(
        tree, outUserDocumentSettings, section.get(), error);
    // Without a deck, `*decoder` stays as the caller passed it.
    if (deck) {
        *decoder = [persistence = m_readOnlyPersistence, section](qsizetype firstRunCount,
                       const std::function<void(LWCardList)>& firstRun, int threads, Error* decodeError) {
            return persistence->decodeCardSection(*section, firstRunCount, firstRun, threads, decodeError);
        };
    }
    return deck;
}

std::shared_ptr<LWDeck> LWZipBackedBinaryDocumentPersistence::readDeckMetadataFromURL(const QUrl& url, Error* error)
{
    // Only the state lock is taken, and the unpacked copy, the skipped names and the writer's last
    // archive stay as they were. The new reader is not told to adopt card records, since no cards
    // are read.
    QMutexLocker lock(&m_stateMutex);
    m_originalContentsURL = url;
    const std::shared_ptr<LWZipBackedFileWrapper> tree = LWZipBackedFileWrapper::initWithZipFileURL(url, error);
    if (!tree)
        return nullptr;
    m_readOnlyPersistence = std::make_shared<LWCBinaryDocumentPersistence>();
    return m_readOnlyPersistence->readDeckMetadataFromFileWrapper(tree, error);
}

// --- The unpacked copy

QString LWZipBackedBinaryDocumentPersistence::cachedFilePackagesFolder()
{
    // Absolute: the copy's folder is where the archive's entry names are taken from, and it must
    // stay the same folder whatever the working folder becomes.
    const QString caches = PMFileSystem::writableLocation(QStandardPaths::CacheLocation);
    return caches.isEmpty() ? PMFileSystem::temporaryFolderPath() : caches;
}

QUrl LWZipBackedBinaryDocumentPersistence::_temporaryCachedFilePackageURL()
{
    const QString base = cachedFilePackagesFolder();
    // A fresh UUID for each copy keeps open documents out of each other's folders. Only the URL is
    // made here; unpacking or the first write creates the folder.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".bundle");
    return QUrl::fromLocalFile(QDir(base).filePath(name));
}

bool LWZipBackedBinaryDocumentPersistence::_unzip(const LWZipReadArchive& archive, const QUrl& toURL, Error* error)
{
    // Unusable entries are left out as the read left them out: the deck saves without them.
    QStringList skipped;
    // Handing over a list is what selects leaving entries out over failing. The names collected
    // here are dropped, since m_skippedEntryNames has them from the read.
    return LWZipArchive::unzipArchive(archive, toURL.toLocalFile(), error, &skipped);
}

bool LWZipBackedBinaryDocumentPersistence::readUnpackedFolder(
    LWCBinaryDocumentPersistence& persistence, const QString& folder, Error* error)
{
    // The deck itself is thrown away. The read sets `persistence` to work on the unpacked tree and
    // shows that the copy can be read before a save relies on it.
    const std::shared_ptr<FileWrapper> tree = FileWrapper::initWithURL(QUrl::fromLocalFile(folder), error);
    return tree && persistence.readFromFileWrapper(tree, nullptr, error);
}

bool LWZipBackedBinaryDocumentPersistence::_initializeCachedUnzippedVersionOfDocumentAtURL(
    const std::optional<QUrl>& url, Error* error)
{
    // Callers such as writeDeck already hold this mutex, so it has to be a recursive one. An
    // existing copy is kept whatever `url` says, because it may hold attachments changed since.
    QMutexLocker lock(&m_stateMutex);
    if (m_cachedFilePackageURL)
        return true;
    const QUrl folderURL = _temporaryCachedFilePackageURL();
    const QString folder = folderURL.toLocalFile();
    auto persistence = std::make_shared<LWCBinaryDocumentPersistence>();
    if (QFileInfo::exists(folder)) {
        _setOutError(error, QStringLiteral("Cached document already exists: %1").arg(folder));
        return false;
    }
    // The folder is new from here on: a failed preparation removes it rather than leave it in the cache.
    auto failAndRemoveFolder = [&folder]() {
        QDir(folder).removeRecursively();
        return false;
    };

    const std::optional<QString> archivePath = url ? std::optional<QString>(url->toLocalFile()) : std::nullopt;
    // What was read is unpacked, never whatever file is at the path now (another program may have
    // put its own deck there): the held archive when there is one.
    const auto heldTree = m_readOnlyPersistence
        ? std::dynamic_pointer_cast<LWZipBackedFileWrapper>(m_readOnlyPersistence->mainFileWrapper())
        : nullptr;
    const std::shared_ptr<LWZipReadArchive> heldArchive = heldTree ? heldTree->zipFile() : nullptr;
    const bool fileThere = archivePath && QFileInfo(*archivePath).isFile();
    const bool fromHeldArchive = heldArchive && fileThere;
    // A held archive is unpacked when a file is still at the path, and that file itself only when
    // nothing was read before. With something read but no file there, the branch below restores
    // from the held archive; with neither, the copy starts empty.
    if (fromHeldArchive || (!m_readOnlyPersistence && fileThere)) {
        Error unzipError;
        QStringList skipped;
        const bool unzipped = fromHeldArchive ? _unzip(*heldArchive, folderURL, &unzipError)
                                              : LWZipArchive::unzipFileAtPath(*archivePath, folder, &unzipError, &skipped);
        if (!unzipped) {
            // An error without a domain means that the unpacking set none, so a general one is
            // supplied for the caller.
            if (unzipError.domain().isEmpty())
                _setOutError(error, QStringLiteral("Error decompressing document at URL: %1").arg(*archivePath));
            else
                setOutError(error, unzipError);
            return failAndRemoveFolder();
        }
        if (!readUnpackedFolder(*persistence, folder, error))
            return failAndRemoveFolder();
        PMLOG_DEBUG(QStringLiteral("Unzipped document: %1").arg(QFileInfo(*archivePath).fileName()));
    } else if (m_readOnlyPersistence) {
        if (url) {
            PMLOG_WARN(QStringLiteral("Attempt to unzip document with original contents gone. Trying to restore from "
                                      "initial zip... Expected contents at: %1")
                           .arg(url->toString()));
        } else {
            PMLOG_DEBUG(QStringLiteral("Unzipping new document (auto-saved), not saved by user yet."));
        }
        const auto tree = std::dynamic_pointer_cast<LWZipBackedFileWrapper>(m_readOnlyPersistence->mainFileWrapper());
        const std::shared_ptr<LWZipReadArchive> archive = tree ? tree->zipFile() : nullptr;
        Error unzipError;
        // Without an archive no unpacking is tried, so nothing else would fill in the error.
        if (!archive) {
            unzipError = lwPersistenceErrorWithRecoverySuggestion(
                QStringLiteral("Error decompressing document at URL: %1").arg(url ? url->toLocalFile() : QString()));
        }
        if (!archive || !_unzip(*archive, folderURL, &unzipError)) {
            PMLOG_WARN(QStringLiteral("Error unzipping from our read-only zip: %1").arg(unzipError.toString()));
            setOutError(error, unzipError);
            return failAndRemoveFolder();
        }
        if (!readUnpackedFolder(*persistence, folder, error))
            return failAndRemoveFolder();
        // The encoded cards move over before the reader is released; after the reset there would
        // be nothing to take them from. With the reader gone, the same step after the branches is
        // skipped.
        persistence->takeEncodedCardsFrom(*m_readOnlyPersistence);
        m_readOnlyPersistence.reset();
        if (url)
            PMLOG_INFO(QStringLiteral("Did unzip our read-only version and restored data."));
    }
    // Otherwise a deck never read from an archive: the new object starts without a tree and the
    // next write creates it.
    if (m_readOnlyPersistence)
        persistence->takeEncodedCardsFrom(*m_readOnlyPersistence);
    // Both members are set only once the preparation has succeeded. m_cachedFilePackageURL doubles
    // as the sign that a copy exists, so setting it earlier would make a failed unpack look
    // finished to the next call.
    m_cachedFilePackageURL = folderURL;
    m_packageBackedPersistence = persistence;
    return true;
}

void LWZipBackedBinaryDocumentPersistence::_removeCachedFile()
{
    if (!m_cachedFilePackageURL)
        return;
    // The members stay set here; the callers reset them. A folder that cannot be removed
    // completely is logged and does not stop a re-read or closing.
    const QString path = m_cachedFilePackageURL->toLocalFile();
    if (!QDir(path).removeRecursively())
        PMLOG_WARN(QStringLiteral("Error removing cached document: %1. Error: %2")
                       .arg(path, QStringLiteral("the folder could not be removed completely")));
}

void LWZipBackedBinaryDocumentPersistence::closeAndRemoveCachedFile()
{
    // Taking the save lock waits for a running build, which may still read the folder removed
    // below. A second call finds no URL and removes nothing, so the destructor can follow an
    // explicit close.
    QMutexLocker saveLock(&m_saveMutex);
    QMutexLocker lock(&m_stateMutex);
    m_zipWriter.forgetLastArchive();
    _removeCachedFile();
    m_originalContentsURL.reset();
    m_readOnlyPersistence.reset();
    m_cachedFilePackageURL.reset();
    m_packageBackedPersistence.reset();
}

// --- Writing

bool LWZipBackedBinaryDocumentPersistence::_canSaveByCopyingArchive(std::unique_ptr<LWZipCopySource>& source)
{
    // Once a copy exists it may hold attachment changes that the archive lacks, so copying from
    // the archive is out. The caller holds m_stateMutex.
    if (m_packageBackedPersistence || !m_readOnlyPersistence || !m_originalContentsURL)
        return false;
    const QString path = m_originalContentsURL->toLocalFile();
    // The writer's own last archive then serves as the source, so `source` stays null although the
    // answer is true.
    if (m_zipWriter.lastArchiveIsAt(path))
        return true;
    const auto tree = std::dynamic_pointer_cast<LWZipBackedFileWrapper>(m_readOnlyPersistence->mainFileWrapper());
    const std::shared_ptr<LWZipReadArchive> archive = tree ? tree->zipFile() : nullptr;
    if (!archive)
        return false;
    QString reason;
    // The identity of the archive that was read goes along, so that a different file now at the
    // same path can be told apart.
    source = LWZipCopySource::open(path, archive->fileIdentity(), reason);
    if (!source)
        PMLOG_DEBUG(QStringLiteral("Unpacking %1 to save it: its entries cannot be copied (%2).").arg(path, reason));
    return source != nullptr;
}

bool LWZipBackedBinaryDocumentPersistence::writeDeck(const std::shared_ptr<LWDeck>& deck,
    const LWCUserDocumentSettings* userDocumentSettings, const QUrl& toURL, const QString& ofType,
    const std::optional<QUrl>& originalContentsURL, LWZipBackedBinaryDocumentPersistenceDelegate* delegate,
    Error* error, const std::optional<FileIdentity>& fileToReplace, bool* targetChanged, FileIdentity* written)
{
    Q_UNUSED(ofType);
    QMutexLocker saveLock(&m_saveMutex);
    const QString target = toURL.toLocalFile();
    if (targetChanged)
        *targetChanged = false;
    // Someone else's file at the target: nothing of it is read, nothing is written over it.
    const auto targetIsNotOurs = [&] {
        // Without `fileToReplace` nothing is compared, and the save goes ahead whatever is at the
        // target.
        if (!fileToReplace || FileIdentity::ofPath(target) == *fileToReplace)
            return false;
        PMLOG_WARN(
            QStringLiteral("Not saving over %1: another program changed it since it was read or saved.").arg(target));
        if (targetChanged)
            *targetChanged = true;
        _setOutError(error, QStringLiteral("Error compressing document to URL: %1").arg(target));
        return true;
    };
    // Asked early, before any encoding is done for a save that must fail. The replace check set
    // below asks again right before the rename, for a change made in between.
    if (targetIsNotOurs())
        return false;
    if (fileToReplace) {
        m_zipWriter.setReplaceCheck([expected = *fileToReplace](const QString& path, QString& reason) {
            if (FileIdentity::ofPath(path) == expected)
                return true;
            reason = QStringLiteral("another program changed %1 while it was being saved").arg(path);
            return false;
        });
    } else {
        m_zipWriter.setReplaceCheck({});
    }
    // Runs on every return from here on, still under the save lock because it is declared after
    // it. It passes on the writer's report and takes the check out again, so a later build is not
    // compared with the file this save expected.
    const auto buildEnded = qScopeGuard([&] {
        const LWZipWriter::BuildReport& report = m_zipWriter.lastBuildReport();
        if (targetChanged && report.targetChanged)
            *targetChanged = true;
        if (written)
            *written = report.written;
        m_zipWriter.setReplaceCheck({});
    });
    // Clears the previous build's report. A return before any build, as when the encoding fails,
    // would otherwise hand the old `written` and `targetChanged` to this caller.
    m_zipWriter.resetBuildReport();
    QString cachedFolder;
    QList<LWZipMemoryEntry> inMemory;
    std::unique_ptr<LWZipCopySource> copySource;
    bool copyingArchive = false;
    // Until the delegate is told: the encoding must not race attachment operations.
    QMutexLocker stateLock(&m_stateMutex);
    // Set before the next call, which looks for a copy source at this path. Later attachment
    // changes unpack with the same URL.
    m_originalContentsURL = originalContentsURL;
    copyingArchive = _canSaveByCopyingArchive(copySource);
    if (copyingArchive) {
        // Entries made from the deck go in from memory; what else the document holds comes from
        // the copy source, so nothing is unpacked on this route.
        const auto entries = m_readOnlyPersistence->packageEntriesForDeck(deck, userDocumentSettings, error);
        if (!entries)
            return false;
        // Taken once, so that the entries of one save all carry the same time.
        const QDateTime now = QDateTime::currentDateTime();
        for (const auto& [name, contents] : *entries)
            inMemory.append({ name, contents, now });
    } else {
        // The first save that cannot copy unpacks the archive; later ones find the copy and update
        // it.
        if (!m_packageBackedPersistence
            && !_initializeCachedUnzippedVersionOfDocumentAtURL(m_originalContentsURL, error))
            return false;
        const std::shared_ptr<FileWrapper> tree
            = m_packageBackedPersistence->updateFileWrapperForDeck(deck, userDocumentSettings, error);
        if (!tree)
            return false;
        cachedFolder = m_cachedFilePackageURL->toLocalFile();
        // The cards go into the archive from memory: the copy, a cache that a crash discards, need not
        // hold (and sync) them. Only the entries that changed are written; unchanged images keep their
        // files.
        const std::shared_ptr<FileWrapper> cards
            = tree->fileWrappers().value(LWCBinaryDocumentPersistence::kAllCardsFileName);
        const std::optional<QByteArray> cardsContents
            = cards && cards->isRegularFile() ? cards->regularFileContents() : std::nullopt;
        if (cardsContents) {
            inMemory.append(
                { LWCBinaryDocumentPersistence::kAllCardsFileName, *cardsContents, QDateTime::currentDateTime() });
            // Taken out so that writeToURL does not write the cards, and put back below before the
            // result is looked at. Returning first on a failed write would leave the tree without
            // its cards for the next save.
            tree->removeFileWrapper(cards);
        }
        const bool written = tree->writeToURL(*m_cachedFilePackageURL, error);
        if (cardsContents)
            tree->addFileWrapper(cards);
        if (!written)
            return false;
    }
    // What the archive needs has been gathered, so attachment calls from other threads need not
    // wait for the build. Unlocking comes before the delegate call, since that may let the user go
    // on editing at once.
    stateLock.unlock();
    if (delegate)
        delegate->isReadyToUnblockUserInteractionNow();
    // The save lock keeps a second save, a re-read and closing away until the archive is complete.
    lwzip::removeStaleTemporaryFilesBeside(toURL.toLocalFile());
    if (copyingArchive) {
        // No error is passed, because a failure here may still be made good by building from the
        // unpacked copy. A null copy source stands for the writer's last archive.
        if (m_zipWriter.createZipFileFromArchive(toURL.toLocalFile(), copySource.get(), inMemory))
            return true;
        // A copy source that changed under the save is someone else's doing: a conflict, never a
        // reason to read their file.
        if (m_zipWriter.lastBuildReport().targetChanged || targetIsNotOurs())
            return false;
        // The archive could not be copied after all: unpack what was read and build from the copy,
        // with the entries already made.
        QMutexLocker lock(&m_stateMutex);
        // The state lock was free for a while, so an attachment change may have made the copy
        // already; the call then returns at once and that copy is used.
        if (!_initializeCachedUnzippedVersionOfDocumentAtURL(m_originalContentsURL, error))
            return false;
        cachedFolder = m_cachedFilePackageURL->toLocalFile();
    }
    // The state lock is no longer held; the save lock alone keeps a re-read or closing from
    // removing the folder during the build.
    return m_zipWriter.createZipFileAtPath(toURL.toLocalFile(), cachedFolder, inMemory, error);
}

// --- Attachments

std::shared_ptr<LWCBinaryDocumentPersistence> LWZipBackedBinaryDocumentPersistence::answeringPersistence() const
{
    // The unpacked copy comes first because it holds the attachment changes made since opening.
    // The result is null when there is neither, and the caller must hold m_stateMutex.
    return m_packageBackedPersistence ? m_packageBackedPersistence : m_readOnlyPersistence;
}

bool LWZipBackedBinaryDocumentPersistence::hasCardAttachmentWithName(const std::optional<QString>& fileName) const
{
    QMutexLocker lock(&m_stateMutex);
    const std::shared_ptr<LWCBinaryDocumentPersistence> persistence = answeringPersistence();
    // Before a read and after closing there is nothing to ask, and the answer is false.
    return persistence && persistence->hasCardAttachmentWithName(fileName);
}

std::optional<QByteArray> LWZipBackedBinaryDocumentPersistence::dataForAttachmentWithName(
    const std::optional<QString>& fileName) const
{
    QMutexLocker lock(&m_stateMutex);
    const std::shared_ptr<LWCBinaryDocumentPersistence> persistence = answeringPersistence();
    return persistence ? persistence->dataForAttachmentWithName(fileName) : std::nullopt;
}

void LWZipBackedBinaryDocumentPersistence::addNewAttachmentWithData(
    const std::optional<QByteArray>& data, const std::optional<QString>& fileName)
{
    // A name the archive cannot carry (a backslash) would be read back as an unusable entry, and the
    // check before each save would refuse every archive holding it.
    QString reason;
    // The name is tested as the full entry name in UTF-8, the form isSafeEntryName takes, so
    // "../x.png" is refused as well. A missing name is not tested and goes on to the persistence.
    if (fileName
        && !LWZipArchive::isSafeEntryName(
            (LWCBinaryDocumentPersistence::_cardImagesFolderSubpath() + QLatin1Char('/') + *fileName).toUtf8(),
            reason)) {
        PMLOG_WARN(QStringLiteral("Refusing attachment %1: %2").arg(*fileName, reason));
        return;
    }
    QMutexLocker lock(&m_stateMutex);
    // The result is not looked at: a failed unpack leaves m_packageBackedPersistence null, and the
    // test below then skips the change. Once the copy exists, saves build from it instead of
    // copying the archive.
    _initializeCachedUnzippedVersionOfDocumentAtURL(m_originalContentsURL, nullptr);
    if (m_packageBackedPersistence)
        m_packageBackedPersistence->addNewAttachmentWithData(data, fileName);
}

void LWZipBackedBinaryDocumentPersistence::removeAttachmentWithName(const std::optional<QString>& fileName)
{
    QMutexLocker lock(&m_stateMutex);
    // The archive behind m_readOnlyPersistence is only read, so a removal also works on the
    // unpacked copy, which is made here when there is none.
    _initializeCachedUnzippedVersionOfDocumentAtURL(m_originalContentsURL, nullptr);
    if (m_packageBackedPersistence)
        m_packageBackedPersistence->removeAttachmentWithName(fileName);
}

void LWZipBackedBinaryDocumentPersistence::pruneAttachmentsOnlyKeepingFilesWithNames(
    const std::optional<QStringList>& fileNamesToKeep)
{
    // No list at all means no pruning. An empty list is different and goes on like any other.
    if (!fileNamesToKeep)
        return;
    QMutexLocker lock(&m_stateMutex);
    // With nothing read or written there is nothing to prune, and going on would set up a copy for
    // no use. It also makes sure that m_readOnlyPersistence can be used in the next test.
    if (!m_readOnlyPersistence && !m_packageBackedPersistence)
        return;
    // Only the archive as opened decides whether to unpack; once a copy exists it holds the
    // attachments added since, which the archive cannot know about.
    if (!m_packageBackedPersistence && !m_readOnlyPersistence->hasImagesToPruneBasedOnFileNamesToKeep(*fileNamesToKeep))
        return;
    // Reached only when a copy exists or the archive has images to prune, so pruning that would
    // change nothing does not cost an unpack.
    _initializeCachedUnzippedVersionOfDocumentAtURL(m_originalContentsURL, nullptr);
    if (m_packageBackedPersistence)
        m_packageBackedPersistence->pruneAttachmentsOnlyKeepingFilesWithNames(fileNamesToKeep);
}

std::optional<QUrl> LWZipBackedBinaryDocumentPersistence::fileURLforSharingAttachmentWithFileName(
    const std::optional<QString>& fileName, const QUrl& documentURL)
{
    Q_UNUSED(documentURL);
    QMutexLocker lock(&m_stateMutex);
    // Sharing needs a file on disk, which the archive cannot offer, so the document is unpacked if
    // it has not been yet.
    if (!_initializeCachedUnzippedVersionOfDocumentAtURL(m_originalContentsURL, nullptr))
        return std::nullopt;
    // The URL points into the cache folder, not beside the document, and goes stale when the
    // document is read again or closed.
    return LWCBinaryDocumentPersistence::fileURLforSharingAttachmentWithFileName(fileName, *m_cachedFilePackageURL);
}
