/*
 * Answers file-system questions with Qt's path classes, and with POSIX calls where the link itself
 * or the exact errno matters. Many operations begin at itemIsPresent, whose errno posixError wraps
 * for the caller. The trash and desktop tests bring both sides into comparable form through
 * locatedPath and canonicalOrClean before asking isStrictlyInside. Bookmarks make a round trip: a
 * path becomes a small JSON blob, and resolving the blob gives a file URL. Nothing is kept between
 * calls, so an answer describes the disk only at the moment of asking.
 */
#include "PMFileSystem.h"

#include "PMLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kPOSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");
// Written into bookmark blobs and looked up again when they are resolved, so changing it makes
// blobs already stored fail with EINVAL.
const QString kBookmarkPathKey = QStringLiteral("path");
constexpr int kLastNameCounter = 10000;
// Bookmark blobs are tiny; anything larger is not one of ours.
constexpr qsizetype kMaximumBookmarkSize = 64 * 1024;

Error posixError(int code, const QString& path)
{
    Error error = Error::make(kPOSIXErrorDomain, code, QString::fromLocal8Bit(std::strerror(code)));
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}

// lstat: the item itself, a symbolic link included; errno is kept for the caller on failure.
bool itemIsPresent(const QString& path, struct stat* info = nullptr)
{
    // No system call runs for an empty path, so errno is set by hand; callers read it right after
    // a false result.
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    struct stat local;
    return ::lstat(QFile::encodeName(path).constData(), info ? info : &local) == 0;
}

// The absolute, cleaned path with the parent's symbolic links resolved, the item's own name kept,
// so that containment questions are not fooled by "..", doubled slashes or a linked parent.
QString locatedPath(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    // A missing parent folder, or a path without a name of its own such as "/", leaves just the
    // absolute path. Otherwise, with /home/a/link pointing to /data, "/home/a/link/x" becomes
    // "/data/x", and x stays unresolved even when it is a link.
    if (parent.isEmpty() || info.fileName().isEmpty())
        return info.absoluteFilePath();
    return QDir(parent).filePath(info.fileName());
}

// canonicalFilePath gives an empty string for a folder that does not exist; the cleaned path then
// stands in, so callers still have something to compare with.
QString canonicalOrClean(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

// Strictly inside: a folder does not enclose itself.
bool isStrictlyInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The closing slash makes the match end at a folder boundary: "/home/a/Desktop2/x" does not
    // count as inside "/home/a/Desktop". The root already ends in a slash and must not get a
    // second one.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

std::optional<QString> firstStandardLocation(QStandardPaths::StandardLocation type)
{
    const QStringList locations = QStandardPaths::standardLocations(type);
    if (locations.isEmpty() || locations.first().isEmpty())
        return std::nullopt;
    return PMFileSystem::absolutePath(locations.first());
}

bool isSingleSafeFileName(const QString& name)
{
    // The name has to stay one path component. A slash or ".." would lead to another folder, and a
    // NUL would cut the name short once it is passed to a C call.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

// Splits "Deck.flashcards" into "Deck" and "flashcards". A leading dot (".hidden") or a trailing
// one ("Deck.") does not start an extension.
std::pair<QString, QString> splitExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Zero is a leading dot and -1 means no dot. Only the last dot counts, so "Deck.tar.gz" splits
    // into "Deck.tar" and "gz".
    if (dot <= 0 || dot == name.size() - 1)
        return { name, QString() };
    return { name.left(dot), name.mid(dot + 1) };
}

bool isApplicationDesktopEntry(const QString& path, Error* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setOutError(error, posixError(EACCES, path));
        return false;
    }
    bool inMainGroup = false;
    // Desktop entries are small; a bounded read keeps a huge file from being loaded.
    for (int lines = 0; lines < 1000 && !file.atEnd(); ++lines) {
        // A line over the limit arrives in pieces that each count towards the 1000, which bounds
        // the read at about 4 MB. Within the main group the first Type entry decides; "Type =
        // Application" matches, while "TypeX=" does not, because "=" must follow the key.
        const QByteArray line = file.readLine(4096).trimmed();
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.startsWith("Type") && line.mid(4).trimmed().startsWith('='))
            return line.mid(line.indexOf('=') + 1).trimmed() == "Application";
    }
    return false;
}

} // namespace

bool PMFileSystem::isDirectoryAtPath(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool PMFileSystem::isFileAtPath(const QString& path)
{
    const QFileInfo info(path);
    // Whatever exists and is not a directory counts, devices and sockets included. A dangling link
    // does not, since exists() follows it.
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool PMFileSystem::isEmptyDirectoryAtPath(const QString& path)
{
    if (!isDirectoryAtPath(path))
        return false;
    // opendir reports a listing failure, which QDir would show as an empty folder.
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    bool empty = true;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it must
    // be zero before the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    // Taken before closedir, which may change errno.
    const bool failed = empty && errno != 0;
    ::closedir(dir);
    return empty && !failed;
}

bool PMFileSystem::isHiddenItemAtPath(const QString& path)
{
    if (path.isEmpty())
        return true;
    if (!itemIsPresent(path))
        return false;
    // Cleaning drops a trailing slash; without that, "/a/.b/" would have an empty file name and
    // look visible.
    return QFileInfo(QDir::cleanPath(path)).fileName().startsWith(QLatin1Char('.'));
}

bool PMFileSystem::isVolume(const QString& path)
{
    const std::optional<QString> volume = volumeForItemAtPath(path);
    // The canonical form lets a trailing slash or a link to the mount point match too. A dangling
    // link has an empty canonical path, which cannot match because volumeForItemAtPath does not
    // return an empty root.
    return volume && *volume == QFileInfo(path).canonicalFilePath();
}

bool PMFileSystem::isAliasAtPath(const QString& path)
{
    struct stat info;
    return itemIsPresent(path, &info) && S_ISLNK(info.st_mode);
}

bool PMFileSystem::isItemAtPath(const QString& path, const QString& onSameVolumeAsItemAtPath)
{
    const std::optional<QString> first = volumeForItemAtPath(path);
    const std::optional<QString> second = volumeForItemAtPath(onSameVolumeAsItemAtPath);
    // Both must be present before comparing, as two empty optionals would compare equal and put
    // two missing items on one volume.
    return first && second && *first == *second;
}

bool PMFileSystem::isTrashedFileAtPath(const QString& path)
{
    if (!itemIsPresent(path))
        return false;
    const QString item = locatedPath(path);

    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME is ignored in favour of the default folder.
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QStringList trashFolders { dataHome + QStringLiteral("/Trash/files") };

    const QStorageInfo volume(item);
    if (volume.isValid()) {
        // The root volume becomes an empty prefix so that the joined path starts with one slash.
        // For user 1000 and a volume at /media/usb the candidates are /media/usb/.Trash/1000/files
        // and /media/usb/.Trash-1000/files.
        const QString top = volume.rootPath() == QLatin1String("/") ? QString() : volume.rootPath();
        const QString uid = QString::number(::getuid());
        trashFolders << top + QStringLiteral("/.Trash/") + uid + QStringLiteral("/files")
                     << top + QStringLiteral("/.Trash-") + uid + QStringLiteral("/files");
    }
    for (const QString& folder : std::as_const(trashFolders)) {
        if (isStrictlyInside(item, canonicalOrClean(folder)))
            return true;
    }
    return false;
}

bool PMFileSystem::isItemOnDesktopWithPath(const QString& path)
{
    const std::optional<QString> desktop = desktopPath();
    if (!desktop || path.isEmpty())
        return false;
    const QString folder = canonicalOrClean(*desktop);
    const QString item = locatedPath(path);
    // The second test limits the depth to one level: for Desktop/x the parent is the desktop
    // itself, which is not strictly inside; for Desktop/sub/x the parent is inside, so the answer
    // is false.
    return isStrictlyInside(item, folder) && !isStrictlyInside(QFileInfo(item).path(), folder);
}

bool PMFileSystem::isApplicationAtPath(const QString& path, Error* error)
{
    setOutError(error, Error());
    struct stat info;
    if (!itemIsPresent(path, &info)) {
        setOutError(error, posixError(errno, path));
        return false;
    }
    // From here on false with a cleared error means "not an application", unlike the failure
    // above, where the type could not be determined.
    if (S_ISLNK(info.st_mode) || !S_ISREG(info.st_mode))
        return false;
    // The suffix is tested before the execute permission, so an executable desktop entry of
    // another type is not taken for an application.
    if (path.endsWith(QLatin1String(".desktop")))
        return isApplicationDesktopEntry(path, error);
    return ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// Uses the lstat test, so a name held by a dangling link counts as taken.
std::optional<QString> PMFileSystem::nextAvailableFileNameIn(const QUrl& folder, const QString& startName)
{
    return nextAvailableFileNameIn(
        folder, startName, [](const QString& candidate) { return itemIsPresent(candidate); });
}

std::optional<QString> PMFileSystem::nextAvailableFileNameIn(
    const QUrl& folder, const QString& startName, const std::function<bool(const QString&)>& itemExists)
{
    if (!folder.isLocalFile() || !itemExists)
        return std::nullopt;
    // Names come from stored decks and titles: one that leaves the folder must not reach a path.
    if (!isSingleSafeFileName(startName)) {
        PMLOG_WARN(
            QStringLiteral("Refusing to look for a free file name: not a single file name: '%1'").arg(startName));
        return std::nullopt;
    }
    const QDir dir(folder.toLocalFile());
    if (!itemExists(dir.filePath(startName)))
        return startName;

    // The start name stands for number one, so counting begins at 2: a taken "Deck.flashcards"
    // leads to "Deck 2.flashcards", then "Deck 3.flashcards". The result is a bare name, not a
    // path.
    const auto [base, extension] = splitExtension(startName);
    for (int counter = 2; counter <= kLastNameCounter; ++counter) {
        QString candidate = base + QLatin1Char(' ') + QString::number(counter);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        if (!itemExists(dir.filePath(candidate)))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> PMFileSystem::localizedNameForItemAtPath(const QString& path)
{
    if (!itemIsPresent(path))
        return std::nullopt;
    if (isVolume(path)) {
        const QString name = QStorageInfo(path).displayName();
        if (!name.isEmpty())
            return name;
    }
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    // The root has no file name, so its path is given instead.
    return name.isEmpty() ? QDir::cleanPath(path) : name;
}

std::optional<QString> PMFileSystem::volumeForItemAtPath(const QString& path)
{
    if (!itemIsPresent(path))
        return std::nullopt;
    const QStorageInfo volume(path);
    if (!volume.isValid() || volume.rootPath().isEmpty())
        return std::nullopt;
    return volume.rootPath();
}

std::optional<QString> PMFileSystem::localizedVolumeNameForItemAtPath(const QString& path)
{
    const std::optional<QString> volume = volumeForItemAtPath(path);
    // The root path handed on is itself a volume, which leads localizedNameForItemAtPath to the
    // display name.
    return volume ? localizedNameForItemAtPath(*volume) : std::nullopt;
}

std::optional<QString> PMFileSystem::desktopPath()
{
    return firstStandardLocation(QStandardPaths::DesktopLocation);
}

std::optional<QUrl> PMFileSystem::desktopURL()
{
    const std::optional<QString> path = desktopPath();
    return path ? std::optional<QUrl>(QUrl::fromLocalFile(*path)) : std::nullopt;
}

std::optional<QString> PMFileSystem::desktopFolderName()
{
    const std::optional<QString> path = desktopPath();
    return path ? std::optional<QString>(QFileInfo(*path).fileName()) : std::nullopt;
}

std::optional<QString> PMFileSystem::documentsFolder()
{
    return firstStandardLocation(QStandardPaths::DocumentsLocation);
}

std::optional<QString> PMFileSystem::userCacheFolderPath()
{
    return firstStandardLocation(QStandardPaths::GenericCacheLocation);
}

void PMFileSystem::addDirectoriesOfType(QStandardPaths::StandardLocation type, QStringList& to)
{
    for (const QString& location : QStandardPaths::standardLocations(type))
        to << absolutePath(location);
}

QString PMFileSystem::absolutePath(const QString& path)
{
    // QDir takes an empty path as the working folder, so without this test "no path" would turn
    // into a real folder.
    return path.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absolutePath());
}

QString PMFileSystem::writableLocation(QStandardPaths::StandardLocation type)
{
    return absolutePath(QStandardPaths::writableLocation(type));
}

QString PMFileSystem::temporaryFolderPath()
{
    const QString temporary = QDir::tempPath();
    return temporary.isEmpty() ? QStringLiteral("/tmp") : absolutePath(temporary);
}

std::optional<QString> PMFileSystem::realHomeDirectory()
{
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system suggests no size.
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry {};
    passwd* result = nullptr;
    // A user database entry may be larger than the suggested size; grow within reason.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE
        && buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    // A null result covers both a failed lookup and a user without an entry. The folder text lies
    // in the local buffer, so it is converted to a QString before returning.
    if (!result || !result->pw_dir || result->pw_dir[0] == '\0')
        return std::nullopt;
    return QFile::decodeName(result->pw_dir);
}

std::optional<QByteArray> PMFileSystem::bookmarkDataWithSecurityScopeForPath(const QString& path, Error* error)
{
    setOutError(error, Error());
    if (!itemIsPresent(path)) {
        setOutError(error, posixError(errno, path));
        return std::nullopt;
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A dangling link has no canonical path; the bookmark then records the link's own location.
    const QString target = canonical.isEmpty() ? locatedPath(path) : canonical;
    return QJsonDocument(QJsonObject { { kBookmarkPathKey, target } }).toJson(QJsonDocument::Compact);
}

std::optional<QUrl> PMFileSystem::resolveBookmarkData(const QByteArray& bookmark, Error* error)
{
    setOutError(error, Error());
    QJsonParseError parseError;
    const QJsonDocument document
        = bookmark.size() <= kMaximumBookmarkSize ? QJsonDocument::fromJson(bookmark, &parseError) : QJsonDocument();
    // Oversized data, broken JSON, a missing key and a non-string value all end as an empty path
    // here, so the single test below rejects them together with relative paths.
    const QString path = document.object().value(kBookmarkPathKey).toString();
    if (!QDir::isAbsolutePath(path)) {
        setOutError(error, Error::make(kPOSIXErrorDomain, EINVAL, QStringLiteral("The bookmark data is not valid.")));
        return std::nullopt;
    }
    if (!itemIsPresent(path)) {
        setOutError(error, posixError(errno, path));
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

std::optional<QUrl> PMFileSystem::securityScopedURLWithPath(const QString& path, Error* error)
{
    // The round trip gives the URL of the canonical path, so links in the given path come out
    // resolved. The error comes from whichever step failed.
    const std::optional<QByteArray> bookmark = bookmarkDataWithSecurityScopeForPath(path, error);
    return bookmark ? resolveBookmarkData(*bookmark, error) : std::nullopt;
}

std::optional<QUrl> PMFileSystem::resolveAliasAtPath(const QString& path, Error* error)
{
    setOutError(error, Error());
    struct stat info;
    if (!itemIsPresent(path, &info)) {
        setOutError(error, posixError(errno, path));
        return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) {
        setOutError(error, posixError(EINVAL, path));
        return std::nullopt;
    }
    // Like a bookmark, an alias whose item is gone does not resolve.
    const QFileInfo alias(path);
    // exists() follows the whole chain of links, whereas the lstat above saw only the alias. The
    // error names the missing target, not the alias.
    if (!alias.exists()) {
        setOutError(error, posixError(ENOENT, alias.symLinkTarget()));
        return std::nullopt;
    }
    // symLinkTarget resolves a relative link against the link's own folder.
    return QUrl::fromLocalFile(alias.symLinkTarget());
}

bool PMFileSystem::makeAliasForItemAtPath(const QString& path, const QString& aliasPath, Error* error)
{
    setOutError(error, Error());
    if (!itemIsPresent(path)) {
        setOutError(error, posixError(errno, path));
        return false;
    }
    // A relative link text is resolved from the link's folder, not the working folder, so the
    // target is stored as an absolute path. symlink does not replace an existing item at
    // aliasPath; it fails with EEXIST.
    const QString target = QFileInfo(path).absoluteFilePath();
    if (aliasPath.isEmpty()
        || ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(aliasPath).constData()) != 0) {
        setOutError(error, posixError(aliasPath.isEmpty() ? ENOENT : errno, aliasPath));
        return false;
    }
    return true;
}
