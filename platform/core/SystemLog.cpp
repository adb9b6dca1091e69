/*
 * Lines go to a replaceable sink or, without one, to stderr; one mutex guards the shared sink.
 */
#include "SystemLog.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}
SystemLogSink& currentSink()
{
    static SystemLogSink sink;
    return sink;
}
} // namespace

void systemLogLine(const QString& line)
{
    SystemLogSink sink;
    {
        // Copied under the lock but called after its release, so a sink may itself log or replace
        // the sink without deadlock.
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    if (sink) {
        sink(line);
        return;
    }
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

SystemLogSink setSystemLogSink(SystemLogSink sink)
{
    std::lock_guard lock(sinkMutex());
    SystemLogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}
