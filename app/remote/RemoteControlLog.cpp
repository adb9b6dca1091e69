#include "RemoteControlLog.h"

#include "PMLogger.h"

namespace {
void logAt(PMLogLevel level, const QString& message, const QString& file, const QString& function, int line)
{
    PMLogger::sharedInstance().log(message, level, file, function, line);
}
} // namespace

void logDebug(const QString& message, const QString& file, const QString& function, int line)
{
    logAt(PMLogLevelDebug, message, file, function, line);
}

void logInfo(const QString& message, const QString& file, const QString& function, int line)
{
    logAt(PMLogLevelInfo, message, file, function, line);
}

void logWarn(const QString& message, const QString& file, const QString& function, int line)
{
    logAt(PMLogLevelWarning, message, file, function, line);
}

void logError(const QString& message, const QString& file, const QString& function, int line)
{
    logAt(PMLogLevelError, message, file, function, line);
}
