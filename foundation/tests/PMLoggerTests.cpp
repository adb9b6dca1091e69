/*
 * Exercises the logger through its three outputs: an in-memory backlog, the system log and an
 * optional file. The fixture builds a logger from stored defaults and a key lookup, while a
 * capture object swaps the process-wide system log sink for a list, so a test can compare both
 * views of the same line. Recording in the backlog does not depend on the log level, which is why
 * most checks read the newest backlog entry at index 0. A capture has to exist before the lines it
 * should see are logged, and it puts the former sink back when it goes out of scope.
 */
#include "PMLogger.h"
#include "SystemLog.h"
#include "UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Collects what would have reached the system log while it lives.
class SystemLogCapture {
public:
    // Installing a sink returns the one it replaces, which is kept for the destructor. The lambda
    // holds this object's address, so the capture must stay in place for as long as its sink is
    // installed.
    SystemLogCapture()
        : m_previous(setSystemLogSink([this](const QString& line) {
            // Writer threads in the concurrency test can reach this sink at the same time, and
            // appending to a QStringList is not thread-safe.
            std::lock_guard lock(m_mutex);
            m_lines << line;
        }))
    {
    }
    // The body runs before the members are destroyed, so the sink that points at them is replaced
    // while they still exist.
    ~SystemLogCapture() { setSystemLogSink(m_previous); }

    // Returns a copy made under the lock, so the caller can examine it while other threads go on
    // logging.
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
    // Declared last on purpose: members are initialised in declaration order, so the mutex and the
    // list already exist when the initialiser installs a sink that uses them.
    SystemLogSink m_previous;
};

class PMLoggerTest : public ::testing::Test {
protected:
    // A logger over fresh defaults and the given information keys.
    std::unique_ptr<PMLogger> makeLogger(const QVariantMap& defaultsValues = {}, const QVariantMap& info = {})
    {
        // The defaults belong to the fixture because the logger is constructed from a reference to
        // them. Another call to this helper destroys the previous defaults, so the loops below
        // drop their logger before they build the next one.
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        for (auto it = defaultsValues.cbegin(); it != defaultsValues.cend(); ++it)
            m_defaults->setObject(it.key(), it.value());
        // The map is captured by value because the default argument is a temporary that is gone
        // once this function returns. A missing key yields nullopt rather than an invalid
        // QVariant, which keeps absent apart from present but empty.
        return std::make_unique<PMLogger>(*m_defaults, [info](const QString& key) -> std::optional<QVariant> {
            if (!info.contains(key))
                return std::nullopt;
            return info.value(key);
        });
    }

    QTemporaryDir m_dir;
    // Destroyed before m_dir, as members go in reverse order, so the defaults are gone by the time
    // their folder is removed.
    std::unique_ptr<UserDefaults> m_defaults;
};

// The two flags are looked up in the user defaults, while the level and the backlog size come from
// the information keys.
const QString kEnable = QStringLiteral("PMEnableDebugLogging");
const QString kSpecial = QStringLiteral("DebugLoggingEnabled");
const QString kLevel = QStringLiteral("PMConfigLogLevel");
const QString kSize = QStringLiteral("PMConfigMessageBacklogSize");

} // namespace

TEST_F(PMLoggerTest, ConstructionReadsTheConfiguration)
{
    struct Case {
        const char* name;
        QVariantMap defaults;
        QVariantMap info;
        qint32 maxLogLevel;
        qint64 backlogSize;
        bool announcesSpecialSetting;
    };
    // Without configuration the level is 2 and the backlog holds 10 lines, which is also the lower
    // limit: 5 becomes 10 and 500 stays. Text is read as a leading number, so "  42 lines" gives
    // 42 and "high" gives 0. Either flag sets the level to 3 whatever the configured level is,
    // raising 1 and lowering 5.
    const Case cases[] = {
        { "nothing configured", {}, {}, 2, 10, false },
        { "small backlog raised", {}, { { kSize, QStringLiteral("5") } }, 2, 10, false },
        { "zero backlog raised", {}, { { kSize, QStringLiteral("0") } }, 2, 10, false },
        { "large backlog kept", {}, { { kSize, QStringLiteral("500") } }, 2, 500, false },
        { "numeric backlog", {}, { { kSize, 500 } }, 2, 500, false },
        { "backlog text with blanks", {}, { { kSize, QStringLiteral("  42 lines") } }, 2, 42, false },
        { "level text", {}, { { kLevel, QStringLiteral("1") } }, 1, 10, false },
        { "level without digits", {}, { { kLevel, QStringLiteral("high") } }, 0, 10, false },
        { "level minus one lets all through", {}, { { kLevel, QStringLiteral("-1") } }, -1, 10, false },
        { "level beyond 32 bits saturates", {}, { { kLevel, QStringLiteral("99999999999") } }, 2147483647, 10, false },
        { "enable flag wins over level", { { kEnable, true } }, { { kLevel, QStringLiteral("1") } }, 3, 10, false },
        { "enable flag as NO text", { { kEnable, QStringLiteral("NO") } }, { { kLevel, QStringLiteral("1") } }, 1, 10,
            false },
        { "special setting lowers to 3", { { kSpecial, true } }, { { kLevel, QStringLiteral("5") } }, 3, 10, true },
        { "special setting with enable flag", { { kSpecial, true }, { kEnable, true } }, {}, 3, 10, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must precede the logger, because the announcement of the special setting is logged
        // during construction.
        SystemLogCapture capture;
        const auto logger = makeLogger(c.defaults, c.info);
        EXPECT_EQ(logger->maxLogLevel(), c.maxLogLevel);
        EXPECT_EQ(logger->messageBacklogSize(), c.backlogSize);
        const QStringList backlog = logger->messageBacklog();
        if (c.announcesSpecialSetting) {
            // Stops the test on a wrong size, since calling first() on an empty list is not
            // allowed.
            ASSERT_EQ(backlog.size(), 1);
            // The comparison ends before the line number, which would change with edits to the
            // logger's source.
            EXPECT_TRUE(backlog.first().startsWith(QStringLiteral(
                " INFO| Enabling debug logging based on special setting: DebugLoggingEnabled |PMLogger.cpp:")))
                << backlog.first().toStdString();
            EXPECT_EQ(capture.lines(), backlog);
        } else {
            EXPECT_TRUE(backlog.isEmpty());
            EXPECT_TRUE(capture.lines().isEmpty());
        }
    }
}

TEST_F(PMLoggerTest, LineTextIsExact)
{
    struct Case {
        QString message;
        PMLogLevel level;
        QString file;
        QString function;
        int line;
        QString expected;
    };
    const QString function = QStringLiteral("bool LWDoc::open()");
    // The label is padded on the left to five characters, and values outside the four levels show
    // as question marks. Folders are cut from the path but inner dots stay, so "/x.y.mm" becomes
    // "x.y.mm". The line number carries no digit grouping even at 1000000.
    const Case cases[] = {
        { QStringLiteral("Cannot open"), PMLogLevelError, QStringLiteral("/src/model/LWDoc.cpp"), function, 42,
            QStringLiteral("ERROR| Cannot open |LWDoc.cpp:42| bool LWDoc::open()") },
        { QStringLiteral("w"), PMLogLevelWarning, QStringLiteral("a/b.cpp"), QStringLiteral("f"), 1,
            QStringLiteral(" WARN| w |b.cpp:1| f") },
        { QStringLiteral("i"), PMLogLevelInfo, QStringLiteral("plain.h"), QStringLiteral("f"), 7,
            QStringLiteral(" INFO| i |plain.h:7| f") },
        { QStringLiteral("d"), PMLogLevelDebug, QStringLiteral("/x.y.mm"), QStringLiteral("f"), 1000000,
            QStringLiteral("DEBUG| d |x.y.mm:1000000| f") },
        { QStringLiteral("odd"), PMLogLevel(7), QStringLiteral("/a/f.cpp"), QStringLiteral("g"), 3,
            QStringLiteral("?????| odd |f.cpp:3| g") },
        { QStringLiteral("minus"), PMLogLevel(-1), QStringLiteral("f.cpp"), QStringLiteral("g"), 3,
            QStringLiteral("?????| minus |f.cpp:3| g") },
        // Never a format string: percent signs and placeholders stay as they are.
        { QStringLiteral("100% %@ %s %1"), PMLogLevelError, QStringLiteral("f.cpp"), QStringLiteral("g"), 3,
            QStringLiteral("ERROR| 100% %@ %s %1 |f.cpp:3| g") },
    };
    const auto logger = makeLogger();
    for (const Case& c : cases) {
        logger->log(c.message, c.level, c.file, c.function, c.line);
        // value(0) gives an empty string when nothing was recorded, so a lost line fails the
        // comparison instead of crashing. The debug line is found here too, although the default
        // maximum of 2 keeps it out of the system log.
        EXPECT_EQ(logger->messageBacklog().value(0), c.expected);
    }
}

TEST_F(PMLoggerTest, LevelGatesOnlyTheSystemLog)
{
    struct Case {
        qint32 maxLogLevel;
        PMLogLevel level;
        bool reachesSystemLog;
    };
    // The expected results match an unsigned comparison of level and maximum. As a 32-bit value -1
    // is 4294967295, so a level of -1 is blocked at maximum 3, where a signed comparison would let
    // it pass, and a maximum of -1 admits everything listed.
    const Case cases[] = {
        { 2, PMLogLevelDebug, false },
        { 3, PMLogLevelDebug, true },
        { 2, PMLogLevelInfo, true },
        { 0, PMLogLevelError, true },
        { 0, PMLogLevelWarning, false },
        { 2, PMLogLevel(7), false },
        { 7, PMLogLevel(7), true },
        { 3, PMLogLevel(-1), false },
        { -1, PMLogLevel(-1), true },
        { -1, PMLogLevelDebug, true },
    };
    const auto logger = makeLogger();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.maxLogLevel << " level " << quint32(c.level));
        // A new capture for each case starts with an empty list, so the comparison below sees this
        // case's line or nothing.
        SystemLogCapture capture;
        logger->setMaxLogLevel(c.maxLogLevel);
        logger->log(QStringLiteral("gated"), c.level, QStringLiteral("f.cpp"), QStringLiteral("g"), 1);
        const QString line = logger->messageBacklog().value(0);
        EXPECT_TRUE(line.contains(QStringLiteral("| gated |")));
        // Uses the backlog line as the expectation, which also proves that both outputs receive
        // identical text.
        EXPECT_EQ(capture.lines(), c.reachesSystemLog ? QStringList { line } : QStringList {});
    }
}

TEST_F(PMLoggerTest, BacklogKeepsTheNewestLinesFirst)
{
    const auto logger = makeLogger();
    const auto logNumbered = [&](int n) {
        logger->log(QStringLiteral("line %1").arg(n), PMLogLevelDebug, QStringLiteral("f.cpp"), QStringLiteral("g"), n);
    };
    const auto messageNumbers = [&] {
        QList<int> numbers;
        for (const QString& line : logger->messageBacklog())
            numbers << line.section(QLatin1Char('|'), 1, 1).trimmed().mid(5).toInt();
        return numbers;
    };

    for (int n = 1; n <= 11; ++n)
        logNumbered(n);
    EXPECT_EQ(messageNumbers(), (QList<int> { 11, 10, 9, 8, 7, 6, 5, 4, 3, 2 }));

    // Size 0 stops recording but keeps what is there.
    logger->setMessageBacklogSize(0);
    logNumbered(12);
    EXPECT_EQ(messageNumbers().size(), 10);
    EXPECT_EQ(messageNumbers().first(), 11);

    // A smaller size trims at the next line.
    logger->setMessageBacklogSize(3);
    EXPECT_EQ(messageNumbers().size(), 10);
    logNumbered(13);
    EXPECT_EQ(messageNumbers(), (QList<int> { 13, 11, 10 }));
}

TEST_F(PMLoggerTest, LogFileAppendsLinesUpToItsOwnLevel)
{
    const QString path = m_dir.filePath(QStringLiteral("app.log"));
    {
        // The inner scope closes this file, and so flushes its text, before the logger opens the
        // same path. The text shows later that opening appends rather than truncates.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("earlier\n");
    }
    const auto logger = makeLogger();
    // The file has a level of its own: the information line below passes the logger's default
    // maximum of 2 but is left out of the file, whose limit here is a warning.
    logger->logToFile(path, PMLogLevelWarning);
    logger->log(QStringLiteral("e"), PMLogLevelError, QStringLiteral("f.cpp"), QStringLiteral("g"), 1);
    logger->log(QStringLiteral("i"), PMLogLevelInfo, QStringLiteral("f.cpp"), QStringLiteral("g"), 2);
    logger->log(QStringLiteral("w ü"), PMLogLevelWarning, QStringLiteral("f.cpp"), QStringLiteral("g"), 3);

    // A file that cannot be opened keeps the earlier one, but its level is stored all the same.
    const QString bad = m_dir.filePath(QStringLiteral("missing/folder/app.log"));
    logger->logToFile(bad, PMLogLevelInfo);
    EXPECT_TRUE(logger->messageBacklog().value(0).startsWith(
        QStringLiteral("ERROR| Error opening log file: ") + bad + QStringLiteral(" |PMLogger.cpp:")));
    // Reaches the file although the same level was skipped before, because the failed call still
    // stored the information level.
    logger->log(QStringLiteral("i2"), PMLogLevelInfo, QStringLiteral("f.cpp"), QStringLiteral("g"), 4);

    // The logger is still alive and has the file open, so its lines must already have been written
    // out, not left in a buffer.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Five lines end in a newline, and splitting adds an empty sixth piece after the last one. The
    // failure message about the bad path is among the five, since an error passes the file's level
    // and the earlier file is still in use.
    ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("earlier"));
    EXPECT_EQ(lines[1], QStringLiteral("ERROR| e |f.cpp:1| g"));
    EXPECT_EQ(lines[2], QStringLiteral(" WARN| w ü |f.cpp:3| g"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("ERROR| Error opening log file: ") + bad + QStringLiteral(" |")));
    EXPECT_EQ(lines[4], QStringLiteral(" INFO| i2 |f.cpp:4| g"));
    EXPECT_EQ(lines[5], QString());
}

TEST(PMLoggerShared, MacrosPassTheCallersPosition)
{
    SystemLogCapture capture;
    PMLogger& logger = PMLogger::sharedInstance();
    EXPECT_EQ(&logger, &PMLogger::sharedInstance());
    // Holds the number of the line right after this one, so the macro call must stay directly
    // below.
    const int line = __LINE__ + 1;
    PMLOG_ERROR(QStringLiteral("from the macro"));
    const QString expected
        = QStringLiteral("ERROR| from the macro |PMLoggerTests.cpp:") + QString::number(line) + QStringLiteral("| ");
    // The shared instance outlives a single test and may hold lines from elsewhere, hence the look
    // at the newest entry instead of the backlog's size.
    const QString recorded = logger.messageBacklog().value(0);
    EXPECT_TRUE(recorded.startsWith(expected)) << recorded.toStdString();
    // GoogleTest places the code of a test in a method called TestBody, which is therefore the
    // function name the macro picks up.
    EXPECT_TRUE(recorded.contains(QStringLiteral("TestBody"))) << recorded.toStdString();
    EXPECT_EQ(capture.lines().value(0), recorded);
}

TEST_F(PMLoggerTest, ConcurrentLoggingKeepsWholeLines)
{
    SystemLogCapture capture;
    const auto logger = makeLogger({}, { { kSize, 100 } });
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 400;
    std::atomic<bool> stop { false };

    // Copies the backlog and flips the maximum between 2 and 3 while the writers run, so reads,
    // setting changes and logging overlap.
    std::thread reader([&] {
        while (!stop.load()) {
            const QStringList copy = logger->messageBacklog();
            EXPECT_LE(copy.size(), 100);
            logger->setMaxLogLevel(logger->maxLogLevel() == 2 ? 3 : 2);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop changes it while earlier
        // threads are still running.
        writers.emplace_back([&, t] {
            for (int i = 0; i < kLinesPerThread; ++i)
                logger->log(QStringLiteral("t%1 n%2").arg(t).arg(i), PMLogLevel(i % 4), QStringLiteral("f.cpp"),
                    QStringLiteral("g"), i);
        });
    }
    for (std::thread& w : writers)
        w.join();
    // Set after the writers are joined, so the reader is active throughout their work. Both joins
    // must come before the end of the test, as the threads use its local variables and destroying
    // a joinable std::thread ends the process.
    stop = true;
    reader.join();

    const QStringList backlog = logger->messageBacklog();
    ASSERT_EQ(backlog.size(), 100);
    // Neither message nor function contains a bar here, so a whole line has exactly three; lines
    // mixed together or cut short would change the count.
    for (const QString& line : backlog)
        EXPECT_EQ(line.count(QLatin1Char('|')), 3) << line.toStdString();
    // Errors and warnings pass at either maximum.
    EXPECT_GE(capture.lines().size(), kThreads * kLinesPerThread / 2);
}

TEST_F(PMLoggerTest, OutsideTextNeverStartsALineOfItsOwn)
{
    struct Case {
        QString message;
        QString shown;
    };
    // Line breaks and other control characters are turned into visible escapes, including the
    // Unicode line and paragraph separators. Tabs, accented letters and bars pass unchanged, so a
    // newline followed by text that looks like a log entry stays inside its own line.
    const Case cases[] = {
        { QStringLiteral("a\nERROR| forged |x.cpp:1| f"), QStringLiteral("a\\nERROR| forged |x.cpp:1| f") },
        { QStringLiteral("cr\r only"), QStringLiteral("cr\\r only") },
        { QStringLiteral("nul") + QChar(0) + QStringLiteral("esc\x1b[2J bell\x07"),
            QStringLiteral("nul\\x00esc\\x1b[2J bell\\x07") },
        { QStringLiteral("del\x7f c1") + QChar(0x85) + QStringLiteral(" ls") + QChar(0x2028) + QChar(0x2029),
            QStringLiteral("del\\x7f c1\\x85 ls\\u2028\\u2029") },
        { QStringLiteral("tab\tand üñï €"), QStringLiteral("tab\tand üñï €") },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.log"));
    SystemLogCapture capture;
    const auto logger = makeLogger();
    // The maximum and the file level are both 3, so the warnings below reach all three outputs and
    // can be compared in each.
    logger->setMaxLogLevel(3);
    logger->logToFile(path, 3);
    for (const Case& c : cases) {
        logger->log(c.message, PMLogLevelWarning, QStringLiteral("f.cpp"), QStringLiteral("g"), 3);
        const QString expected = QStringLiteral(" WARN| ") + c.shown + QStringLiteral(" |f.cpp:3| g");
        EXPECT_EQ(logger->messageBacklog().value(0), expected);
        // The capture appends, so its newest line is the last, whereas the backlog has its newest
        // line first.
        EXPECT_EQ(capture.lines().value(capture.lines().size() - 1), expected);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), qsizetype(std::size(cases))) << "one line per call";
}

TEST_F(PMLoggerTest, LongMessagesAndExcerptsAreBounded)
{
    const QString huge(100000, QLatin1Char('z'));
    const auto logger = makeLogger();
    logger->log(huge, PMLogLevelDebug, QStringLiteral("f.cpp"), QStringLiteral("g"), 3);
    const QString line = logger->messageBacklog().value(0);
    // The allowance of 100 covers what surrounds the shortened message: the level label, the
    // position and the note with the original length.
    EXPECT_LT(line.size(), PMLogger::kMaximumMessageLength + 100);
    EXPECT_TRUE(line.contains(QStringLiteral("… (100000 characters)")));

    EXPECT_EQ(PMLogger::logExcerpt(QStringLiteral("short\n")), QStringLiteral("short\\n"));
    EXPECT_EQ(PMLogger::logExcerpt(QStringLiteral("abcdef"), 3), QStringLiteral("abc… (6 characters)"));
    // A character outside the basic plane is never cut in half.
    EXPECT_EQ(PMLogger::logExcerpt(QStringLiteral("a\U0001F600b"), 2), QStringLiteral("a… (4 characters)"));
}
