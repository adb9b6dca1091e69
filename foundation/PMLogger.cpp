/*
 * Turns each log call into one finished text and hands it in order to the backlog, the system log
 * and an attached file. The levels, the backlog size and the file flag are atomics, so they are
 * read without the lock; the mutex covers the list and the file pointer. The backlog takes lines
 * of every level, while the two outputs each compare the level with a maximum of their own.
 */
#include "PMLogger.h"

#include "BundleInfo.h"
#include "SystemLog.h"
#include "UserDefaults.h"

#include <QFile>
#include <algorithm>
#include <limits>

namespace {

const QString kEnableDebugLoggingKey = QStringLiteral("PMEnableDebugLogging");
const QString kDebugLoggingEnabledKey = QStringLiteral("DebugLoggingEnabled");
const QString kConfigLogLevelKey = QStringLiteral("PMConfigLogLevel");
const QString kConfigMessageBacklogSizeKey = QStringLiteral("PMConfigMessageBacklogSize");

constexpr qint32 kDefaultMaxLogLevel = 2;
constexpr qint32 kDebugMaxLogLevel = 3;
constexpr qint64 kMinimumBacklogSize = 10;
// A configured backlog size is trusted for trimming but not for an up-front allocation.
constexpr qint64 kMaximumBacklogReservation = 4096;

// Saturates instead of cutting off high bits: 4294967296 would narrow to 0 and let errors alone
// through, but here it becomes 2147483647.
qint32 int32FromInfoValue(const QVariant& value)
{
    const qint64 wide = UserDefaults::integerFromVariant(value);
    if (wide > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (wide < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(wide);
}

// Known labels are padded to five characters so that the columns of successive lines align.
QString labelForLevel(PMLogLevel level)
{
    switch (level) {
    case PMLogLevelError:
        return QStringLiteral("ERROR");
    case PMLogLevelWarning:
        return QStringLiteral(" WARN");
    case PMLogLevelInfo:
        return QStringLiteral(" INFO");
    case PMLogLevelDebug:
        return QStringLiteral("DEBUG");
    }
    return QStringLiteral("?????");
}

// The cast makes a maximum of -1 the largest unsigned value, so every level passes; a signed
// comparison would block them all.
bool levelPasses(PMLogLevel level, qint32 maximum)
{
    return quint32(level) <= quint32(maximum);
}

} // namespace

PMLogger::PMLogger()
    : PMLogger(UserDefaults::standard(), [](const QString& key) { return BundleInfo::value(key); })
{
}

// The level and backlog size must be set before the log call at the end, which already uses both.
// An empty lookup function is allowed and acts as if both information keys were absent.
PMLogger::PMLogger(const UserDefaults& defaults, const InfoLookup& info)
{
    // This default takes precedence: when it is on, the configured level is not even looked up.
    if (defaults.boolForKey(kEnableDebugLoggingKey)) {
        m_maxLogLevel = kDebugMaxLogLevel;
    } else {
        const std::optional<QVariant> configured = info ? info(kConfigLogLevelKey) : std::nullopt;
        m_maxLogLevel = configured ? int32FromInfoValue(*configured) : kDefaultMaxLogLevel;
    }

    const std::optional<QVariant> backlogSize = info ? info(kConfigMessageBacklogSizeKey) : std::nullopt;
    // An absent key counts as 0 and is raised to 10, as is a configured 4, while 50 stays.
    // Configuration therefore cannot switch recording off; setMessageBacklogSize can.
    const qint64 size = backlogSize ? UserDefaults::integerFromVariant(*backlogSize) : 0;
    m_messageBacklogSize = std::max(size, kMinimumBacklogSize);
    m_messageBacklog.reserve(qsizetype(std::min(m_messageBacklogSize.load(), kMaximumBacklogReservation)));

    if (defaults.boolForKey(kDebugLoggingEnabledKey)) {
        // Set, not raised: a larger configured level is lowered to debug.
        m_maxLogLevel = kDebugMaxLogLevel;
        // Logged into this logger, not the shared one, which may be the one under construction.
        log(QStringLiteral("Enabling debug logging based on special setting: ") + kDebugLoggingEnabledKey,
            PMLogLevelInfo, QStringLiteral(__FILE__), QString::fromUtf8(Q_FUNC_INFO), __LINE__);
    }
}

PMLogger::~PMLogger() = default;

PMLogger& PMLogger::sharedInstance()
{
    static PMLogger* instance = new PMLogger;
    return *instance;
}

QString PMLogger::escapedForLogLine(const QString& text)
{
    const auto needsEscape = [](char16_t u) {
        return (u < 0x20 && u != u'\t') || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
    };
    // Text with nothing to escape, the usual case, is returned without building a second string.
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return needsEscape(c.unicode()); }))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!needsEscape(u))
            escaped.append(c);
        else if (u == u'\r')
            escaped.append(QLatin1String("\\r"));
        else if (u == u'\n')
            escaped.append(QLatin1String("\\n"));
        else if (u <= 0xff)
            escaped.append(QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0')));
        else
            escaped.append(QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')));
    }
    return escaped;
}

QString PMLogger::logExcerpt(const QString& text, qsizetype length)
{
    length = std::max<qsizetype>(length, 0);
    if (text.size() <= length)
        return escapedForLogLine(text);
    // A character is never cut in half.
    qsizetype end = length;
    // With a length of 80 and a high surrogate at index 79, the cut moves to 79 so that the pair
    // is dropped whole.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    // Cutting comes before escaping, so an escape sequence is never split, but the result can be
    // longer than the requested length. The number shown is the unescaped size in UTF-16 units.
    return escapedForLogLine(text.left(end)) + QStringLiteral("… (%1 characters)").arg(text.size());
}

void PMLogger::log(const QString& message, PMLogLevel level, const QString& file, const QString& function, int line)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    const QString fileName = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const QString shown = message.size() > kMaximumMessageLength ? logExcerpt(message, kMaximumMessageLength)
                                                                  : escapedForLogLine(message);
    const QString text = labelForLevel(level) + QStringLiteral("| ") + shown + QStringLiteral(" |") + fileName
        + QLatin1Char(':') + QString::number(line) + QStringLiteral("| ") + function;

    {
        std::lock_guard lock(m_mutex);
        // The size is read once, so trimming uses one limit even if another thread changes it
        // meanwhile. After a change from 10 to 3, a full backlog grows to 11 lines here and then
        // loses 8.
        const qint64 size = messageBacklogSize();
        if (size > 0) {
            m_messageBacklog.prepend(text);
            while (m_messageBacklog.size() > size)
                m_messageBacklog.removeLast();
        }
    }

    if (levelPasses(level, maxLogLevel()))
        systemLogLine(text);

    // The flag spares threads the lock while no file is attached; appendToLogFile checks the
    // pointer again under the lock.
    if (m_hasLogFile.load())
        appendToLogFile(text, level);
}

void PMLogger::appendToLogFile(const QString& line, PMLogLevel level)
{
    std::lock_guard lock(m_mutex);
    if (!m_logFile || !levelPasses(level, m_logFileMaxLevel.load()))
        return;
    // A failed write loses the line for the file only; it is already in the backlog.
    m_logFile->write((line + QLatin1Char('\n')).toUtf8());
}

void PMLogger::logToFile(const QString& path, qint32 level)
{
    m_logFileMaxLevel = level;

    // Append mode creates a missing file and keeps an existing one; unbuffered so that every line
    // is on disk at once, even if the process dies right after.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        // The lock is not held yet. If an earlier file is attached, this line reaches it whatever
        // the new level is, since the error level 0 passes any maximum.
        log(QStringLiteral("Error opening log file: ") + path, PMLogLevelError, QStringLiteral(__FILE__),
            QString::fromUtf8(Q_FUNC_INFO), __LINE__);
        return;
    }

    // Opening happens before the lock, so a slow disk does not hold up other threads. Replacing
    // the pointer under it destroys and closes the old file while no thread is writing to it.
    std::lock_guard lock(m_mutex);
    m_logFile = std::move(file);
    m_hasLogFile = true;
}

QStringList PMLogger::messageBacklog() const
{
    std::lock_guard lock(m_mutex);
    return m_messageBacklog;
}
