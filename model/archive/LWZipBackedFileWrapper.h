#pragma once
// LWZipBackedFileWrapper: a read-only FileWrapper tree over a zip archive, so that a deck document
// can be opened without unpacking it. One node per folder and per file of the archive.
//
// Opening lists the archive's entries once and builds the whole folder structure from the entry
// paths ("/" between components); no contents are read. A file's bytes are read from the archive
// each time they are asked for (not cached), bounded and checked as LWZipReadArchive reads them; an
// entry that cannot be read gives no contents and a logged warning.
//
// Building the tree: an entry "a/b/c" makes the folders "a" and "a/b" (each once, and only while no
// child of that name exists) and the file "c", which replaces an earlier child of the same name.
// Folder entries ("a/") only make their folders. Unusable entries (LWZipArchive::unusableEntryReason:
// unsafe names such as "../x" or "/etc/x", links, special files, encryption, compression methods
// other than stored and deflate) are left out with a warning and listed (skippedEntryNames), by
// the same rule that the unpacking of a deck follows.
//
// The tree never changes: addFileWrapper() and removeFileWrapper() log "LWInternalException: Zip
// file wrapper is read-only." and do nothing.
//
// Ownership: the root holds the open archive, which is closed when the root goes; a file node that
// outlives its root has no contents any more. Children refer to the root weakly.
// Thread safety: the structure is fixed after opening; contents may be read from any thread (the
// archive serialises its reads).

#include "FileWrapper.h"
#include "LWZipReadArchive.h"

#include <QStringList>
#include <QUrl>
#include <memory>

class LWZipBackedFileWrapper : public FileWrapper {
public:
    // The root of the tree of the archive at the local file URL, or null with an error (domain
    // "LWPersistenceErrorDomain": 260 when there is no file at the path, -1 when there is one that
    // cannot be opened or listed, with minizip's reason as description).
    static std::shared_ptr<LWZipBackedFileWrapper> initWithZipFileURL(const QUrl& url, Error* error = nullptr);

    std::optional<QString> addFileWrapper(const std::shared_ptr<FileWrapper>& child) override;
    void removeFileWrapper(const std::shared_ptr<FileWrapper>& child) override;

    // The open archive; only the root holds it (null elsewhere).
    const std::shared_ptr<LWZipReadArchive>& zipFile() const { return m_zipFile; }
    // The archive's entries as it lists them; only on the root (empty elsewhere).
    QList<LWZipEntryInfo> entries() const;
    // The display names of the entries left out when the tree was built, in archive order; only on
    // the root (empty elsewhere).
    const QStringList& skippedEntryNames() const { return m_skippedEntryNames; }
    // The root; null on the root itself and once the root is gone.
    std::shared_ptr<LWZipBackedFileWrapper> topLevelWrapper() const { return m_topLevelWrapper.lock(); }
    // 0 for the root, L for a folder L levels below it, -1 for a file.
    qint64 folderLevel() const { return m_folderLevel; }
    // The name within the parent folder; "" for the root.
    const QString& entryName() const { return m_entryName; }
    // A file's entry of the archive; nothing for folders.
    const std::optional<LWZipEntryInfo>& zipInfo() const { return m_zipInfo; }

protected:
    std::optional<QByteArray> readContentsOnDemand() const override;
    // The entry's compressed size.
    std::optional<quint64> storedSize() const override;
    std::optional<QByteArray> readContentsPrefixOnDemand(qsizetype maxBytes) const override;

private:
    LWZipBackedFileWrapper(bool isDirectory, const QString& entryName, qint64 folderLevel);

    std::shared_ptr<LWZipReadArchive> m_zipFile;
    std::weak_ptr<LWZipReadArchive> m_archive; // the root's, for reading file contents
    std::weak_ptr<LWZipBackedFileWrapper> m_topLevelWrapper;
    qint64 m_folderLevel;
    QString m_entryName;
    std::optional<LWZipEntryInfo> m_zipInfo;
    QStringList m_skippedEntryNames;
};
