#pragma once
// The system-log line: one formatted line written to standard error, which the application
// appends to its log file when standard error is not a terminal.
//
// Thread-safe. The line is written as UTF-8 with one write per line and is never used as a format
// string. Tests may install a sink to see what would have been written.

#include <QString>
#include <functional>

void systemLogLine(const QString& line);

// Replaces where lines go (nullptr restores standard error). Returns the previous sink.
using SystemLogSink = std::function<void(const QString& line)>;
SystemLogSink setSystemLogSink(SystemLogSink sink);
