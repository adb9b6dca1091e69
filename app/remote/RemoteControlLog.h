#pragma once
// The remote control's four logging functions: each hands the message and the caller's source
// position to the shared PMLogger at level debug (3), information (2), warning (1) or error (0).
// The RC_LOG_* macros pass the caller's own position. Any thread.

#include <QString>

void logDebug(
    const QString& message, const QString& file = QString(), const QString& function = QString(), int line = 0);
void logInfo(
    const QString& message, const QString& file = QString(), const QString& function = QString(), int line = 0);
void logWarn(
    const QString& message, const QString& file = QString(), const QString& function = QString(), int line = 0);
void logError(
    const QString& message, const QString& file = QString(), const QString& function = QString(), int line = 0);

#define RC_LOG_DEBUG(message) logDebug((message), QStringLiteral(__FILE__), QString::fromUtf8(Q_FUNC_INFO), __LINE__)
#define RC_LOG_INFO(message) logInfo((message), QStringLiteral(__FILE__), QString::fromUtf8(Q_FUNC_INFO), __LINE__)
#define RC_LOG_WARN(message) logWarn((message), QStringLiteral(__FILE__), QString::fromUtf8(Q_FUNC_INFO), __LINE__)
// A warning under a function name of the caller's choosing (the socket set-up names its steps).
#define RC_LOG_WARN_IN(function, message) logWarn((message), QStringLiteral(__FILE__), (function), __LINE__)
