/*
 * Presents a zip archive as a tree of file wrappers whose contents are read only on request.
 * Opening walks the archive's entry list once, turns path components into nested folder wrappers
 * and gives each file wrapper its entry record, without reading any file data. The root keeps the
 * archive open through a shared pointer, while file wrappers refer to it weakly, so their contents
 * can be read only as long as something still holds the archive. The tree refuses additions and
 * removals through the wrapper interface.
 */
#include "LWZipBackedFileWrapper.h"

#include "LWPersistenceErrors.h"
#include "LWZipArchive.h"
#include "PMLogger.h"

#include <QStringList>
#include <limits>

// An empty entry name, as the root has, reaches the base class as no name at all, while
// m_entryName keeps the empty string.
LWZipBackedFileWrapper::LWZipBackedFileWrapper(bool isDirectory, const QString& entryName, qint64 folderLevel)
    : FileWrapper(isDirectory, entryName.isEmpty() ? std::nullopt : std::optional<QString>(entryName))
    , m_folderLevel(folderLevel)
    , m_entryName(entryName)
{
}

std::shared_ptr<LWZipBackedFileWrapper> LWZipBackedFileWrapper::initWithZipFileURL(const QUrl& url, Error* error)
{
    if (!url.isLocalFile()) {
        setOutError(error,
            Error::make(kLWPersistenceErrorDomain, kLWPersistenceNoSuchFileCode,
                QStringLiteral("Can't open '%1': not a file URL.").arg(url.toString())));
        return nullptr;
    }
    std::shared_ptr<LWZipReadArchive> archive = LWZipReadArchive::open(url.toLocalFile(), error);
    if (!archive)
        return nullptr;
    // Level 0 is the root; folders below it count up from 1, and files get -1.
    std::shared_ptr<LWZipBackedFileWrapper> root(new LWZipBackedFileWrapper(true, QString(), 0));
    root->m_zipFile = archive;

    for (const LWZipEntryInfo& entry : archive->entries()) {
        // A trailing "/" marks a folder entry: its last component is empty.
        // The rule the unpacking of a deck follows too: what is left out here is left out of the copy
        // that the next save writes back.
        const QString unusable = LWZipArchive::unusableEntryReason(entry);
        if (!unusable.isEmpty()) {
            const QString name = LWZipArchive::displayNameOfEntry(entry);
            PMLOG_WARN(QStringLiteral("Ignoring zip entry %1: %2").arg(name, unusable));
            root->m_skippedEntryNames.append(name);
            continue;
        }
        QStringList components = entry.name.split(QLatin1Char('/'));
        // "Data/Files/" splits into "Data", "Files" and "", so the empty last part is dropped and
        // both others are folders. The size check keeps an empty name, which splits into one empty
        // part, from counting as a folder.
        const bool isFolderEntry = components.size() > 1 && components.last().isEmpty();
        if (isFolderEntry)
            components.removeLast();

        LWZipBackedFileWrapper* folder = root.get();
        // For "Data/Files/a.png" this is 2: "Data" gets level 1, "Files" level 2, and the last
        // component becomes the file.
        const qsizetype folderCount = isFolderEntry ? components.size() : components.size() - 1;
        for (qsizetype i = 0; folder && i < folderCount; ++i) {
            // Folders are made on first use, so an archive without folder entries still gives a
            // full tree. The downcast below relies on this function having created every child.
            std::shared_ptr<FileWrapper> existing = folder->fileWrappers().value(components.at(i));
            if (!existing) {
                std::shared_ptr<LWZipBackedFileWrapper> child(
                    new LWZipBackedFileWrapper(true, components.at(i), qint64(i) + 1));
                child->m_topLevelWrapper = root;
                folder->insertChild(components.at(i), child, false);
                existing = child;
            }
            // A file of that name already holds the place: the entries below it are not reachable.
            folder = existing->isDirectory() ? static_cast<LWZipBackedFileWrapper*>(existing.get()) : nullptr;
        }
        if (!folder || isFolderEntry)
            continue;
        std::shared_ptr<LWZipBackedFileWrapper> file(new LWZipBackedFileWrapper(false, components.last(), -1));
        file->m_topLevelWrapper = root;
        file->m_archive = archive;
        file->m_zipInfo = entry;
        folder->insertChild(components.last(), file, true);
    }
    return root;
}

QList<LWZipEntryInfo> LWZipBackedFileWrapper::entries() const
{
    return m_zipFile ? m_zipFile->entries() : QList<LWZipEntryInfo>();
}

std::optional<QString> LWZipBackedFileWrapper::addFileWrapper(const std::shared_ptr<FileWrapper>&)
{
    PMLOG_ERROR(QStringLiteral("LWInternalException: Zip file wrapper is read-only."));
    return std::nullopt;
}

void LWZipBackedFileWrapper::removeFileWrapper(const std::shared_ptr<FileWrapper>&)
{
    PMLOG_ERROR(QStringLiteral("LWInternalException: Zip file wrapper is read-only."));
}

// The compressed size, not the length of the contents; folders have no entry record and give
// nothing.
std::optional<quint64> LWZipBackedFileWrapper::storedSize() const
{
    return m_zipInfo ? std::optional<quint64>(m_zipInfo->compressedSize) : std::nullopt;
}

std::optional<QByteArray> LWZipBackedFileWrapper::readContentsOnDemand() const
{
    return readContentsPrefixOnDemand(std::numeric_limits<qsizetype>::max());
}

std::optional<QByteArray> LWZipBackedFileWrapper::readContentsPrefixOnDemand(qsizetype maxBytes) const
{
    if (!m_zipInfo)
        return std::nullopt;
    // The lock keeps the archive alive until the read returns, even if the root is released
    // meanwhile.
    const std::shared_ptr<LWZipReadArchive> archive = m_archive.lock();
    if (!archive) {
        PMLOG_WARN(
            QStringLiteral("Error reading zip entry: %1. Exception: the archive is closed").arg(m_zipInfo->name));
        return std::nullopt;
    }
    return archive->contentsPrefixOfEntry(*m_zipInfo, maxBytes);
}
