/*
 * Holds one deck and saves it as a folder that takes the old package's place. A save builds the
 * file tree, writes it to a hidden staging folder beside the target, syncs it unless the owner
 * does that later, renames it into place and writes the preview. stageSave() does the slow first
 * half early, and m_stagingPath carries the finished folder to write(). After a save the tree is
 * read again on demand by persistence(). A document must be opened before it is staged or saved,
 * and closed or discarded before it is destroyed.
 */
#include "LWDeckDocument.h"

#include "PMLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns 0, or -1 with the reason in errno. The callers depend on errno, so nothing that may
// change it should run after the system call.
int renameWithFlags(const QString& from, const QString& to, unsigned flags)
{
    return int(::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
        QFile::encodeName(to).constData(), flags));
}

constexpr unsigned kRenameNoReplace = 1; // RENAME_NOREPLACE
constexpr unsigned kRenameExchange = 2; // RENAME_EXCHANGE

Error saveError(const QString& reason)
{
    Error error = Error::make(QStringLiteral("LWPersistence"), -1, QStringLiteral("An error occurred while saving the deck."));
    error.setUserInfoValue(QStringLiteral("NSDebugDescription"), reason);
    return error;
}

// Writes the tree into a new folder at `path`. Files are not synced one by one (a package holds a
// file per card, and a sync per file makes a save of a large deck take minutes); the caller syncs
// the file system once before the folder takes the package's place. With `startWriteBack` each
// file's write-back to the device begins at once (without waiting for it), so that a sync that comes
// later, after many packages, finds little left to write.
bool writeTreeUnsynced(const FileWrapper& tree, const QString& path, bool startWriteBack, QString* reason)
{
    // An explicit stack replaces recursion. Children are pushed only after their folder has been
    // made, so a parent is on disk before anything inside it.
    std::vector<std::pair<const FileWrapper*, QString>> stack { { &tree, path } };
    while (!stack.empty()) {
        // Copied, not referenced, because the pop destroys the stack's own entry.
        const auto [node, nodePath] = stack.back();
        stack.pop_back();
        if (node->isDirectory()) {
            // An existing folder is an error here, so the tree never mixes with files left from
            // something else.
            if (::mkdir(QFile::encodeName(nodePath).constData(), 0777) != 0) {
                *reason = QStringLiteral("%1: %2").arg(nodePath, QString::fromLocal8Bit(strerror(errno)));
                return false;
            }
            const FileWrapper::Children& children = node->fileWrappers();
            for (auto it = children.cbegin(); it != children.cend(); ++it)
                stack.emplace_back(it.value().get(), nodePath + QLatin1Char('/') + it.key());
            continue;
        }
        const std::optional<QByteArray> contents = node->regularFileContents();
        if (!contents) {
            *reason = QStringLiteral("%1: the contents cannot be read").arg(nodePath);
            return false;
        }
        // Plain calls: a package holds a file per card, and Qt's file object costs several more
        // system calls per file.
        const int fd = ::open(QFile::encodeName(nodePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        qsizetype written = 0;
        // A write may take only part of the data: if 4 of 10 bytes go out, the next call starts at
        // offset 4 with 6 left. An interrupted call is repeated, and a count of zero ends the loop
        // instead of spinning. An empty file skips the loop and still counts as complete.
        while (fd >= 0 && written < contents->size()) {
            const ssize_t count = ::write(fd, contents->constData() + written, size_t(contents->size() - written));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            written += count;
        }
        // Kept because the write-back call below may change errno. That call's own result is
        // ignored: it only speeds things up, and durability comes from the later sync.
        const int savedErrno = errno;
        if (startWriteBack && fd >= 0 && written > 0)
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        if (fd < 0 || written != contents->size() || ::close(fd) != 0) {
            *reason = QStringLiteral("%1: %2").arg(nodePath, QString::fromLocal8Bit(strerror(fd < 0 ? savedErrno : errno)));
            return false;
        }
    }
    return true;
}

} // namespace

// Flushes the whole file system that holds the folder, so one call covers any number of packages
// on it. The path must be a directory; a plain file gives false.
bool lwSyncFileSystemOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

// Both paths must lie on one file system, as a rename cannot cross to another. On false the
// replacement is left for the caller to remove, and errno holds the reason.
bool lwReplaceFolderAtomically(const QString& replacement, const QString& target)
{
    // A dangling link does not count as existing but still occupies the name, so it is tested
    // separately. If something appears at the target after this test, the no-replace flag makes
    // the rename fail instead of overwriting it.
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return renameWithFlags(replacement, target, kRenameNoReplace) == 0;
    if (renameWithFlags(replacement, target, kRenameExchange) == 0) {
        // `replacement` now holds the old package.
        QDir(replacement).removeRecursively();
        return true;
    }
    // errno still belongs to the failed exchange. Any error other than these two is final and goes
    // back to the caller unchanged.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // No exchange on this file system: the old package steps aside for a moment.
    const QString aside = QFileInfo(target).path() + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".old-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (renameWithFlags(target, aside, kRenameNoReplace) != 0)
        return false;
    if (renameWithFlags(replacement, target, kRenameNoReplace) != 0) {
        // Putting the old package back may overwrite errno, and the caller needs the reason for
        // the first failure.
        const int saved = errno;
        renameWithFlags(aside, target, kRenameNoReplace);
        errno = saved;
        return false;
    }
    QDir(aside).removeRecursively();
    return true;
}

LWDeckDocument::LWDeckDocument(QUrl fileURL, LWDeckDocumentDelegate* delegate)
    : m_fileURL(std::move(fileURL)), m_delegate(delegate)
{
    // With a single thread, jobs on this queue run one after another and cannot overlap on the
    // deck's files.
    m_fileAccessQueue.setMaxThreadCount(1);
    m_fileAccessQueue.setObjectName(QStringLiteral("com.lernwick.deckdocument.fileaccessqueue"));
}

LWDeckDocument::~LWDeckDocument()
{
    // Queued work has to end first, or it could still be using the staging folder that is removed
    // next.
    m_fileAccessQueue.waitForDone();
    if (!m_stagingPath.isEmpty())
        QDir(m_stagingPath).removeRecursively();
    if (m_isOpen)
        PMLOG_ERROR(QStringLiteral("Document was not properly closed!"));
}

// The identifier goes into the name unchecked, so a caller has to make sure it is a usable file
// name, as the upgrade does with isSafeFileName().
QString LWDeckDocument::fileNameForDeckIdentifier(const QString& identifier)
{
    return identifier + QLatin1Char('.') + deckDocumentPathExtension();
}

void LWDeckDocument::openNewDocumentWithDeck(std::shared_ptr<LWDeck> deck)
{
    if (m_isOpen) {
        PMLOG_ERROR(QStringLiteral("Ignoring attempt to open an already open document: %1").arg(m_fileURL.toLocalFile()));
        return;
    }
    m_isNewDocument = true;
    m_isOpen = true;
    m_deck = std::move(deck);
    // A null deck is accepted here and only fails when staged, with the reason "no deck".
    if (m_deck)
        m_deck->finishInitialization();
    m_treeNeedsReading = false;
    m_persistence.didModifyEverything();
}

bool LWDeckDocument::synchronousOpenExistingDocumentOnQueue(Error* error)
{
    if (m_isOpen)
        return true;
    m_isNewDocument = false;
    const QString path = m_fileURL.toLocalFile();
    Error readError;
    std::shared_ptr<FileWrapper> tree = FileWrapper::initWithURL(m_fileURL, &readError);
    std::shared_ptr<LWDeck> deck;
    m_treeNeedsReading = false;
    // Only the last suffix is dropped, which undoes fileNameForDeckIdentifier() even for an
    // identifier with dots: "a.b" plus the extension gives back "a.b".
    if (tree)
        deck = m_persistence.readFromFileWrapper(tree, QFileInfo(path).completeBaseName(), &readError);
    if (!deck) {
        m_readError = readError;
        if (error)
            *error = readError;
        return false;
    }
    m_deck = std::move(deck);
    m_readError.reset();
    m_isOpen = true;
    return true;
}

void LWDeckDocument::addNewAttachmentWithData(const QByteArray& data, const QString& fileName)
{
    performSynchronousFileAccess([&] { persistence().addNewAttachmentWithData(data, fileName); });
}

LWCDeckDocumentPersistence& LWDeckDocument::persistence()
{
    // The flag is cleared before the read, so a failure is not retried at each call; it leads to a
    // full rewrite instead.
    if (m_treeNeedsReading) {
        m_treeNeedsReading = false;
        Error error;
        if (std::shared_ptr<FileWrapper> written = FileWrapper::initWithURL(m_fileURL, &error)) {
            // Remembered so that the reread does not change the state: a document with nothing to
            // save is marked saved again, and one with pending changes keeps them.
            const bool unsaved = m_persistence.hasUnsavedChanges();
            m_persistence.setMainFileWrapper(std::move(written));
            if (!unsaved)
                m_persistence.didSuccessfullySaveDocument();
        } else {
            // Without the tree the next save writes the whole package again.
            m_persistence.didModifyEverything();
        }
    }
    return m_persistence;
}

bool LWDeckDocument::writeStaging(Error* error)
{
    if (!m_deck) {
        if (error)
            *error = saveError(QStringLiteral("no deck"));
        return false;
    }
    Error updateError;
    const std::shared_ptr<FileWrapper> tree = persistence().updateFileWrapperForDeck(*m_deck, &updateError);
    if (!tree) {
        if (error)
            *error = updateError;
        return false;
    }
    // Cleaning drops a trailing slash, which would otherwise leave the file name empty and put the
    // staging folder inside the package.
    const QFileInfo info(QDir::cleanPath(m_fileURL.toLocalFile()));
    if (!QDir().mkpath(info.path())) {
        if (error)
            *error = saveError(QStringLiteral("cannot create %1").arg(info.path()));
        return false;
    }
    // For "/decks/A.ext" this gives "/decks/.A.ext.saving-" plus a fresh id. Sharing the parent
    // folder is what lets the later rename work.
    const QString staging = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".saving-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString reason;
    if (!writeTreeUnsynced(*tree, staging, !m_syncsFileSystem, &reason)) {
        QDir(staging).removeRecursively();
        if (error)
            *error = saveError(reason);
        return false;
    }
    // Set only after the whole tree is written, so a path that is not empty means a complete
    // folder.
    m_stagingPath = staging;
    return true;
}

bool LWDeckDocument::stageSave(Error* error)
{
    bool staged = true;
    performSynchronousFileAccess([&] {
        // A second call keeps the folder already staged, and having nothing to save counts as
        // success.
        if (m_isOpen && m_stagingPath.isEmpty() && (persistence().hasUnsavedChanges() || m_isNewDocument))
            staged = writeStaging(error);
    });
    return staged;
}

bool LWDeckDocument::write(Error* error)
{
    if (m_stagingPath.isEmpty() && !writeStaging(error))
        return false;
    // The path is cleared at once because from here on this method removes the folder itself on
    // failure. A retry then stages afresh.
    const QString staging = std::exchange(m_stagingPath, QString());
    const QString target = QDir::cleanPath(m_fileURL.toLocalFile());
    // The sync comes before the rename, so that after a crash the package's name does not point at
    // files that never reached the disk.
    if (m_syncsFileSystem && !lwSyncFileSystemOf(staging)) {
        QDir(staging).removeRecursively();
        if (error)
            *error = saveError(QStringLiteral("%1 cannot be synced").arg(staging));
        return false;
    }
    if (!lwReplaceFolderAtomically(staging, target)) {
        // Read before the removal below, which may change errno.
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        QDir(staging).removeRecursively();
        if (error)
            *error = saveError(reason);
        return false;
    }
    // The tree's files now live under the package's own path: it is read again from there when next
    // needed (a document closed right after its save never needs it).
    m_treeNeedsReading = true;
    m_isNewDocument = false;
    // A preview that cannot be written is only logged; the package is in place and the save still
    // succeeds.
    writePreview();
    PMLOG_DEBUG(QStringLiteral("Saved deck to: %1").arg(target));
    // Uses the member directly, since persistence() would see the flag set above and read the
    // whole tree again at once.
    m_persistence.didSuccessfullySaveDocument();
    return true;
}

void LWDeckDocument::writePreview()
{
    const QString path = LWCDeckDocumentPersistence::previewFileURLforDeckURL(m_fileURL).toLocalFile();
    const QByteArray data = LWCDeckDocumentPersistence::previewDataForDeck(*m_deck);
    // Without data an earlier preview file is left as it is.
    if (data.isEmpty()) {
        PMLOG_WARN(QStringLiteral("No preview JSON data for deck: %1/%2")
                       .arg(m_deck->legacyTitle().value_or(QString()), m_deck->legacyIdentifier().value_or(QString())));
        return;
    }
    if (m_syncsFileSystem) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            PMLOG_WARN(QStringLiteral("Error saving deck preview to: %1 Error: %2").arg(path, file.errorString()));
            return;
        }
    } else {
        // Synced later with the package (see setSyncsFileSystem); replaced in one step all the same.
        const QString temporary = path + QStringLiteral(".saving-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QFile file(temporary);
        // The flush has to come before the rename: the file is still open, and buffered bytes
        // would be missing from the preview under its final name.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size() || !file.flush()
            || ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
            PMLOG_WARN(QStringLiteral("Error saving deck preview to: %1 Error: %2").arg(path, file.errorString()));
            QFile::remove(temporary);
            return;
        }
    }
    PMLOG_DEBUG(QStringLiteral("Saved deck preview: %1").arg(path));
}

bool LWDeckDocument::saveAndCloseOnQueue(Error* error)
{
    if (!m_isOpen)
        return true;
    Error writeError;
    // A new document is written even without recorded changes, since it has no package yet. On
    // failure it stays open, so the caller can try again or discard it.
    if ((persistence().hasUnsavedChanges() || m_isNewDocument) && !write(&writeError)) {
        PMLOG_WARN(QStringLiteral("Error closing document: %1 Error: %2").arg(m_fileURL.toLocalFile(), writeError.toString()));
        if (error)
            *error = writeError;
        return false;
    }
    PMLOG_DEBUG(QStringLiteral("Closed document: %1").arg(m_fileURL.toLocalFile()));
    m_isOpen = false;
    return true;
}

void LWDeckDocument::discardChangesAndClose()
{
    // Only the staging folder is removed; a package already at the target is not touched. Calling
    // this again, or on a closed document, does no harm.
    if (!m_stagingPath.isEmpty())
        QDir(std::exchange(m_stagingPath, QString())).removeRecursively();
    m_isOpen = false;
}
