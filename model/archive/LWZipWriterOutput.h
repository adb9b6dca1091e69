#pragma once
// Internal to LWZipWriter: writing the archive file at known offsets, through a buffer or by copying
// from another file, with the device write-back started as it goes.
//
// Each writer and each copy works on its own range of the file, so several may run on different
// threads at once; a writer itself is used by one thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace lwzip {

// Writes bytes from a position on through a buffer, and starts the device write-back of what it
// wrote every few MiB, so that the final sync finds most of the file written already. The first
// failure sticks: later calls do nothing, and failed() and reason() tell.
class PositionedWriter {
public:
    explicit PositionedWriter(int fd);

    // Writes out what is buffered and goes on at `offset`.
    void seek(quint64 offset);
    quint64 position() const { return m_bufferStart + quint64(m_buffer.size()); }
    void append(QByteArrayView bytes);
    // Overwrites bytes appended before (a header's CRC and sizes).
    void patch(quint64 offset, QByteArrayView bytes);
    // Writes out what is buffered and starts the write-back of everything written; false on failure.
    bool flush();

    bool failed() const { return !m_reason.isEmpty(); }
    const QString& reason() const { return m_reason; }
    // The errno of the write that failed (0 when the failure was no failed write).
    int errorNumber() const { return m_errorNumber; }
    void fail(const QString& reason);

private:
    bool writeAt(quint64 offset, const char* data, qsizetype size);
    void writeBuffer();

    int m_fd;
    QByteArray m_buffer;
    quint64 m_bufferStart = 0;
    // The written range whose write-back has not been started yet.
    quint64 m_unsentFrom = 0;
    quint64 m_unsentTo = 0;
    QString m_reason;
    int m_errorNumber = 0;
};

// Copies `length` bytes of `source` from `from` to `target` at `to` (copy_file_range, else read and
// write), starting the write-back as it goes. False with the reason on failure, a source that ends
// early included.
bool copyRange(int source, quint64 from, int target, quint64 to, quint64 length, QString& reason);

} // namespace lwzip
