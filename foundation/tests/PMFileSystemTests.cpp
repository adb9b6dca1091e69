/*
 * Checks file system helpers against a scratch tree that is built per test and deleted with the
 * fixture. HOME and XDG_DATA_HOME point into the tree, so desktop and trash lookups stay away from
 * the user's own folders. The tests mostly run tables of cases whose rows create their files as
 * the table is built, so later rows can rely on items made by earlier ones. Failures are checked
 * through POSIX error codes, and the folder panel is driven by a timer while the call under test
 * blocks.
 */
#include "PMFileSystem.h"
#include "PMLogger.h"
#include "_PMOpenExistingItemDelegate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// A scratch tree with HOME and XDG_DATA_HOME pointing into it, so the desktop and the home trash
// are folders of the test's own.
class PMFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedHome = qgetenv("HOME");
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        // This names the folders without creating them; a test that needs the desktop or the trash
        // makes it first.
        qputenv("HOME", QFile::encodeName(path(QStringLiteral("home"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("home/share"))));
    }
    void TearDown() override
    {
        qputenv("HOME", m_savedHome);
        // A null array means the variable was not set at all, unlike an empty value, so it is
        // removed again rather than set to nothing.
        if (m_savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_savedDataHome);
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // Creates missing parent folders, replaces earlier contents and returns the full path. The
    // file is closed when f goes out of scope, so callers see the contents on disk.
    QString file(const QString& relative, const QByteArray& contents = {})
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        // The ASSERT macros return without a value, so a helper that returns a path has to use
        // EXPECT.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return p;
    }
    QString folder(const QString& relative)
    {
        const QString p = path(relative);
        QDir().mkpath(p);
        return p;
    }
    // The target comes first and is used as given, so it may name something that does not exist.
    // The link's own path is relative to the scratch tree, and its parent folder must already be
    // there.
    QString link(const QString& target, const QString& relative)
    {
        const QString p = path(relative);
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(p).constData()), 0);
        return p;
    }

    QTemporaryDir m_dir;
    QByteArray m_savedHome;
    QByteArray m_savedDataHome;
};

} // namespace

TEST_F(PMFileSystemTest, NextAvailableFileName)
{
    struct Case {
        QStringList existing;
        QString startName;
        std::optional<QString> expected;
    };
    // The counter starts at 2 and goes before the last extension. A dot that opens or closes the
    // name starts no extension, hence ".hidden 2" and "Deck. 2". A gap is not skipped either: if
    // only "Deck 2" is taken, plain "Deck" is still the answer.
    const Case cases[] = {
        { {}, QStringLiteral("Deck.flashcards"), QStringLiteral("Deck.flashcards") },
        { { QStringLiteral("Deck.flashcards"), QStringLiteral("Deck 2.flashcards") }, QStringLiteral("Deck.flashcards"),
            QStringLiteral("Deck 3.flashcards") },
        { { QStringLiteral("Deck 2.flashcards") }, QStringLiteral("Deck.flashcards"),
            QStringLiteral("Deck.flashcards") },
        { { QStringLiteral("Deck") }, QStringLiteral("Deck"), QStringLiteral("Deck 2") },
        { { QStringLiteral("a.tar.gz") }, QStringLiteral("a.tar.gz"), QStringLiteral("a.tar 2.gz") },
        { { QStringLiteral(".hidden") }, QStringLiteral(".hidden"), QStringLiteral(".hidden 2") },
        { { QStringLiteral("Deck.") }, QStringLiteral("Deck."), QStringLiteral("Deck. 2") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startName.toStdString());
        // Each case gets a folder of its own, so names left by one row cannot occupy those of the
        // next.
        QTemporaryDir dir;
        for (const QString& name : c.existing)
            QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
        EXPECT_EQ(PMFileSystem::nextAvailableFileNameIn(QUrl::fromLocalFile(dir.path()), c.startName), c.expected);
    }

    // A dangling symbolic link still occupies its name.
    link(path(QStringLiteral("nowhere")), QStringLiteral("Deck.flashcards"));
    // A plain existence test follows the link, finds no target and would report the name as free,
    // so the link itself has to be looked at.
    EXPECT_EQ(
        PMFileSystem::nextAvailableFileNameIn(QUrl::fromLocalFile(m_dir.path()), QStringLiteral("Deck.flashcards")),
        QStringLiteral("Deck 2.flashcards"));
}

TEST_F(PMFileSystemTest, NextAvailableFileNameRefusesWhatItCannotName)
{
    const QUrl folder = QUrl::fromLocalFile(m_dir.path());
    // These are empty, stand for a folder, or would lead out of the given one. The embedded null
    // character would cut the name short when passed on as a C string.
    const QString unsafe[] = { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
        QStringLiteral("a/b"), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") };
    for (const QString& name : unsafe) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(PMFileSystem::nextAvailableFileNameIn(folder, name), std::nullopt);
        // Reading entry 0 with value() gives an empty string when the backlog is empty, so a
        // missing warning fails the check instead of indexing out of range.
        EXPECT_TRUE(PMLogger::sharedInstance().messageBacklog().value(0).startsWith(QStringLiteral(" WARN| Refusing")));
    }
    // An empty URL and a web URL name no local folder, so there is nowhere to look for a free
    // name.
    EXPECT_EQ(PMFileSystem::nextAvailableFileNameIn(QUrl(), QStringLiteral("Deck.flashcards")), std::nullopt);
    EXPECT_EQ(PMFileSystem::nextAvailableFileNameIn(QUrl(QStringLiteral("https://example.com/")), QStringLiteral("D")),
        std::nullopt);

    // Exhaustion: the start name and the counters 2 to 10000 are tried, no more.
    QStringList asked;
    // The last argument replaces the test for a taken name. It receives the candidate's full path
    // and answers true when that is occupied, which allows 10000 tries without creating a file.
    const auto everythingTaken = [&](const QString& candidate) {
        asked << QFileInfo(candidate).fileName();
        return true;
    };
    EXPECT_EQ(PMFileSystem::nextAvailableFileNameIn(folder, QStringLiteral("Deck.flashcards"), everythingTaken),
        std::nullopt);
    // One start name plus the counters 2 to 10000, which are 9999, makes 10000 questions; "Deck 1"
    // is not among them.
    ASSERT_EQ(asked.size(), 10000);
    EXPECT_EQ(asked.first(), QStringLiteral("Deck.flashcards"));
    EXPECT_EQ(asked.last(), QStringLiteral("Deck 10000.flashcards"));

    // Every candidate but the last counts as taken, which pins the upper limit: stopping one step
    // early would give no name.
    const auto lastOneFree = [](const QString& candidate) { return !candidate.endsWith(QLatin1String("/Deck 10000")); };
    EXPECT_EQ(PMFileSystem::nextAvailableFileNameIn(folder, QStringLiteral("Deck"), lastOneFree),
        QStringLiteral("Deck 10000"));
}

TEST_F(PMFileSystemTest, ItemKindsFollowLinksWhereTheyShould)
{
    const QString plain = file(QStringLiteral("plain.txt"));
    const QString dir = folder(QStringLiteral("dir"));
    const QString hidden = file(QStringLiteral(".hidden"));
    struct Case {
        QString path;
        bool isFile, isDirectory, isAlias, isHidden;
    };
    // The file and directory tests look through a link to its target, while the alias test looks
    // at the link itself. A dangling link is therefore an alias but neither of the others. Hidden
    // depends on the item's name, not on its existence, and an empty path counts as hidden.
    const Case cases[] = {
        { plain, true, false, false, false },
        { dir, false, true, false, false },
        { dir + QStringLiteral("/"), false, true, false, false },
        { hidden, true, false, false, true },
        { link(plain, QStringLiteral("toFile")), true, false, true, false },
        { link(dir, QStringLiteral("toDir")), false, true, true, false },
        { link(path(QStringLiteral("gone")), QStringLiteral(".dangling")), false, false, true, true },
        { path(QStringLiteral("missing")), false, false, false, false },
        { QString(), false, false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(PMFileSystem::isFileAtPath(c.path), c.isFile);
        EXPECT_EQ(PMFileSystem::isDirectoryAtPath(c.path), c.isDirectory);
        EXPECT_EQ(PMFileSystem::isAliasAtPath(c.path), c.isAlias);
        EXPECT_EQ(PMFileSystem::isHiddenItemAtPath(c.path), c.isHidden);
    }
}

TEST_F(PMFileSystemTest, EmptyDirectoryMeansListableAndEmpty)
{
    struct Case {
        const char* name;
        QString path;
        bool empty;
    };
    file(QStringLiteral("dotted/.only"));
    // False covers more than a folder with contents: a plain file and a missing path give it too.
    // Dot files count as contents, and a link is judged by the folder it leads to.
    const Case cases[] = {
        { "empty folder", folder(QStringLiteral("empty")), true },
        { "only a dot file", path(QStringLiteral("dotted")), false },
        { "a file", file(QStringLiteral("f.txt")), false },
        { "missing", path(QStringLiteral("missing")), false },
        { "link to an empty folder", link(path(QStringLiteral("empty")), QStringLiteral("toEmpty")), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PMFileSystem::isEmptyDirectoryAtPath(c.path), c.empty);
    }

    // Permissions do not stop the superuser, so the unreadable case only means something otherwise.
    if (::geteuid() != 0) {
        const QString locked = folder(QStringLiteral("locked"));
        // Without read permission the folder cannot be listed. It is in fact empty, so the false
        // result shows that unknown contents are not reported as empty.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        EXPECT_FALSE(PMFileSystem::isEmptyDirectoryAtPath(locked));
        // Access is given back so that the scratch tree can be cleaned up afterwards.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST_F(PMFileSystemTest, DesktopAndTrashContainment)
{
    const QString desktop = folder(QStringLiteral("home/Desktop"));
    EXPECT_EQ(PMFileSystem::desktopPath(), desktop);
    EXPECT_EQ(PMFileSystem::desktopURL(), QUrl::fromLocalFile(desktop));
    EXPECT_EQ(PMFileSystem::desktopFolderName(), QStringLiteral("Desktop"));

    struct Case {
        const char* name;
        QString path;
        bool onDesktop, trashed;
    };
    // The two tests differ in depth: an item must lie directly on the desktop, but may lie at any
    // level below the trash's files folder. Neither folder contains itself. The path with ".."
    // climbs from files through Trash and share to home and ends at home/other/a.txt. An earlier
    // row created that file, so its place and not its absence makes the answer false.
    const Case cases[] = {
        { "directly on the desktop", file(QStringLiteral("home/Desktop/a.txt")), true, false },
        { "in a folder on the desktop", file(QStringLiteral("home/Desktop/sub/b.txt")), false, false },
        { "the desktop itself", desktop, false, false },
        { "back onto the desktop", path(QStringLiteral("home/Desktop/sub/../a.txt")), true, false },
        { "elsewhere", file(QStringLiteral("home/other/a.txt")), false, false },
        { "in the home trash", file(QStringLiteral("home/share/Trash/files/x.txt")), false, true },
        { "deep in the home trash", file(QStringLiteral("home/share/Trash/files/d/y.txt")), false, true },
        { "trash information", file(QStringLiteral("home/share/Trash/info/x.txt.trashinfo")), false, false },
        { "the trash folder itself", path(QStringLiteral("home/share/Trash/files")), false, false },
        { "out of the trash by ..", path(QStringLiteral("home/share/Trash/files/../../../other/a.txt")), false, false },
        { "missing from the trash", path(QStringLiteral("home/share/Trash/files/none")), false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PMFileSystem::isItemOnDesktopWithPath(c.path), c.onDesktop);
        EXPECT_EQ(PMFileSystem::isTrashedFileAtPath(c.path), c.trashed);
    }

    // The trash reached through a linked parent folder is still the trash.
    const QString viaLink = link(path(QStringLiteral("home/share/Trash")), QStringLiteral("trashLink"));
    EXPECT_TRUE(PMFileSystem::isTrashedFileAtPath(viaLink + QStringLiteral("/files/x.txt")));
}

TEST_F(PMFileSystemTest, VolumesNamesAndHome)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("sub/b.txt"));
    const QString root = QStorageInfo(m_dir.path()).rootPath();

    EXPECT_EQ(PMFileSystem::volumeForItemAtPath(a), root);
    EXPECT_EQ(PMFileSystem::volumeForItemAtPath(path(QStringLiteral("missing"))), std::nullopt);
    EXPECT_TRUE(PMFileSystem::isVolume(root));
    EXPECT_FALSE(PMFileSystem::isVolume(a));
    // Two different files satisfy this, so it is no test for being the same item. An empty or
    // missing path on either side, as tried below, makes it false.
    EXPECT_TRUE(PMFileSystem::isItemAtPath(a, b));
    EXPECT_FALSE(PMFileSystem::isItemAtPath(a, path(QStringLiteral("missing"))));
    EXPECT_FALSE(PMFileSystem::isItemAtPath(QString(), a));

    EXPECT_EQ(PMFileSystem::localizedNameForItemAtPath(a), QStringLiteral("a.txt"));
    // The trailing slash must not lead to an empty name.
    EXPECT_EQ(PMFileSystem::localizedNameForItemAtPath(path(QStringLiteral("sub/"))), QStringLiteral("sub"));
    EXPECT_EQ(PMFileSystem::localizedNameForItemAtPath(path(QStringLiteral("missing"))), std::nullopt);
    EXPECT_EQ(PMFileSystem::localizedVolumeNameForItemAtPath(a), PMFileSystem::localizedNameForItemAtPath(root));
    // Two absent values would also compare equal on the line above, so this makes sure that there
    // is a name at all.
    EXPECT_TRUE(PMFileSystem::localizedVolumeNameForItemAtPath(a).has_value());

    // The user database, not $HOME (which the fixture has moved).
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(PMFileSystem::realHomeDirectory(), QFile::decodeName(entry->pw_dir));

    // The entry put in beforehand shows that folders are appended to the list and nothing is
    // replaced; the user's own cache folder then comes right after it.
    QStringList caches { QStringLiteral("first") };
    PMFileSystem::addDirectoriesOfType(QStandardPaths::GenericCacheLocation, caches);
    ASSERT_GE(caches.size(), 2);
    EXPECT_EQ(caches.value(1), PMFileSystem::userCacheFolderPath());
    // With no documents folder the fallback is an empty string, which cannot start with the
    // scratch path, so that case fails too.
    EXPECT_TRUE(PMFileSystem::documentsFolder().value_or(QString()).startsWith(path(QStringLiteral("home"))));
}

TEST_F(PMFileSystemTest, ApplicationsAreExecutablesOrApplicationEntries)
{
    // Adds the owner's execute bit to whatever permissions the new file has. The script is not
    // run.
    const auto executable = [&](const QString& relative) {
        const QString p = file(relative, "#!/bin/sh\n");
        QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::ExeOwner);
        return p;
    };
    struct Case {
        const char* name;
        QString path;
        bool application;
        std::optional<int> errorCode;
    };
    // An application is a file with the execute bit, or a desktop entry whose Type is Application
    // inside the [Desktop Entry] group. Comments and spaces around the equals sign are accepted. A
    // link to an executable does not count, nor does a folder. Being no application is an ordinary
    // answer; of these rows only the missing path reports an error.
    const Case cases[] = {
        { "executable", executable(QStringLiteral("tool")), true, std::nullopt },
        { "plain file", file(QStringLiteral("notes.txt")), false, std::nullopt },
        { "application entry", file(QStringLiteral("a.desktop"), "# c\n[Desktop Entry]\nName=A\nType = Application\n"),
            true, std::nullopt },
        { "link entry", file(QStringLiteral("l.desktop"), "[Desktop Entry]\nType=Link\n"), false, std::nullopt },
        { "type in another group", file(QStringLiteral("o.desktop"), "[Other]\nType=Application\n"), false,
            std::nullopt },
        { "alias of an executable", link(path(QStringLiteral("tool")), QStringLiteral("toolLink")), false,
            std::nullopt },
        { "folder", folder(QStringLiteral("dir")), false, std::nullopt },
        { "missing", path(QStringLiteral("missing")), false, ENOENT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting with a leftover error shows that the call resets it: when nothing went wrong,
        // the caller must find an empty error and not the old one.
        Error error = Error::make(QStringLiteral("stale"), 1, std::nullopt);
        EXPECT_EQ(PMFileSystem::isApplicationAtPath(c.path, &error), c.application);
        if (c.errorCode) {
            EXPECT_EQ(error.domain(), QStringLiteral("NSPOSIXErrorDomain"));
            EXPECT_EQ(error.code(), *c.errorCode);
        } else {
            EXPECT_EQ(error, Error());
        }
    }
}

TEST_F(PMFileSystemTest, BookmarksAndAliasesResolveToTheirItems)
{
    const QString target = folder(QStringLiteral("Decks"));
    // The temporary folder may itself be reached through a link, so bookmark results are compared
    // with the path after links are resolved.
    const QString canonical = QFileInfo(target).canonicalFilePath();
    Error error;

    const std::optional<QByteArray> bookmark = PMFileSystem::bookmarkDataWithSecurityScopeForPath(target, &error);
    // The bookmark is dereferenced from here on, so the test has to stop if there is none.
    ASSERT_TRUE(bookmark.has_value());
    EXPECT_EQ(PMFileSystem::resolveBookmarkData(*bookmark), QUrl::fromLocalFile(canonical));
    EXPECT_EQ(PMFileSystem::securityScopedURLWithPath(target), QUrl::fromLocalFile(canonical));

    const QString alias = path(QStringLiteral("Decks alias"));
    EXPECT_TRUE(PMFileSystem::makeAliasForItemAtPath(target, alias, &error));
    EXPECT_TRUE(PMFileSystem::isAliasAtPath(alias));
    EXPECT_EQ(PMFileSystem::resolveAliasAtPath(alias), QUrl::fromLocalFile(target));

    struct Failure {
        const char* name;
        // The wrapped calls return optionals or plain booleans; reducing them to one boolean lets
        // a single loop check them all.
        std::function<bool(Error*)> call; // true when the call gave a result
        int code;
    };
    // The code tells the kinds of failure apart: ENOENT when the item is missing, EINVAL when the
    // input has the wrong form, EEXIST when the name is taken. An empty path counts as missing,
    // not as malformed. The EEXIST row depends on the alias created above, which must not be
    // overwritten.
    const Failure failures[] = {
        { "bookmark of nothing",
            [&](Error* e) {
                return PMFileSystem::bookmarkDataWithSecurityScopeForPath(path(QStringLiteral("no")), e).has_value();
            },
            ENOENT },
        { "scoped URL of nothing",
            [&](Error* e) { return PMFileSystem::securityScopedURLWithPath(QString(), e).has_value(); }, ENOENT },
        { "garbage bookmark",
            [&](Error* e) { return PMFileSystem::resolveBookmarkData("{\"path\": 5}", e).has_value(); }, EINVAL },
        { "relative bookmark path",
            [&](Error* e) { return PMFileSystem::resolveBookmarkData("{\"path\": \"rel\"}", e).has_value(); }, EINVAL },
        { "alias already there", [&](Error* e) { return PMFileSystem::makeAliasForItemAtPath(target, alias, e); },
            EEXIST },
        { "alias of nothing",
            [&](Error* e) {
                return PMFileSystem::makeAliasForItemAtPath(path(QStringLiteral("no")), path(QStringLiteral("x")), e);
            },
            ENOENT },
        { "resolving a plain folder", [&](Error* e) { return PMFileSystem::resolveAliasAtPath(target, e).has_value(); },
            EINVAL },
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        Error e = Error::make(QStringLiteral("stale"), 1, std::nullopt);
        EXPECT_FALSE(f.call(&e));
        EXPECT_EQ(e.domain(), QStringLiteral("NSPOSIXErrorDomain"));
        EXPECT_EQ(e.code(), f.code);
    }

    // Once the item is gone neither the bookmark nor the alias resolves.
    ASSERT_TRUE(QDir(target).removeRecursively());
    // The bookmark data is unchanged and the alias is still on disk as a dangling link. Both
    // report ENOENT, so a lost target can be told from the EINVAL given for something that is no
    // alias.
    EXPECT_EQ(PMFileSystem::resolveBookmarkData(*bookmark, &error), std::nullopt);
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_EQ(PMFileSystem::resolveAliasAtPath(alias, &error), std::nullopt);
    EXPECT_EQ(error.code(), ENOENT);
}

TEST(PMOpenExistingItemDelegate, EnablesOnlyTheExpectedName)
{
    // Only the last part of the path is compared, so a folder of the same name elsewhere is
    // enabled. A trailing slash is ignored, and a web URL is turned down although its last part
    // matches.
    const _PMOpenExistingItemDelegate delegate(QStringLiteral("/x/Decks"));
    EXPECT_TRUE(delegate.shouldEnableURL(QUrl::fromLocalFile(QStringLiteral("/y/Decks"))));
    EXPECT_TRUE(delegate.shouldEnableURL(QUrl::fromLocalFile(QStringLiteral("/x/Decks/"))));
    EXPECT_FALSE(delegate.shouldEnableURL(QUrl::fromLocalFile(QStringLiteral("/x/Decks 2"))));
    EXPECT_FALSE(delegate.shouldEnableURL(QUrl::fromLocalFile(QStringLiteral("/x"))));
    EXPECT_FALSE(delegate.shouldEnableURL(QUrl(QStringLiteral("https://example.com/Decks"))));
}

TEST_F(PMFileSystemTest, FolderAccessPanel)
{
    const QString decks = folder(QStringLiteral("Decks"));
    const QString other = folder(QStringLiteral("Other"));

    // Drives whatever panel comes up next, once it shows.
    const auto whenPanelShows = [](std::function<void(QFileDialog*)> drive) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, drive] {
            if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                // Stopping first keeps the timer from firing again while drive handles events. The
                // timer is released later, because deleting it here would destroy the lambda that
                // is still running.
                timer->stop();
                timer->deleteLater();
                drive(panel);
            }
        });
        timer->start(10);
        return timer;
    };

    // A path where nothing exists shows no panel.
    EXPECT_EQ(
        PMFileSystem::askForAccessToFolder(path(QStringLiteral("missing")), std::nullopt, std::nullopt), std::nullopt);

    bool refusedOtherName = false;
    // Capturing locals by reference works because the panel is driven inside the blocking call
    // below, while they are still alive.
    whenPanelShows([&](QFileDialog* panel) {
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Find your decks"));
        EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Allow"));
        EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(panel->testOption(QFileDialog::ReadOnly));
        EXPECT_TRUE(panel->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
        // Nothing is selected in the panel, so accepting it takes the directory it currently
        // shows.
        panel->setDirectory(other);
        static_cast<QDialog*>(panel)->accept(); // QFileDialog hides it; the override still runs
        // A panel that is still visible after accept has refused the folder: "Other" does not
        // match the expected name "Decks". The second accept, with the right folder, closes it.
        refusedOtherName = panel->isVisible();
        panel->setDirectory(decks);
        static_cast<QDialog*>(panel)->accept();
    });
    const auto chosen
        = PMFileSystem::askForAccessToFolder(decks, QStringLiteral("Find your decks"), QStringLiteral("Allow"));
    EXPECT_TRUE(refusedOtherName);
    ASSERT_TRUE(chosen.has_value());
    // The result is bookmark data rather than a path, so it has to be resolved before it can be
    // compared.
    EXPECT_EQ(PMFileSystem::resolveBookmarkData(*chosen), QUrl::fromLocalFile(QFileInfo(decks).canonicalFilePath()));

    // Without a path any folder may be chosen and new folders may be made; cancel gives nothing.
    whenPanelShows([](QFileDialog* panel) {
        EXPECT_FALSE(panel->testOption(QFileDialog::ReadOnly));
        // Rejecting ends the blocking call, which then returns no bookmark.
        panel->reject();
    });
    EXPECT_EQ(PMFileSystem::askForAccessToFolder(std::nullopt, std::nullopt, std::nullopt), std::nullopt);
}
