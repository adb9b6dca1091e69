#pragma once
// PMLogger: the one logger of a process.
//
// Every log call formats one line ("LABEL| message |File.cpp:42| function"), puts it at the front of
// an in-memory backlog of the newest lines, and writes it to the system log (systemLogLine of the
// platform core, which reaches standard error) when its level is not above maxLogLevel(). Every
// level, debug included, reaches the backlog, and the backlog is attached to support mails and
// problem reports: never log secrets (keys, tokens, credentials) at any level.
//
// One call is one line: the message is escaped (escapedForLogLine) before it is formatted, so a
// text from outside (a phone, a file, a server) can never start a line of its own or move the cursor
// of a terminal, and it is cut to kMaximumMessageLength characters. Callers that log a text from
// outside that may be long log an excerpt of it (logExcerpt).
//
// Optionally a log file can be attached with a maximum level of its own.
//
// Configuration is read once, at construction: the user defaults `PMEnableDebugLogging` and
// `DebugLoggingEnabled`, and the information keys `PMConfigLogLevel` and `PMConfigMessageBacklogSize`.
// The default constructor reads UserDefaults::standard() and BundleInfo; tests inject their own.
//
// Thread safety: any thread may log and change the properties at any time. The backlog and the
// log file are guarded by the logger's recursive lock; messageBacklog() returns a copy taken under
// that lock. The system-log write happens outside the lock, so lines of different threads may reach
// the system log in another order than the backlog.
//
// Callers log through the PMLOG_* macros below, which pass the caller's own source position.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QFile;
class UserDefaults;

// The level of a line. Callers pass one of the four named values; any other value is allowed and
// gets the label "?????". Levels compare as unsigned 32-bit numbers, so -1 is the highest level.
enum PMLogLevel : quint32 {
    PMLogLevelError = 0,
    PMLogLevelWarning = 1,
    PMLogLevelInfo = 2,
    PMLogLevelDebug = 3,
};

class PMLogger {
public:
    // Looks up an information key; nothing when the key is absent.
    using InfoLookup = std::function<std::optional<QVariant>(const QString& key)>;

    // Reads UserDefaults::standard() and the main bundle's information keys.
    PMLogger();
    // Reads the given defaults (only during construction) and information keys.
    PMLogger(const UserDefaults& defaults, const InfoLookup& info);
    ~PMLogger();

    PMLogger(const PMLogger&) = delete;
    PMLogger& operator=(const PMLogger&) = delete;

    // The process's logger, created on first use (thread-safe) and never destroyed, so that logging
    // stays safe during static destruction.
    static PMLogger& sharedInstance();

    // The longest message a line keeps (characters); a longer one is cut and says how long it was.
    static constexpr qsizetype kMaximumMessageLength = 4096;
    // The characters an excerpt of outside text keeps by default (logExcerpt).
    static constexpr qsizetype kDefaultExcerptLength = 80;

    // `text` with every control character written out: CR as "\r", LF as "\n", any other C0 control
    // but the tab, DEL and the C1 controls as "\xNN", the line and paragraph separators as "\uNNNN".
    static QString escapedForLogLine(const QString& text);
    // At most `length` characters of `text` (escaped), with "… (N characters)" when it was longer.
    static QString logExcerpt(const QString& text, qsizetype length = kDefaultExcerptLength);

    // Formats the line, records it in the backlog and writes it where its level allows. `file` is
    // the caller's source path (only its last component is shown), `function` the caller's function
    // name as the compiler spells it.
    void log(const QString& message, PMLogLevel level, const QString& file, const QString& function, int line);

    // Attaches a log file that lines up to `level` are appended to (UTF-8, one line feed after
    // each). The level is stored even when the file cannot be opened; an earlier file then stays.
    void logToFile(const QString& path, qint32 level);

    qint32 maxLogLevel() const { return m_maxLogLevel.load(std::memory_order_relaxed); }
    void setMaxLogLevel(qint32 level) { m_maxLogLevel.store(level, std::memory_order_relaxed); }

    // The number of lines the backlog keeps. A change takes effect at the next line; 0 or less
    // stops recording and keeps the lines recorded so far.
    qint64 messageBacklogSize() const { return m_messageBacklogSize.load(std::memory_order_relaxed); }
    void setMessageBacklogSize(qint64 size) { m_messageBacklogSize.store(size, std::memory_order_relaxed); }

    // A copy of the recorded lines, newest first.
    QStringList messageBacklog() const;

private:
    void appendToLogFile(const QString& line, PMLogLevel level);

    std::atomic<qint32> m_maxLogLevel { 2 };
    std::atomic<qint64> m_messageBacklogSize { 10 };
    std::atomic<qint32> m_logFileMaxLevel { 0 };
    std::atomic<bool> m_hasLogFile { false };

    mutable std::recursive_mutex m_mutex; // guards m_messageBacklog and m_logFile
    QStringList m_messageBacklog;
    std::unique_ptr<QFile> m_logFile;
};

#define PMLOG_AT_LEVEL(level, message)                                                                                 \
    PMLogger::sharedInstance().log(                                                                                    \
        (message), (level), QStringLiteral(__FILE__), QString::fromUtf8(Q_FUNC_INFO), __LINE__)
#define PMLOG_ERROR(message) PMLOG_AT_LEVEL(PMLogLevelError, message)
#define PMLOG_WARN(message) PMLOG_AT_LEVEL(PMLogLevelWarning, message)
#define PMLOG_INFO(message) PMLOG_AT_LEVEL(PMLogLevelInfo, message)
#define PMLOG_DEBUG(message) PMLOG_AT_LEVEL(PMLogLevelDebug, message)
