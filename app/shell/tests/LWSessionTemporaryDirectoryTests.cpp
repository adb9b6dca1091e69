#include "LWSessionTemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kUuid = QStringLiteral("0A5F3D1E-1111-2222-3333-444455556666");

mode_t modeOf(const QString& path)
{
    struct stat info { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

// A process id that no process has any more: a child that has exited and been reaped.
qint64 deadProcessIdentifier()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(LWSessionTemporaryDirectoryTests, CreatesAPrivateFolderOnlyWhereNothingIsYet)
{
    QTemporaryDir parent;
    const QString unique = LWSessionTemporaryDirectory::processGloballyUniqueString();
    EXPECT_EQ(LWSessionTemporaryDirectory::processIdentifierOfFolderName(QStringLiteral("session-") + unique),
        qint64(::getpid()));

    const mode_t oldMask = ::umask(0);
    const std::optional<QString> made = LWSessionTemporaryDirectory::create(parent.path(), unique);
    ::umask(oldMask);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, parent.filePath(QStringLiteral("session-") + unique));
    EXPECT_EQ(modeOf(*made), mode_t(0700));

    // A second attempt, a planted link or a planted file under the name all fail and change nothing.
    Error error;
    EXPECT_FALSE(LWSessionTemporaryDirectory::create(parent.path(), unique, &error));
    EXPECT_EQ(error.code(), EEXIST);

    QTemporaryDir elsewhere;
    const QString linked = parent.filePath(QStringLiteral("session-link"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), linked));
    EXPECT_FALSE(LWSessionTemporaryDirectory::create(parent.path(), QStringLiteral("link")));
    EXPECT_EQ(modeOf(elsewhere.path()), mode_t(0700)); // QTemporaryDir's own mode, untouched

    QFile planted(parent.filePath(QStringLiteral("session-file")));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();
    EXPECT_FALSE(LWSessionTemporaryDirectory::create(parent.path(), QStringLiteral("file")));
    EXPECT_TRUE(QFileInfo(planted.fileName()).isFile());

    // The parent is made when missing (a TMPDIR that does not exist yet).
    EXPECT_TRUE(LWSessionTemporaryDirectory::create(parent.filePath(QStringLiteral("a/b")), unique));

    // A relative parent (a relative TMPDIR) gives the absolute path of the folder made below it.
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(parent.path()));
    const std::optional<QString> relative = LWSessionTemporaryDirectory::create(QStringLiteral("rel"), unique);
    QDir::setCurrent(previousFolder);
    EXPECT_EQ(relative, parent.filePath(QStringLiteral("rel/session-") + unique));

    LWSessionTemporaryDirectory::remove(*made);
    EXPECT_FALSE(QFileInfo::exists(*made));
}

TEST(LWSessionTemporaryDirectoryTests, SweepRemovesOnlyFoldersOfEndedProcesses)
{
    QTemporaryDir parent;
    const qint64 dead = deadProcessIdentifier();
    const QString live = QStringLiteral("session-%1-%2").arg(kUuid).arg(::getppid());
    const QString stale = QStringLiteral("session-%1-%2").arg(kUuid).arg(dead);
    const QString foreignName = QStringLiteral("session-%1").arg(dead); // not a name of ours
    QDir dir(parent.path());
    for (const QString& name : { live, stale, foreignName })
        ASSERT_TRUE(dir.mkdir(name));
    QFile inside(dir.filePath(stale + QStringLiteral("/image.png")));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    // A link named like a stale folder is not followed into its target.
    QTemporaryDir target;
    const QString linkedName = QStringLiteral("session-%1-%2").arg(kUuid).arg(dead + 1000000);
    ASSERT_TRUE(QFile::link(target.path(), dir.filePath(linkedName)));

    EXPECT_EQ(LWSessionTemporaryDirectory::removeStaleSessionFolders(parent.path()), 1);
    EXPECT_TRUE(dir.exists(live));
    EXPECT_FALSE(dir.exists(stale));
    EXPECT_TRUE(dir.exists(foreignName));
    EXPECT_TRUE(QFileInfo(dir.filePath(linkedName)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target.path()));
}

} // namespace
