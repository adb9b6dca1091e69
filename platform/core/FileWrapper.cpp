/*
 * Reads a folder into a tree of nodes, fetches file bytes from wherever each node keeps them, and
 * writes the tree back so that the target matches it. A node's source decides how its bytes are
 * had: reading a folder creates disk-backed files that hold just a path, and writing turns memory
 * files into disk-backed ones. Saving a folder follows a fixed order: files moved within the
 * target are loaded, folders made, files written, leftovers deleted. Walks over the tree use
 * explicit stacks instead of recursion. Failures reach the caller as an Error built from errno or
 * the file object.
 */
#include "FileWrapper.h"

#include "SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kCocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
constexpr qint64 kFileReadUnknownError = 256;
constexpr qint64 kFileReadNoSuchFileError = 260;
constexpr qint64 kFileReadUnsupportedSchemeError = 262;
constexpr qint64 kFileWriteUnknownError = 512;
constexpr qint64 kFileWriteNoPermissionError = 513;
constexpr qint64 kFileWriteUnsupportedSchemeError = 518;
constexpr qint64 kFileWriteOutOfSpaceError = 640;

// The path goes into the message and also into the user info, so callers can get at it without
// taking the text apart.
Error fileError(qint64 code, const QString& path, const QString& reason)
{
    Error e = Error::make(kCocoaErrorDomain, code, QStringLiteral("%1: %2").arg(path, reason));
    e.setUserInfoValue(Error::kFilePathKey, path);
    return e;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Groups causes that call for the same answer: a read-only file system counts as missing
// permission, and a used-up quota as a full disk. Any other value, 0 included, gives the unknown
// write error.
qint64 writeCodeForErrno(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return kFileWriteNoPermissionError;
    case ENOSPC:
    case EDQUOT:
        return kFileWriteOutOfSpaceError;
    default:
        return kFileWriteUnknownError;
    }
}

// Returns a temporary, so constData() on it is valid only until the end of the full expression.
// Callers therefore use it directly inside the system call.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The item at the path itself, symbolic links not followed; nothing when there is none.
std::optional<struct stat> itemAt(const QString& path)
{
    struct stat st;
    // On failure errno stays as lstat set it; removeItem() relies on that to tell a missing item
    // from one that cannot be looked at.
    if (::lstat(encoded(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

// Removes whatever is at the path (a folder with its contents; a link, never its target).
bool removeItem(const QString& path)
{
    const auto st = itemAt(path);
    // An item that is already gone counts as removed. Any other lstat failure, such as a folder
    // that may not be searched, is reported as false.
    if (!st)
        return errno == ENOENT;
    // The mode comes from lstat, so a link to a folder is not taken for a folder here: it goes to
    // unlink and what it points to stays.
    if (S_ISDIR(st->st_mode))
        return QDir(path).removeRecursively();
    return ::unlink(encoded(path).constData()) == 0;
}

// The names in a folder (without "." and ".."); nothing with errno set when it cannot be listed.
// A name whose bytes do not survive decoding is marked: no path can be built from it. The kind is
// the listing's own (DT_REG, DT_DIR, ...), DT_UNKNOWN where the file system does not say.
struct DiskEntry {
    QString name;
    bool decodes;
    unsigned char kind;
};
// Reads the whole listing before returning, so callers can remove items from the folder while they
// go through the result.
std::optional<std::vector<DiskEntry>> listFolder(const QString& path)
{
    DIR* dir = ::opendir(encoded(path).constData());
    if (!dir)
        return std::nullopt;
    std::vector<DiskEntry> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // has to be 0 before the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        // Encoding the decoded name again must give the same bytes. If it does not, a path built
        // from the name would point to another item or to none.
        names.push_back({ name, QFile::encodeName(name) == raw, entry->d_type });
    }
    // Saved before closedir, which may set errno itself, and put back below for the caller's
    // message.
    const int err = errno;
    ::closedir(dir);
    if (err != 0) {
        errno = err;
        return std::nullopt;
    }
    return names;
}

} // namespace

// Used by the factory functions for memory and disk nodes. For a folder the source has no effect,
// since the code that acts on it deals with regular files only.
FileWrapper::FileWrapper(bool isDirectory, Source source)
    : m_isDirectory(isDirectory)
    , m_source(source)
{
}

FileWrapper::FileWrapper(bool isDirectory, const std::optional<QString>& filename)
    : m_isDirectory(isDirectory)
    , m_source(Source::OnDemand)
    , m_filename(filename)
    , m_preferredFilename(filename)
{
}

FileWrapper::~FileWrapper()
{
    // Children whose only owner is this tree are emptied here, one level at a time, so freeing a
    // deep tree never recurses.
    std::vector<std::shared_ptr<FileWrapper>> pending;
    for (auto& child : m_children)
        pending.push_back(std::move(child));
    m_children.clear();
    while (!pending.empty()) {
        std::shared_ptr<FileWrapper> node = std::move(pending.back());
        pending.pop_back();
        // Someone else still holds this node, so it keeps its children and only this tree's
        // reference to it is dropped.
        if (node.use_count() != 1)
            continue;
        for (auto& child : node->m_children)
            pending.push_back(std::move(child));
        // With its map emptied, the node has nothing left to walk when its own destructor runs at
        // the end of this pass.
        node->m_children.clear();
    }
}

std::shared_ptr<FileWrapper> FileWrapper::initDirectoryWithFileWrappers(const Children& children)
{
    std::shared_ptr<FileWrapper> folder(new FileWrapper(true, Source::Memory));
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        // The map key wins over any name the child had before, but the child's preferred name is
        // left as it was. Null children and unsafe names are skipped without failing the whole
        // folder.
        if (it.value() && folder->insertChild(it.key(), it.value(), true))
            it.value()->m_filename = it.key();
    }
    return folder;
}

std::shared_ptr<FileWrapper> FileWrapper::initRegularFileWithContents(const QByteArray& contents)
{
    std::shared_ptr<FileWrapper> file(new FileWrapper(false, Source::Memory));
    file->m_contents = contents;
    return file;
}

// Only the root is looked at with stat, which follows links, so a link to a folder can be opened.
// Items below it are judged without following links. If any subfolder cannot be listed, the whole
// read fails and no partial tree is returned.
std::shared_ptr<FileWrapper> FileWrapper::initWithURL(const QUrl& url, Error* error)
{
    if (!url.isLocalFile()) {
        setOutError(
            error, fileError(kFileReadUnsupportedSchemeError, url.toString(), QStringLiteral("not a file URL")));
        return nullptr;
    }
    // Cleaning turns "/a/pkg/" into "/a/pkg". writeToURL() cleans its target in the same way, so
    // the plain string comparisons between disk paths and target paths hold.
    const QString rootPath = QDir::cleanPath(url.toLocalFile());
    struct stat st;
    if (::stat(encoded(rootPath).constData(), &st) != 0) {
        const int err = errno;
        // ENOTDIR means that a parent in the path is a file, so nothing can be at the path; it is
        // reported like a missing file.
        const qint64 code = (err == ENOENT || err == ENOTDIR) ? kFileReadNoSuchFileError : kFileReadUnknownError;
        setOutError(error, fileError(code, rootPath, errnoText(err)));
        return nullptr;
    }
    // Files get a path and no bytes, so reading a large package costs only the listings. Folders
    // keep no disk path, as they are always rebuilt from the tree.
    auto makeNode = [](bool isDirectory, const QString& path, const QString& name) {
        std::shared_ptr<FileWrapper> node(new FileWrapper(isDirectory, isDirectory ? Source::Memory : Source::Disk));
        if (!isDirectory)
            node->m_diskPath = path;
        node->m_filename = name;
        node->m_preferredFilename = name;
        return node;
    };
    if (S_ISREG(st.st_mode)) {
        // A file opened through a link of the user's own is read where the link leads (contents are
        // read without following links).
        struct stat own;
        const bool isLink = ::lstat(encoded(rootPath).constData(), &own) == 0 && S_ISLNK(own.st_mode);
        // The canonical path is empty when the target vanished after the stat above; the node then
        // keeps the link's own path. The name shown is the link's name in both cases.
        const QString resolved = isLink ? QFileInfo(rootPath).canonicalFilePath() : rootPath;
        return makeNode(false, resolved.isEmpty() ? rootPath : resolved, QFileInfo(rootPath).fileName());
    }
    if (!S_ISDIR(st.st_mode)) {
        setOutError(error, fileError(kFileReadUnknownError, rootPath, QStringLiteral("not a file or folder")));
        return nullptr;
    }

    std::shared_ptr<FileWrapper> root = makeNode(true, rootPath, QFileInfo(rootPath).fileName());
    // The raw pointers stay valid because each folder is already owned by its parent, and so by
    // the root, before it is pushed.
    std::vector<std::pair<FileWrapper*, QString>> stack { { root.get(), rootPath } };
    while (!stack.empty()) {
        const auto [folder, folderPath] = stack.back();
        stack.pop_back();
        const auto names = listFolder(folderPath);
        if (!names) {
            setOutError(error, fileError(kFileReadUnknownError, folderPath, errnoText(errno)));
            return nullptr;
        }
        for (const DiskEntry& entry : *names) {
            const QString path = folderPath + QLatin1Char('/') + entry.name;
            // The listing names the kind on most file systems; only where it does not is the item
            // looked at (a package holds a file per card, so this saves a call per card).
            mode_t mode = entry.kind == DT_REG ? S_IFREG : entry.kind == DT_DIR ? S_IFDIR : 0;
            if (entry.kind == DT_UNKNOWN) {
                if (const auto item = itemAt(path))
                    mode = item->st_mode;
            }
            // A name that does not decode is left out even for a regular file, since its path
            // could not be opened later.
            if (!entry.decodes || !(S_ISDIR(mode) || S_ISREG(mode))) {
                systemLogLine(QStringLiteral("FileWrapper: leaving out %1: not a regular file or folder").arg(path));
                continue;
            }
            const bool isDirectory = S_ISDIR(mode);
            auto node = makeNode(isDirectory, path, entry.name);
            // The child must be in the tree before its pointer goes on the stack; a refused node
            // is freed at the end of this pass.
            if (!folder->insertChild(entry.name, node, true))
                continue;
            if (isDirectory)
                stack.emplace_back(node.get(), path);
        }
    }
    return root;
}

bool FileWrapper::isSafeFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

// Leaves the child's own file name alone, so callers set it themselves. Null children are refused
// here and in addFileWrapper(), which lets the tree walks use child pointers without checking
// them.
bool FileWrapper::insertChild(const QString& name, const std::shared_ptr<FileWrapper>& child, bool replace)
{
    if (!m_isDirectory || !child)
        return false;
    if (!isSafeFileName(name)) {
        systemLogLine(QStringLiteral("FileWrapper: refusing a child named \"%1\": not a single file name").arg(name));
        return false;
    }
    // Keeping the child that is already there counts as success; false is returned only for a
    // refused request.
    if (!replace && m_children.contains(name))
        return true;
    m_children.insert(name, child);
    return true;
}

QString FileWrapper::uniqueChildName(const QString& name) const
{
    // The number goes before the last extension: "a.tar.gz" becomes "a.tar 2.gz". A dot in first
    // place does not start an extension, so ".notes" becomes ".notes 2".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // At most size() names are taken, so this ends within size() + 1 tries.
    for (qint64 counter = 2;; ++counter) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(counter) + extension;
        if (!m_children.contains(candidate))
            return candidate;
    }
}

std::optional<QString> FileWrapper::addFileWrapper(const std::shared_ptr<FileWrapper>& child)
{
    if (!m_isDirectory || !child) {
        systemLogLine(QStringLiteral("FileWrapper: refusing to add a child: %1")
                          .arg(child ? QStringLiteral("not a folder") : QStringLiteral("no child")));
        return std::nullopt;
    }
    // The preferred name comes first, so a child that was numbered in one folder asks for its
    // original name again in the next.
    const std::optional<QString> wanted = child->m_preferredFilename ? child->m_preferredFilename : child->m_filename;
    if (!wanted || !isSafeFileName(*wanted)) {
        systemLogLine(QStringLiteral("FileWrapper: refusing a child named \"%1\": not a single file name")
                          .arg(wanted.value_or(QString())));
        return std::nullopt;
    }
    QString name = *wanted;
    if (m_children.contains(name)) {
        name = uniqueChildName(name);
        systemLogLine(QStringLiteral("FileWrapper: name \"%1\" is taken; adding as \"%2\"").arg(*wanted, name));
    }
    // Only the file name takes the number; the preferred name keeps what was asked for.
    child->m_filename = name;
    m_children.insert(name, child);
    return name;
}

std::optional<QString> FileWrapper::addRegularFileWithContents(const QByteArray& data, const QString& preferredFilename)
{
    auto file = initRegularFileWithContents(data);
    file->m_preferredFilename = preferredFilename;
    return addFileWrapper(file);
}

// Compares pointers, not names or contents. If the same child sits under several names, only the
// first in name order goes. The node's file name is not cleared.
void FileWrapper::removeFileWrapper(const std::shared_ptr<FileWrapper>& child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it.value() == child) {
            m_children.erase(it);
            return;
        }
    }
}

std::optional<QByteArray> FileWrapper::readContentsOnDemand() const
{
    return std::nullopt;
}

// Reads everything and then cuts, so it saves the caller memory but no reading; a subclass that
// can stop early overrides it. A negative limit counts as 0.
std::optional<QByteArray> FileWrapper::readContentsPrefixOnDemand(qsizetype maxBytes) const
{
    std::optional<QByteArray> contents = readContentsOnDemand();
    if (contents)
        contents->truncate(std::max<qsizetype>(maxBytes, 0));
    return contents;
}

std::optional<QByteArray> FileWrapper::regularFileContentsPrefix(qsizetype maxBytes) const
{
    if (m_isDirectory)
        return std::nullopt;
    maxBytes = std::max<qsizetype>(maxBytes, 0);
    switch (m_source) {
    case Source::Memory:
        return m_contents.left(maxBytes);
    case Source::OnDemand:
        return readContentsPrefixOnDemand(maxBytes);
    case Source::Disk:
        break;
    }
    // As regularFileContents(): a link that took the file's place since the tree was read is not followed.
    QFile file;
    QByteArray bytes;
    const int fd = ::open(encoded(m_diskPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    // Until file.open() succeeds the descriptor belongs to this function, so each failure after
    // open() closes it here. After success the file object closes it.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)))
        ::close(fd);
    if (file.isOpen())
        bytes = file.read(maxBytes);
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        systemLogLine(QStringLiteral("FileWrapper: cannot read %1: %2").arg(m_diskPath, file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

std::optional<quint64> FileWrapper::storedSize() const
{
    if (m_isDirectory)
        return std::nullopt;
    switch (m_source) {
    case Source::Memory:
        return quint64(m_contents.size());
    case Source::OnDemand:
        return std::nullopt;
    case Source::Disk:
        break;
    }
    struct stat st;
    // lstat keeps this in step with the readers: a link or folder that took the file's place has
    // no size here, just as it yields no contents there.
    if (::lstat(encoded(m_diskPath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return quint64(st.st_size);
}

std::optional<QByteArray> FileWrapper::regularFileContents() const
{
    if (m_isDirectory)
        return std::nullopt;
    switch (m_source) {
    case Source::Memory:
        return m_contents;
    case Source::OnDemand:
        return readContentsOnDemand();
    case Source::Disk:
        break;
    }
    // Plain calls: packages hold a file per card, and a file object costs several calls more per
    // file. Only a regular file is read (whatever took its place since the tree was read is not).
    const int fd = ::open(encoded(m_diskPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        systemLogLine(QStringLiteral("FileWrapper: cannot read %1: %2").arg(m_diskPath, errnoText(errno)));
        return std::nullopt;
    }
    struct stat st;
    // Asks the open descriptor rather than the path, so the item checked is the very one that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        systemLogLine(QStringLiteral("FileWrapper: cannot read %1: not a regular file").arg(m_diskPath));
        return std::nullopt;
    }
    // The size is only a hint (the file may change while it is read); reading goes on to the end.
    QByteArray bytes;
    qsizetype size = 0;
    // The extra byte leaves room to see the end without growing: a 100-byte file gets 101 bytes,
    // the first read can fill 100 and the next returns 0. The minimum of 64 serves files that
    // report size 0 but still have contents.
    bytes.resize(std::max<qsizetype>(qsizetype(st.st_size) + 1, 64));
    while (true) {
        // A full buffer must grow before the next read, because a read of 0 bytes returns 0 and
        // would look like the end of the file. A 101-byte buffer becomes 202.
        if (size == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t count = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        // A signal interrupted the call before any bytes came; nothing is lost by asking again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int err = errno;
            ::close(fd);
            systemLogLine(QStringLiteral("FileWrapper: cannot read %1: %2").arg(m_diskPath, errnoText(err)));
            return std::nullopt;
        }
        if (count == 0)
            break;
        size += count;
    }
    ::close(fd);
    // Cuts off the unused tail, so the result holds just the bytes that were read.
    bytes.truncate(size);
    return bytes;
}

bool FileWrapper::writeRegularFile(const QString& path, Error* error)
{
    const auto existing = itemAt(path);
    // The file already is its own stored copy, so it is not touched and keeps its modification
    // time. If it was deleted or replaced by something else, this does not apply and the read
    // below decides.
    if (m_source == Source::Disk && m_diskPath == path && existing && S_ISREG(existing->st_mode))
        return true;
    // Read before anything at the path is removed, so contents that cannot be had leave the target
    // as it was.
    const std::optional<QByteArray> contents = regularFileContents();
    if (!contents) {
        setOutError(error, fileError(kFileReadUnknownError, path, QStringLiteral("the contents could not be read")));
        return false;
    }
    // A folder or link in the way goes first: a file cannot be renamed over a folder, and
    // QSaveFile would write through a link to its target.
    if (existing && !S_ISREG(existing->st_mode) && !removeItem(path)) {
        setOutError(error, fileError(writeCodeForErrno(errno), path, errnoText(errno)));
        return false;
    }
    QSaveFile file(path);
    // The bytes go to a temporary file, and only commit() puts it under the real name. When any
    // step fails, the file object drops the temporary file and an existing file keeps its
    // contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(*contents) != contents->size() || !file.commit()) {
        const qint64 code = file.error() == QFileDevice::PermissionsError ? kFileWriteNoPermissionError
            : file.error() == QFileDevice::ResourceError                  ? kFileWriteOutOfSpaceError
                                                                          : kFileWriteUnknownError;
        setOutError(error, fileError(code, path, file.errorString()));
        return false;
    }
    // From here on the node reads from the file just written, and its bytes are released. A second
    // save to the same path then stops at the first check. On-demand nodes keep their source and
    // are written again at each save.
    if (m_source != Source::OnDemand) {
        m_source = Source::Disk;
        m_diskPath = path;
        m_contents = QByteArray();
    }
    return true;
}

// Returns at the first failure, and steps already done stay done: nodes loaded or written so far
// keep their new source, so a later call continues from that state.
bool FileWrapper::writeToURL(const QUrl& url, Error* error)
{
    if (!url.isLocalFile()) {
        setOutError(
            error, fileError(kFileWriteUnsupportedSchemeError, url.toString(), QStringLiteral("not a file URL")));
        return false;
    }
    const QString root = QDir::cleanPath(url.toLocalFile());
    const QString parent = QFileInfo(root).path();
    if (!QDir().mkpath(parent)) {
        setOutError(error, fileError(kFileWriteUnknownError, parent, QStringLiteral("cannot create the folder")));
        return false;
    }
    // A single file takes the root path itself; there are no folders to make and no leftovers to
    // clear.
    if (!m_isDirectory)
        return writeRegularFile(root, error);

    // Folders in pre-order (parents first) and files, each with the path it goes to.
    std::vector<std::pair<FileWrapper*, QString>> folders;
    std::vector<std::pair<FileWrapper*, QString>> files;
    std::vector<std::pair<FileWrapper*, QString>> stack { { this, root } };
    while (!stack.empty()) {
        auto item = std::move(stack.back());
        stack.pop_back();
        // A folder is recorded before its subfolders are pushed, which gives the parents-first
        // order that the mkdir loop needs.
        folders.push_back(item);
        for (auto it = item.first->m_children.cbegin(); it != item.first->m_children.cend(); ++it) {
            const QString path = item.second + QLatin1Char('/') + it.key();
            (it.value()->m_isDirectory ? stack : files).emplace_back(it.value().get(), path);
        }
    }

    // A file that moved within the target folder is read before anything there is replaced or
    // deleted, since its old place may be overwritten first.
    const QString rootPrefix = root + QLatin1Char('/');
    for (auto& [node, path] : files) {
        // For a target "/p", a file read from "/p/a" and now named "b" goes to "/p/b", so it is
        // loaded. One still named "a" is not, nor is one from another folder, which is read when
        // it is written. A path equal to the root means that the file itself stands where the
        // folder has to go.
        if (node->m_source != Source::Disk || node->m_diskPath == path
            || !(node->m_diskPath == root || node->m_diskPath.startsWith(rootPrefix)))
            continue;
        const std::optional<QByteArray> contents = node->regularFileContents();
        if (!contents) {
            setOutError(error, fileError(kFileReadUnknownError, node->m_diskPath, QStringLiteral("cannot be read")));
            return false;
        }
        // As a memory node it no longer depends on its old path and is certain to be written by
        // the file loop.
        node->m_source = Source::Memory;
        node->m_contents = *contents;
        node->m_diskPath.clear();
    }

    // Runs after the moved files are loaded, because removing an item that stands where a folder
    // belongs may delete their old places.
    for (const auto& [node, path] : folders) {
        const auto existing = itemAt(path);
        if (existing && S_ISDIR(existing->st_mode))
            continue;
        // An existing folder was skipped above, so what gets removed here is a file, a link or a
        // special item. The mode 0777 is narrowed by the process's umask.
        if ((existing && !removeItem(path)) || ::mkdir(encoded(path).constData(), 0777) != 0) {
            setOutError(error, fileError(writeCodeForErrno(errno), path, errnoText(errno)));
            return false;
        }
    }
    // The folders exist by now, so each temporary file can be created next to its target.
    for (const auto& [node, path] : files) {
        if (!node->writeRegularFile(path, error))
            return false;
    }
    // Whatever the tree no longer holds goes, including temporary files an interrupted save left.
    for (const auto& [node, path] : folders) {
        const auto names = listFolder(path);
        if (!names) {
            setOutError(error, fileError(kFileWriteUnknownError, path, errnoText(errno)));
            return false;
        }
        for (const DiskEntry& entry : *names) {
            if (entry.decodes && node->m_children.contains(entry.name))
                continue;
            const QString stale = path + QLatin1Char('/') + entry.name;
            if (!entry.decodes) {
                systemLogLine(QStringLiteral("FileWrapper: leaving %1 alone: its name cannot be decoded").arg(stale));
                continue;
            }
            if (!removeItem(stale)) {
                setOutError(error, fileError(writeCodeForErrno(errno), stale, QStringLiteral("cannot be removed")));
                return false;
            }
        }
    }
    return true;
}
