#pragma once
// PMOutputCapture: sends what the process writes to standard output and standard error (descriptors
// 1 and 2, so also child processes' and libraries' output) into two files, appending, and gives the
// descriptors back afterwards to whatever they were when the capture began.
//
// One capture at a time: starting while a capture runs does nothing, so the descriptors kept for
// giving back are always the process's own and never an earlier report's files.
//
// Main thread (it is a process-wide change); not reentrant.

#include <QString>

class PMOutputCapture {
public:
    PMOutputCapture() = default;
    ~PMOutputCapture();
    PMOutputCapture(const PMOutputCapture&) = delete;
    PMOutputCapture& operator=(const PMOutputCapture&) = delete;

    // Sends descriptor 2 to `stderrPath` and descriptor 1 to `stdoutPath` (both created when missing,
    // appended to). False, with nothing changed, when a file cannot be opened or a capture runs.
    bool start(const QString& stdoutPath, const QString& stderrPath);
    // Gives the descriptors back; nothing when no capture runs.
    void restore();
    bool isCapturing() const { return m_capturing; }

private:
    bool m_capturing = false;
    int m_systemStdout = -1;
    int m_systemStderr = -1;
};
