#pragma once
// The application log file: where standard error goes when it is not a terminal (a program started
// from the desktop), so that the logger's lines and anything else written there survive the run.
//
// The file only grows while the application runs; at start-up a file that has grown past a cap is
// moved aside to "<file>.1" (replacing the one moved aside before), so at most two files' worth of
// lines are kept.
//
// Call these once, early in main(), before other threads write to standard error.

#include <QString>

// The cap checked at start-up.
inline constexpr qint64 kLWApplicationLogFileMaximumSize = 8 * 1024 * 1024;

// Moves the file at `path` to `path` + ".1" when it is larger than `maximumSize`. True when it was
// moved; false when it was small enough, missing, or could not be moved.
bool LWRotateLogFileIfLarger(const QString& path, qint64 maximumSize);

// When standard error (descriptor 2) is not a terminal: flushes it and makes descriptor 2 append
// to `path` (created with mode 0600), after what earlier launches wrote. True when redirected;
// false when standard error is a terminal (it stays there) or the file cannot be opened.
bool LWRedirectStandardErrorToLogFile(const QString& path);
