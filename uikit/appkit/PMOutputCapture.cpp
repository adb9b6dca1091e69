/*
 * Points descriptors 1 and 2 at two files and later back again. Both files are opened before
 * anything changes, and duplicates of the old descriptors are kept for restore, which the
 * destructor also calls.
 */
#include "PMOutputCapture.h"

#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int openForAppending(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

} // namespace

PMOutputCapture::~PMOutputCapture()
{
    restore();
}

bool PMOutputCapture::start(const QString& stdoutPath, const QString& stderrPath)
{
    if (isCapturing())
        return false;
    const int out = openForAppending(stdoutPath);
    const int err = openForAppending(stderrPath);
    if (out < 0 || err < 0) {
        if (out >= 0)
            ::close(out);
        if (err >= 0)
            ::close(err);
        return false;
    }
    // Text still buffered belongs to the old output and would otherwise end up in the files.
    std::fflush(stdout);
    std::fflush(stderr);
    // Duplicates are numbered from 3 up, clear of the standard descriptors, and are closed in
    // programs the process executes.
    m_systemStdout = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    m_systemStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(err, STDERR_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::close(out);
    ::close(err);
    m_capturing = true;
    return true;
}

void PMOutputCapture::restore()
{
    if (!isCapturing())
        return;
    // Flushed before switching back, so that captured text still reaches the files.
    std::fflush(stdout);
    std::fflush(stderr);
    if (m_systemStdout >= 0) {
        ::dup2(m_systemStdout, STDOUT_FILENO);
        ::close(m_systemStdout);
    }
    if (m_systemStderr >= 0) {
        ::dup2(m_systemStderr, STDERR_FILENO);
        ::close(m_systemStderr);
    }
    m_systemStdout = -1;
    m_systemStderr = -1;
    m_capturing = false;
}
