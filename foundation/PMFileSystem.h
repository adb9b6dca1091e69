#pragma once
// PMFileSystem: the file-system questions the application and the plug-ins ask: does a folder or a
// file exist, which name is still free in a folder, where are the user's standard folders, plus
// bookmarks, alias files and a panel that asks the user for access to a folder.
//
// On Linux:
// - alias files are symbolic links;
// - there are no security scopes: bookmark data is a small blob holding the item's canonical path
//   (UTF-8 JSON {"path": ...}) and resolves back to that path while something exists there;
// - trashed items are found as the freedesktop trash layout places them (the home trash under
//   $XDG_DATA_HOME, and the .Trash/<uid> and .Trash-<uid> folders at the top of the item's volume);
// - localized names are plain file names; a volume's name is its display name (QStorageInfo);
// - an application is an executable regular file or a desktop entry of type Application.
//
// Paths are absolute or relative to the working folder; an empty path stands for "no path" and gives
// false (isHiddenItemAtPath: true) or nothing. Operations with an `Error*` clear it first when one is
// given and pass on the system's error (domain "NSPOSIXErrorDomain", code errno) unchanged.
//
// Class operations only, no state: any thread, except askForAccessToFolder (main thread).

#include "Error.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class PMFileSystem {
public:
    PMFileSystem() = delete;

    // --- Tests

    // Something exists at the path and it is a directory (symbolic links followed).
    static bool isDirectoryAtPath(const QString& path);
    // Something exists at the path and it is not a directory (symbolic links followed).
    static bool isFileAtPath(const QString& path);
    // The folder's contents, hidden items included, can be listed and the list is empty.
    static bool isEmptyDirectoryAtPath(const QString& path);
    // The item's hidden flag (a dot name); true for an empty path, false when nothing is there.
    static bool isHiddenItemAtPath(const QString& path);
    // The path is the root of a mounted volume.
    static bool isVolume(const QString& path);
    // The item itself is an alias file (a symbolic link).
    static bool isAliasAtPath(const QString& path);
    // Both items exist and lie on the same volume.
    static bool isItemAtPath(const QString& path, const QString& onSameVolumeAsItemAtPath);
    // The item lies inside the files folder of a trash.
    static bool isTrashedFileAtPath(const QString& path);
    // The item lies directly in the user's desktop folder, not in a folder on the desktop.
    static bool isItemOnDesktopWithPath(const QString& path);
    // An executable regular file or an application desktop entry, not an alias; false and the
    // error when the type cannot be determined.
    static bool isApplicationAtPath(const QString& path, Error* error = nullptr);

    // --- Names and folders

    // The first name of "startName", "base 2.ext", "base 3.ext", ... "base 10000.ext" at which nothing
    // exists in the folder (a dangling symbolic link counts as something). A name without an
    // extension gives "base 2" and so on. Nothing when the folder is not a local folder URL, when
    // every candidate is taken, or when the start name is not a single safe file name (empty, ".",
    // "..", or holding "/" or NUL; logged as a warning). It only tests: a caller creates the file
    // exclusively and asks again if it lost a race.
    static std::optional<QString> nextAvailableFileNameIn(const QUrl& folder, const QString& startName);
    // The same with the existence test given (for tests): `itemExists` gets the candidate's full path.
    static std::optional<QString> nextAvailableFileNameIn(
        const QUrl& folder, const QString& startName, const std::function<bool(const QString&)>& itemExists);

    // The item's file name, or a volume root's display name; nothing when nothing is there.
    static std::optional<QString> localizedNameForItemAtPath(const QString& path);
    // The root path of the volume holding the item; nothing when nothing is there.
    static std::optional<QString> volumeForItemAtPath(const QString& path);
    static std::optional<QString> localizedVolumeNameForItemAtPath(const QString& path);

    static std::optional<QString> desktopPath();
    static std::optional<QUrl> desktopURL();
    static std::optional<QString> desktopFolderName();
    static std::optional<QString> documentsFolder();
    static std::optional<QString> userCacheFolderPath();
    // The path made absolute against the working folder, cleaned; empty stays empty. Folders taken
    // from the environment ($HOME, $XDG_CACHE_HOME, $TMPDIR) may be relative, and Qt passes them on
    // as they are: every folder the program keeps or builds names below goes through this first.
    static QString absolutePath(const QString& path);
    // QStandardPaths::writableLocation made absolute; empty when there is none.
    static QString writableLocation(QStandardPaths::StandardLocation type);
    // The system's temporary folder, absolute: QDir::tempPath(), or "/tmp" when that is empty (Qt
    // gives nothing for a $TMPDIR that does not exist).
    static QString temporaryFolderPath();
    // Appends every standard folder of the kind, the user's first, made absolute.
    static void addDirectoriesOfType(QStandardPaths::StandardLocation type, QStringList& to);
    // The home folder recorded for the current user in the user database, whatever $HOME says.
    static std::optional<QString> realHomeDirectory();

    // --- Aliases and bookmarks

    static std::optional<QByteArray> bookmarkDataWithSecurityScopeForPath(const QString& path, Error* error = nullptr);
    static std::optional<QUrl> securityScopedURLWithPath(const QString& path, Error* error = nullptr);
    // The file URL the alias (symbolic link) at the path points to, made absolute.
    static std::optional<QUrl> resolveAliasAtPath(const QString& path, Error* error = nullptr);
    // Creates a symbolic link at aliasPath pointing to the item's absolute path.
    static bool makeAliasForItemAtPath(const QString& path, const QString& aliasPath, Error* error = nullptr);
    // Resolves bookmark data made by bookmarkDataWithSecurityScopeForPath back to its file URL.
    static std::optional<QUrl> resolveBookmarkData(const QByteArray& bookmark, Error* error = nullptr);

    // Lets the user pick a folder in a modal panel and gives bookmark data for it. With a path, the
    // panel starts there, offers no "New Folder", and accepts only an item whose name equals the
    // path's last component; a path where nothing exists gives nothing and shows no panel. Nothing
    // on cancel. Main thread only, with a QApplication; otherwise it logs and gives nothing.
    // Defined in PelmoraFoundationWidgets (widgets/_PMOpenExistingItemDelegate.cpp) beside the panel's
    // name filter: callers link that library.
    static std::optional<QByteArray> askForAccessToFolder(
        const std::optional<QString>& path, const std::optional<QString>& title, const std::optional<QString>& prompt);
};
