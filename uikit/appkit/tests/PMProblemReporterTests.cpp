// The problem reporter: the report folder and its files, capturing and giving back the process's
// output, and the crash handlers, whose report a crashed process leaves in the folder.
#include "PMExceptionReportingApplication.h"
#include "PMLogger.h"
#include "PMOutputCapture.h"
#include "PMPRSignalHandler.h"
#include "PMProblemReporter.h"
#include "Sound.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace {

// Gives the folder name "Report 14-05-09 2015-03-03", time first and date second, which tests can
// then spell out.
const QDateTime kStart(QDate(2015, 3, 3), QTime(14, 5, 9));

// A file that is missing or cannot be opened reads as empty. A check that some text is absent
// therefore needs another one beside it that proves the file has content.
QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Supplies the two extras of a report: the log is copied when the session starts, the text is
// written when the report is prepared.
class Delegate : public PMProblemReportDelegate {
public:
    QString logPath;
    QString additionalProblemReportData() override { return QStringLiteral("2 open documents"); }
    std::optional<QString> additionalLogFilePath() override { return logPath; }
};

// Crashes the way a bug would: a write through a pointer the compiler cannot see is null.
void crashWithReport(const QString& folder)
{
    // Not freed, since this function ends in a fault and takes the process with it.
    auto* reporter = new PMProblemReporter;
    // The fixed time lets the parent process work out the name of the folder its child wrote.
    reporter->setClock([] { return kStart; });
    reporter->startNewSessionWithCustomData(std::nullopt, folder, nullptr);
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

} // namespace

TEST(PMProblemReporter, AReportFolderHoldsWhatHelpsAndIsZippedBesideItself)
{
    QTemporaryDir chosen;
    UserDefaults defaults(chosen.filePath(QStringLiteral("settings.json")));
    defaults.setInteger(QStringLiteral("LWNumberOfLeitnerBoxes"), 5);
    // Stored client identifiers (a mirror's own) are secrets: the report leaves them out.
    defaults.setString(QStringLiteral("LWCramClientId"), QStringLiteral("cram-secret-4711"));
    defaults.setString(QStringLiteral("LWQuizletClientId"), QStringLiteral("quizlet-secret-0815"));
    // Written and closed before the session starts, because its copy is expected in the folder
    // right after the start.
    QFile log(chosen.filePath(QStringLiteral("Lernwick.log")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("earlier lines\n");
    log.close();
    Delegate delegate;
    delegate.logPath = log.fileName();

    PMProblemReporter reporter;
    reporter.setClock([] { return kStart; });
    reporter.setUserDefaults(&defaults);
    QStringList zipped;
    // Notes both paths and writes two bytes, so the reporter sees a successful packing without a
    // real archive.
    reporter.setArchiver([&](const QString& folder, const QString& zip) {
        zipped << folder << zip;
        QFile file(zip);
        return file.open(QIODevice::WriteOnly) && file.write("PK") == 2;
    });
    PMLogger logger;
    // Starts low, so that the rise to 3 can be seen as the session's doing.
    logger.setMaxLogLevel(1);
    reporter.startNewSessionWithDelegate(&delegate, chosen.path(), &logger);

    const QString folder = chosen.filePath(QStringLiteral("Report 14-05-09 2015-03-03"));
    EXPECT_EQ(reporter.reportPath(), folder);
    EXPECT_EQ(logger.maxLogLevel(), 3);
    EXPECT_TRUE(reporter.isVisible());
    EXPECT_TRUE(reporter.isCapturingOutput());
    std::fputs("to standard error\n", stderr);
    // Pushes the text out to the descriptor while it still leads to the report's file.
    std::fflush(stderr);
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // Sorting by name puts the capital L before the small letters. custom_delegate.txt is not
    // there yet; it comes with prepareReport().
    EXPECT_EQ(files,
        (QStringList { QStringLiteral("Lernwick.log"), QStringLiteral("app.txt"), QStringLiteral("messagebacklog.txt"),
            QStringLiteral("stderr.txt"), QStringLiteral("stdout.txt"), QStringLiteral("system.txt"),
            QStringLiteral("userdefaults.txt") }));
    const QByteArray settings = fileText(folder + QStringLiteral("/userdefaults.txt"));
    EXPECT_TRUE(settings.contains("LWNumberOfLeitnerBoxes = 5"));
    // The key names must be missing as well as the values; the check for the ordinary setting
    // above shows that the file was written.
    EXPECT_FALSE(settings.contains("ClientId")) << settings.constData();
    EXPECT_FALSE(settings.contains("secret")) << settings.constData();
    EXPECT_TRUE(fileText(folder + QStringLiteral("/app.txt")).contains("CFBundleIdentifier = "));
    EXPECT_TRUE(fileText(folder + QStringLiteral("/system.txt")).contains("Number of CPUs: "));
    EXPECT_EQ(fileText(folder + QStringLiteral("/Lernwick.log")), "earlier lines\n");

    // A second start while the window shows does nothing.
    reporter.startNewSessionWithDelegate(&delegate, chosen.path(), &logger);
    // Still one folder, so the second call did not begin another report.
    EXPECT_EQ(QDir(chosen.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // Screenshots end with the "Ping", asked for through the sound layer at full volume.
    ASSERT_NE(reporter.screenshotSound(), nullptr);
    EXPECT_EQ(reporter.screenshotSound()->name(), QStringLiteral("Ping"));
    // The spy must be attached before the screenshot is taken, or the signal would be missed.
    QSignalSpy pinged(reporter.screenshotSound(), &Sound::played);
    reporter.captureScreenshot();
    ASSERT_EQ(pinged.size(), 1);
    EXPECT_EQ(pinged.at(0).at(0).toDouble(), 1.0);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Screen shot 14-05-09 2015-03-03 - display 1 .jpg")));

    // Ends the capture first, so that the output files are complete when the folder is packed.
    // Success moves the window from step 1 to step 2.
    reporter.prepareReport();
    EXPECT_FALSE(reporter.isCapturingOutput());
    EXPECT_TRUE(fileText(folder + QStringLiteral("/stderr.txt")).contains("to standard error\n"));
    EXPECT_EQ(fileText(folder + QStringLiteral("/custom_delegate.txt")), "2 open documents");
    EXPECT_EQ(zipped, (QStringList { folder, folder + QStringLiteral(".zip") }));
    EXPECT_EQ(reporter.zipPath(), folder + QStringLiteral(".zip"));
    EXPECT_EQ(reporter.currentStep(), 2);
    reporter.closeWindow();
}

TEST(PMProblemReporter, WithoutAZipTheFolderIsShownAndAMissingFolderStartsNothing)
{
    QTemporaryDir chosen;
    PMProblemReporter reporter;
    reporter.setClock([] { return kStart; });
    QStringList revealed;
    reporter.setRevealer([&](const QString& path) { revealed << path; });
    // Reports failure, so the reporter must fall back to showing the folder and stay at step 1.
    reporter.setArchiver([](const QString&, const QString&) { return false; });
    reporter.startNewSessionWithCustomData(QStringLiteral("custom text"), chosen.path(), nullptr);
    EXPECT_EQ(fileText(reporter.reportPath() + QStringLiteral("/custom.txt")), "custom text");
    // No logger was passed, so there is no backlog to write.
    EXPECT_FALSE(QFile::exists(reporter.reportPath() + QStringLiteral("/messagebacklog.txt")));
    reporter.prepareReport();
    EXPECT_EQ(revealed, QStringList { reporter.reportPath() });
    EXPECT_EQ(reporter.currentStep(), 1);
    // The sheet itself says that there is no zip, and where the files are.
    const auto* problem = reporter.findChild<QLabel*>(QStringLiteral("packingProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().contains(reporter.reportPath())) << problem->text().toStdString();
    EXPECT_FALSE(reporter.isCapturingOutput());
    reporter.closeWindow();

    // The chosen folder must exist: no parents are made, and the user is told.
    PMProblemReporter other;
    // The parent "gone" does not exist either, so creating the report would need the whole path to
    // be made.
    other.startNewSessionWithCustomData(std::nullopt, chosen.filePath(QStringLiteral("gone/deeper")), nullptr);
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(other.isCapturingOutput());
    // The message box does not block the call, so it is looked for among the visible top-level
    // windows.
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(widget); b && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    // Closed so that a later search for a visible box does not find this one.
    box->close();
}

TEST(PMOutputCapture, OutputGoesToTheReportWhileCapturedAndBackToWhereItWentBefore)
{
    // The test's own standard error is put aside and a pipe stands in for it, so that what comes back
    // after a capture can be read.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Keeps the way back to the real standard error, which is restored before the pipe is read.
    const int testStderr = ::dup(STDERR_FILENO);
    ::dup2(pipeEnds[1], STDERR_FILENO);
    ::close(pipeEnds[1]);

    QTemporaryDir first;
    QTemporaryDir second;
    // Writes to the descriptor directly, so no stdio buffer can carry text over from one target to
    // the next.
    const auto say = [](const char* text) { (void)::write(STDERR_FILENO, text, std::strlen(text)); };
    PMOutputCapture capture;
    ASSERT_TRUE(capture.start(first.filePath(QStringLiteral("out")), first.filePath(QStringLiteral("err"))));
    say("a");
    // A second capture while one runs changes nothing, so giving back still reaches the pipe.
    EXPECT_FALSE(capture.start(second.filePath(QStringLiteral("out")), second.filePath(QStringLiteral("err"))));
    say("b");
    capture.restore();
    say("c");
    ASSERT_TRUE(capture.start(second.filePath(QStringLiteral("out")), second.filePath(QStringLiteral("err"))));
    say("d");
    capture.restore();
    // A second restore must change nothing; the "e" that follows still has to reach the pipe.
    capture.restore();
    say("e");

    ::dup2(testStderr, STDERR_FILENO);
    ::close(testStderr);
    char received[16] = {};
    // The last writing end was closed when standard error was put back, so this read cannot block
    // even if nothing arrived. Both letters are already in the pipe by now.
    const ssize_t count = ::read(pipeEnds[0], received, sizeof received - 1);
    ::close(pipeEnds[0]);
    // "a" and "b" went to the first capture, "c" came back to the pipe, "d" went to the second
    // capture and "e" came back again. A failed read of -1 is taken as length 0.
    EXPECT_EQ(QByteArray(received, int(std::max<ssize_t>(count, 0))), "ce");
    EXPECT_EQ(fileText(first.filePath(QStringLiteral("err"))), "ab");
    EXPECT_EQ(fileText(second.filePath(QStringLiteral("err"))), "d");
    // If one of the files cannot be opened, the start fails as a whole and nothing remains
    // redirected.
    EXPECT_FALSE(capture.start(first.filePath(QStringLiteral("no/such/out")), first.filePath(QStringLiteral("err"))));
    EXPECT_FALSE(capture.isCapturing());
}

TEST(PMProblemReporter, ClosingTheWindowEndsTheCapture)
{
    QTemporaryDir chosen;
    PMProblemReporter reporter;
    int calls = 0;
    // Moves on a second with each call, so the second session gets a folder name of its own.
    reporter.setClock([&] { return kStart.addSecs(++calls); });
    reporter.startNewSessionWithCustomData(std::nullopt, chosen.path(), nullptr);
    const QString first = reporter.reportPath();
    reporter.closeWindow();
    EXPECT_FALSE(reporter.isCapturingOutput());
    std::fputs("after closing\n", stderr);
    // The flush matters: text left in a buffer would make the check below pass without proving
    // anything.
    std::fflush(stderr);
    EXPECT_FALSE(fileText(first + QStringLiteral("/stderr.txt")).contains("after closing"));
    reporter.startNewSessionWithCustomData(std::nullopt, chosen.path(), nullptr);
    EXPECT_NE(reporter.reportPath(), first);
    EXPECT_TRUE(reporter.isCapturingOutput());
    reporter.closeWindow();
}

TEST(PMProblemReporter, ACrashLeavesItsSignalAndBacktraceInTheReport)
{
    // The death test's child runs this test again from the start: it finds the parent's folder in the
    // environment instead of making one of its own.
    const char* const kFolderVariable = "PM_CRASH_TEST_REPORT_FOLDER";
    QString folder = qEnvironmentVariable(kFolderVariable);
    std::optional<QTemporaryDir> chosen;
    // The parent finds the variable empty, makes the folder and exports its path; the child
    // inherits the variable and skips this block.
    if (folder.isEmpty()) {
        chosen.emplace();
        folder = chosen->path();
        qputenv(kFolderVariable, QFile::encodeName(folder));
    }
    // The process must still die of the original signal after the report is written, so the
    // handler may not swallow it.
    EXPECT_EXIT(crashWithReport(folder), ::testing::KilledBySignal(SIGSEGV), "");
    // Removed so that a repeated run in this process makes a fresh folder.
    qunsetenv(kFolderVariable);
    const QByteArray report = fileText(folder + QStringLiteral("/Report 14-05-09 2015-03-03/stderr.txt"));
    EXPECT_TRUE(report.contains("Caught signal: 11\nBacktrace:\n")) << report.toStdString();
    // The frames of the failing thread follow, at most the reported number of them.
    const QByteArray frames = report.mid(report.indexOf("Backtrace:\n") + 11);
    EXPECT_TRUE(frames.contains("PMPRSignalHandler")) << report.toStdString();
    EXPECT_GE(frames.count('\n'), 4);
    EXPECT_LE(frames.count('\n'), PMPRUncaughtExceptionHandlerReportAddressCount);
}

TEST(PMPRSignalHandler, BeyondTheLimitASignalStillEndsTheProcessAndBrokenPipesAreHarmless)
{
    // The eleventh fault is not reported, but it ends the process instead of faulting forever.
    EXPECT_EXIT(
        {
            PMPRInstallHandlers();
            PMRPUncaughtExceptionCount = PMRPUncaughtExceptionMaximum;
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;
        },
        ::testing::KilledBySignal(SIGSEGV), ::testing::Not(::testing::HasSubstr("Caught signal")));
    // Exit code 7 is reached only if the process outlives both a raised SIGPIPE and a write to a
    // pipe whose reading end is closed.
    EXPECT_EXIT(
        {
            PMPRInstallHandlers();
            std::raise(SIGPIPE);
            int ends[2];
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                (void)::write(ends[1], "x", 1);
            }
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    // An exception that leaves a noexcept function calls std::terminate. The report must name the
    // exception's text, and the process must end with SIGABRT.
    EXPECT_EXIT(
        {
            PMPRInstallHandlers();
            const auto thrower = [] { throw std::runtime_error("lost"); };
            [&]() noexcept { thrower(); }();
        },
        ::testing::KilledBySignal(SIGABRT), "Uncaught exception: .*lost\nBacktrace:\n");
}

namespace {
// Volatile, so the compiler cannot conclude that the recursion has no end and treat it as
// undefined.
volatile bool g_keepRecursing = true;
int overflowTheStack(int depth)
{
    // At 4096 bytes a level, 256 levels use up at least one MiB of stack.
    volatile char frame[4096];
    frame[0] = char(depth);
    // The addition after the call keeps the frame in use, so the recursion cannot be turned into a
    // loop.
    return g_keepRecursing ? overflowTheStack(depth + 1) + frame[0] : 0;
}
} // namespace

TEST(PMPRSignalHandler, AStackOverflowOnAWorkerThreadIsReported)
{
    // A thread started after the install has an alternate stack of its own.
    EXPECT_EXIT(
        {
            PMPRInstallHandlers();
            bool hasStack = false;
            std::thread([&] {
                stack_t current {};
                // With a null first argument the call merely asks for the current state.
                // SS_DISABLE would mean that this thread has no alternate stack.
                hasStack = ::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
            }).join();
            std::_Exit(hasStack ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // An overflowed stack has no room for the handler. Without the alternate one the process would
    // still die of SIGSEGV, but with no report.
    EXPECT_EXIT(
        {
            PMPRInstallHandlers();
            std::thread([] { (void)overflowTheStack(0); }).join();
        },
        ::testing::KilledBySignal(SIGSEGV), "Caught signal: 11\nBacktrace:\n");
}

TEST(PMProblemReporter, AcceptableFoldersAndBacktraces)
{
    QTemporaryDir root;
    // Blanks, tabs and letter case do not count and the German ending is accepted, but the name
    // must match as a whole: one more "s" or a file suffix rules it out, and so does being a plain
    // file.
    const struct {
        const char* name;
        bool folder;
        bool acceptable;
    } cases[] = {
        { "Problem Report", true, true },
        { " problem  REPORT\t", true, true },
        { "ProblemBericht", true, true },
        { "Problem Reports", true, false },
        { "problemreport.txt", true, false },
        { "problemreport", false, false },
    };
    for (const auto& c : cases) {
        const QString path = root.filePath(QString::fromLatin1(c.name));
        if (c.folder)
            ASSERT_TRUE(QDir().mkdir(path));
        else
            ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
        EXPECT_EQ(PMProblemReporter::isAcceptableProblemReportDirectory(path), c.acceptable) << c.name;
        c.folder ? QDir(path).removeRecursively() : QFile::remove(path);
    }
    // The name fits, but nothing exists at that path.
    EXPECT_FALSE(PMProblemReporter::isAcceptableProblemReportDirectory(root.filePath(QStringLiteral("ProblemReport"))));
    EXPECT_LE(PMProblemReporter::backtrace().size(), PMPRUncaughtExceptionHandlerReportAddressCount);
    EXPECT_FALSE(PMProblemReporter::backtrace().isEmpty());
}

TEST(PMExceptionReportingApplication, AnExceptionFromAnEventHandlerIsReportedAndTheApplicationGoesOn)
{
    QTemporaryDir folder;
    PMOutputCapture capture;
    // The report goes to standard error, so it is caught in a file where it can be read.
    ASSERT_TRUE(capture.start(folder.filePath(QStringLiteral("out")), folder.filePath(QStringLiteral("err"))));
    const bool delivered = PMExceptionReportingApplication::deliverReportingExceptions(
        []() -> bool { throw std::runtime_error("handler failed"); });
    const bool ordinary = PMExceptionReportingApplication::deliverReportingExceptions([] { return true; });
    // Given back before the checks, so that a failing one prints to the test's own output.
    capture.restore();
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(ordinary);
    const QByteArray report = fileText(folder.filePath(QStringLiteral("err")));
    EXPECT_TRUE(report.contains("Uncaught exception: ")) << report.toStdString();
    EXPECT_TRUE(report.contains("handler failed\nBacktrace:\n")) << report.toStdString();
}
