#pragma once
// FileWrapper: an in-memory tree of folders and regular files, the model of a document package.
//
// A node is either a folder, whose children are kept by name (iterated in name order, so walks are
// repeatable), or a regular file. A file's contents come from one of three places:
// - memory (a file made from bytes, or read and changed in memory);
// - a file on disk, read each time they are asked for, while it is a regular file (trees read from
//   a folder);
// - a subclass, through readContentsOnDemand() (for example the entries of a zip archive).
//
// A file node counts as changed unless its contents are those of the disk file it was read from or
// last written to (isChanged()). writeToURL() writes only files that are changed or moved, leaves the
// others untouched (their modification times stay) and deletes what the tree no longer holds, so
// repeated saves of a large package stay cheap.
//
// Child names are single safe file names: not empty, not "." or "..", without "/" or NUL. Any
// other name is refused with a warning on the system log, so no name taken from a document can
// lead a path out of the package folder.
//
// Ownership: nodes are held by std::shared_ptr; a folder owns its children. Freeing a tree does
// not recurse, so deep trees are safe.
// Thread safety: none of its own. Const operations may run on several threads at once as long as no
// thread changes the tree (adding, removing, writing) at the same time.

#include "Error.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class FileWrapper {
public:
    using Children = QMap<QString, std::shared_ptr<FileWrapper>>;

    // A folder holding the given children under the given names (unsafe names are left out).
    static std::shared_ptr<FileWrapper> initDirectoryWithFileWrappers(const Children& children = {});
    // A regular file with the given contents; it counts as changed until it is written.
    static std::shared_ptr<FileWrapper> initRegularFileWithContents(const QByteArray& contents);
    // Reads the structure below a local file URL at once and file contents on demand. Symbolic links
    // and special files are left out (logged). Errors: domain "NSCocoaErrorDomain", 260 when nothing
    // is at the path, 256 otherwise.
    static std::shared_ptr<FileWrapper> initWithURL(const QUrl& url, Error* error = nullptr);

    virtual ~FileWrapper();
    FileWrapper(const FileWrapper&) = delete;
    FileWrapper& operator=(const FileWrapper&) = delete;

    bool isDirectory() const { return m_isDirectory; }
    bool isRegularFile() const { return !m_isDirectory; }

    // The name under which the node sits in its folder (or was read from disk).
    const std::optional<QString>& filename() const { return m_filename; }
    // The name the node asks for when it is added to a folder.
    const std::optional<QString>& preferredFilename() const { return m_preferredFilename; }
    void setPreferredFilename(const std::optional<QString>& name) { m_preferredFilename = name; }

    // The children of a folder; empty for a regular file.
    const Children& fileWrappers() const { return m_children; }

    // Adds a child under its preferred file name (its file name when it has none). When that name is
    // taken, the child gets the first free name "base 2.ext", "base 3.ext", ... (logged). Returns the
    // name used, or nothing when refused: not a folder, no child, no name, or an unsafe name.
    virtual std::optional<QString> addFileWrapper(const std::shared_ptr<FileWrapper>& child);
    // Creates a regular file with the contents and adds it as addFileWrapper() does.
    std::optional<QString> addRegularFileWithContents(const QByteArray& data, const QString& preferredFilename);
    // Removes this very child (by identity); nothing when it is not a child.
    virtual void removeFileWrapper(const std::shared_ptr<FileWrapper>& child);

    // True for a file whose contents are held in memory or come from a subclass, false for one backed
    // by a disk file; always false for a folder.
    bool isChanged() const { return !m_isDirectory && m_source != Source::Disk; }

    // A regular file's bytes, read from where they live; nothing for a folder or when they cannot be
    // read (logged). Disk and on-demand contents are not cached.
    std::optional<QByteArray> regularFileContents() const;
    // The head of a regular file: its first `maxBytes` bytes (all of them when it is shorter), for
    // readers that need only the beginning of a large file; nothing as regularFileContents() gives
    // nothing. A source that checks its bytes (a zip entry's CRC) still checks the whole file.
    std::optional<QByteArray> regularFileContentsPrefix(qsizetype maxBytes) const;
    // The bytes a regular file takes where it is kept: its size in memory or on disk, or what a
    // subclass says (a zip entry's compressed size); nothing for a folder or when unknown. Readers
    // bound what they make of a file by it, so a small file cannot expand without limit.
    virtual std::optional<quint64> storedSize() const;

    // Makes the folder (or file) at the local file URL equal to this tree: writes changed files (each
    // through a temporary file renamed into place), creates missing folders (the target's parents
    // too), deletes items that the tree does not hold, and keeps unchanged files as they are.
    // Afterwards written files count as unchanged and their in-memory bytes are released (they are
    // read from the new file on demand).
    // Errors: domain "NSCocoaErrorDomain", 513 no permission, 640 no space, 512 otherwise, or the read
    // error of a file whose contents could not be had.
    bool writeToURL(const QUrl& url, Error* error = nullptr);

    // Whether the name is a single safe file name (see the class comment).
    static bool isSafeFileName(const QString& name);

protected:
    enum class Source { Memory, Disk, OnDemand };

    // For subclasses: a folder (isDirectory) or a regular file whose contents come from
    // readContentsOnDemand(); unchanged, since they stand for stored contents.
    FileWrapper(bool isDirectory, const std::optional<QString>& filename);

    // The contents of an on-demand file; the default has none.
    virtual std::optional<QByteArray> readContentsOnDemand() const;
    // The head of an on-demand file (see regularFileContentsPrefix); the default keeps the head of
    // readContentsOnDemand().
    virtual std::optional<QByteArray> readContentsPrefixOnDemand(qsizetype maxBytes) const;

    // Puts a child under `name`, bypassing addFileWrapper() (which read-only subclasses refuse).
    // Replaces a child of that name when `replace` is set, else keeps it. False for an unsafe name.
    bool insertChild(const QString& name, const std::shared_ptr<FileWrapper>& child, bool replace);

private:
    FileWrapper(bool isDirectory, Source source);

    bool writeRegularFile(const QString& path, Error* error);
    QString uniqueChildName(const QString& name) const;

    bool m_isDirectory;
    Source m_source;
    std::optional<QString> m_filename;
    std::optional<QString> m_preferredFilename;
    QByteArray m_contents; // Source::Memory
    QString m_diskPath; // Source::Disk
    Children m_children;
};
