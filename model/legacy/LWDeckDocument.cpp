#include "LWDeckDocument.h"

#include "PMLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
// the file system once before the folder takes the package's place.
bool writeTreeUnsynced(const FileWrapper& tree, const QString& path, QString* reason)
{
    std::vector<std::pair<const FileWrapper*, QString>> stack { { &tree, path } };
    while (!stack.empty()) {
        const auto [node, nodePath] = stack.back();
        stack.pop_back();
        if (node->isDirectory()) {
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
        QFile file(nodePath);
        if (!contents || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(*contents) != contents->size()
            || !file.flush()) {
            *reason = contents ? QStringLiteral("%1: %2").arg(nodePath, file.errorString())
                               : QStringLiteral("%1: the contents cannot be read").arg(nodePath);
            return false;
        }
    }
    return true;
}

// Puts everything written so far in the folder's file system on the disk.
bool syncFileSystemOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool lwReplaceFolderAtomically(const QString& replacement, const QString& target)
{
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return renameWithFlags(replacement, target, kRenameNoReplace) == 0;
    if (renameWithFlags(replacement, target, kRenameExchange) == 0) {
        // `replacement` now holds the old package.
        QDir(replacement).removeRecursively();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // No exchange on this file system: the old package steps aside for a moment.
    const QString aside = QFileInfo(target).path() + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".old-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (renameWithFlags(target, aside, kRenameNoReplace) != 0)
        return false;
    if (renameWithFlags(replacement, target, kRenameNoReplace) != 0) {
        const int saved = errno;
        renameWithFlags(aside, target, kRenameNoReplace);
        errno = saved;
        return false;
    }
    QDir(aside).removeRecursively();
    return true;
}

LWDeckDocument::LWDeckDocument(QUrl fileURL) : m_fileURL(std::move(fileURL)) { }

LWDeckDocument::~LWDeckDocument()
{
    if (m_isOpen)
        PMLOG_ERROR(QStringLiteral("Document was not properly closed!"));
}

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
    if (m_deck)
        m_deck->finishInitialization();
    m_persistence.didModifyEverything();
}

bool LWDeckDocument::synchronousOpenExistingDocument(Error* error)
{
    if (m_isOpen)
        return true;
    m_isNewDocument = false;
    const QString path = m_fileURL.toLocalFile();
    Error readError;
    std::shared_ptr<FileWrapper> tree = FileWrapper::initWithURL(m_fileURL, &readError);
    std::shared_ptr<LWDeck> deck;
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
    m_persistence.addNewAttachmentWithData(data, fileName);
}

bool LWDeckDocument::write(Error* error)
{
    if (!m_deck) {
        if (error)
            *error = saveError(QStringLiteral("no deck"));
        return false;
    }
    Error updateError;
    const std::shared_ptr<FileWrapper> tree = m_persistence.updateFileWrapperForDeck(*m_deck, &updateError);
    if (!tree) {
        if (error)
            *error = updateError;
        return false;
    }
    const QString target = QDir::cleanPath(m_fileURL.toLocalFile());
    const QFileInfo info(target);
    if (!QDir().mkpath(info.path())) {
        if (error)
            *error = saveError(QStringLiteral("cannot create %1").arg(info.path()));
        return false;
    }
    const QString staging = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".saving-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString reason;
    if (!writeTreeUnsynced(*tree, staging, &reason) || !syncFileSystemOf(staging)) {
        QDir(staging).removeRecursively();
        if (error)
            *error = saveError(reason.isEmpty() ? QStringLiteral("%1 cannot be synced").arg(staging) : reason);
        return false;
    }
    if (!lwReplaceFolderAtomically(staging, target)) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        QDir(staging).removeRecursively();
        if (error)
            *error = saveError(reason);
        return false;
    }
    // The tree's files now live under the package's own path: read it again from there.
    Error rereadError;
    if (std::shared_ptr<FileWrapper> written = FileWrapper::initWithURL(QUrl::fromLocalFile(target), &rereadError))
        m_persistence.setMainFileWrapper(std::move(written));
    else
        m_persistence.didModifyEverything();
    m_isNewDocument = false;
    writePreview();
    PMLOG_DEBUG(QStringLiteral("Saved deck to: %1").arg(target));
    m_persistence.didSuccessfullySaveDocument();
    return true;
}

void LWDeckDocument::writePreview()
{
    const QString path = LWCDeckDocumentPersistence::previewFileURLforDeckURL(m_fileURL).toLocalFile();
    const QByteArray data = LWCDeckDocumentPersistence::previewDataForDeck(*m_deck);
    if (data.isEmpty()) {
        PMLOG_WARN(QStringLiteral("No preview JSON data for deck: %1/%2")
                       .arg(m_deck->legacyTitle().value_or(QString()), m_deck->legacyIdentifier().value_or(QString())));
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        PMLOG_WARN(QStringLiteral("Error saving deck preview to: %1 Error: %2").arg(path, file.errorString()));
        return;
    }
    PMLOG_DEBUG(QStringLiteral("Saved deck preview: %1").arg(path));
}

bool LWDeckDocument::saveAndClose(Error* error)
{
    if (!m_isOpen)
        return true;
    Error writeError;
    if ((m_persistence.hasUnsavedChanges() || m_isNewDocument) && !write(&writeError)) {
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
    m_isOpen = false;
}
