/*
 * Checks the redirection of standard error and the rotation of the log against real files and a
 * pseudo-terminal. StandardErrorSwap changes descriptor 2 for the whole process, so file contents
 * are compared after its scope has ended. Its destructor also runs when a failed assertion leaves
 * the test early.
 */
#include "LWApplicationLogFile.h"
#include "SystemLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives a marker, so it is not mistaken for an empty one where a test
// expects no bytes.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Points descriptor 2 at `fd` for the life of the object, then puts the test's own standard error
// back.
class StandardErrorSwap {
public:
    explicit StandardErrorSwap(int fd)
    {
        // Text still held by stdio has to leave through the old descriptor before that is
        // replaced.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
    }
    ~StandardErrorSwap()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved = -1;
};

TEST(LWApplicationLogFileTests, StandardErrorThatIsNoTerminalAppendsToTheLogFile)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Lernwick.log"));
    writeFile(log, "earlier launch\n");
    const QString fresh = dir.filePath(QStringLiteral("fresh.log"));
    const QString elsewhere = dir.filePath(QStringLiteral("pipe-stand-in"));
    const int fd = ::open(QFile::encodeName(elsewhere).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    {
        StandardErrorSwap swap(fd);
        ASSERT_TRUE(LWRedirectStandardErrorToLogFile(log));
        std::fputs("from stdio\n", stderr);
        systemLogLine(QStringLiteral("from the logger"));
        // A log file made here is private to the user.
        ASSERT_TRUE(LWRedirectStandardErrorToLogFile(fresh));
    }
    ::close(fd);
    EXPECT_EQ(contentsOf(log), QByteArray("earlier launch\nfrom stdio\nfrom the logger\n"));
    EXPECT_EQ(contentsOf(elsewhere), QByteArray());
    // Qt reports the owner's rights again as the current user's, so mode 0600 shows up as these
    // four flags.
    EXPECT_EQ(QFile::permissions(fresh), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST(LWApplicationLogFileTests, TerminalStandardErrorStaysWhereItIs)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // Access has to be granted and the pair unlocked before the terminal side can be opened.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);

    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Lernwick.log"));
    {
        StandardErrorSwap swap(terminal);
        EXPECT_FALSE(LWRedirectStandardErrorToLogFile(log));
    }
    ::close(terminal);
    ::close(master);
    EXPECT_FALSE(QFile::exists(log));
}

TEST(LWApplicationLogFileTests, RotationKeepsOneOlderFile)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Lernwick.log"));
    writeFile(log + QStringLiteral(".1"), "oldest");
    writeFile(log, "12345");

    // The file holds 5 bytes: a limit of 5 leaves it alone and a limit of 4 moves it, so the size
    // must exceed the limit.
    EXPECT_FALSE(LWRotateLogFileIfLarger(log, 5));
    EXPECT_EQ(contentsOf(log), QByteArray("12345"));

    EXPECT_TRUE(LWRotateLogFileIfLarger(log, 4));
    EXPECT_FALSE(QFile::exists(log));
    // The earlier "oldest" has been replaced, not moved on to another name.
    EXPECT_EQ(contentsOf(log + QStringLiteral(".1")), QByteArray("12345"));

    EXPECT_FALSE(LWRotateLogFileIfLarger(log, 4)); // nothing there
}

} // namespace
