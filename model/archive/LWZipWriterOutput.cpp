#include "LWZipWriterOutput.h"

#include "LWZipArchiveSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace lwzip {

namespace {

// Appended bytes are written out in pieces of this size.
constexpr qsizetype kOutputBufferSize = 1 << 20;
// Write-back is started in steps of this size: soon enough to keep the device busy while the rest is
// written (with steps of several MiB it stood idle through the first of them, and the final sync
// waited for nearly the whole file), in requests large enough to be written efficiently.
constexpr quint64 kWriteBackStep = quint64(1) << 20;

// Starts writing the range to the device; the sync at the end is what makes the archive durable.
void startWriteBack(int fd, quint64 from, quint64 to)
{
    if (to > from)
        ::sync_file_range(fd, off_t(from), off_t(to - from), SYNC_FILE_RANGE_WRITE);
}

} // namespace

PositionedWriter::PositionedWriter(int fd)
    : m_fd(fd)
{
    m_buffer.reserve(2 * kOutputBufferSize);
}

void PositionedWriter::fail(const QString& reason)
{
    if (m_reason.isEmpty())
        m_reason = reason;
}

bool PositionedWriter::writeAt(quint64 offset, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(m_fd, data, size_t(size), off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that makes no progress at all has run out of room.
            const int cause = written < 0 ? errno : ENOSPC;
            if (m_reason.isEmpty())
                m_errorNumber = cause;
            fail(QStringLiteral("cannot write the archive: %1").arg(errnoText()));
            return false;
        }
        data += written;
        size -= written;
        offset += quint64(written);
    }
    return true;
}

void PositionedWriter::writeBuffer()
{
    if (m_buffer.isEmpty() || failed())
        return;
    if (!writeAt(m_bufferStart, m_buffer.constData(), m_buffer.size()))
        return;
    const quint64 end = m_bufferStart + quint64(m_buffer.size());
    if (m_unsentTo != m_bufferStart) {
        startWriteBack(m_fd, m_unsentFrom, m_unsentTo);
        m_unsentFrom = m_bufferStart;
    }
    m_unsentTo = end;
    if (m_unsentTo - m_unsentFrom >= kWriteBackStep) {
        startWriteBack(m_fd, m_unsentFrom, m_unsentTo);
        m_unsentFrom = m_unsentTo;
    }
    m_bufferStart = end;
    // Keeps the capacity for the next round.
    m_buffer.resize(0);
}

void PositionedWriter::seek(quint64 offset)
{
    if (offset == position())
        return;
    writeBuffer();
    m_bufferStart = offset;
}

void PositionedWriter::append(QByteArrayView bytes)
{
    if (failed())
        return;
    m_buffer.append(bytes);
    if (m_buffer.size() >= kOutputBufferSize)
        writeBuffer();
}

void PositionedWriter::patch(quint64 offset, QByteArrayView bytes)
{
    if (failed())
        return;
    if (offset >= m_bufferStart && offset + quint64(bytes.size()) <= position())
        std::memcpy(m_buffer.data() + (offset - m_bufferStart), bytes.data(), size_t(bytes.size()));
    else
        writeAt(offset, bytes.data(), bytes.size());
}

bool PositionedWriter::flush()
{
    writeBuffer();
    if (!failed()) {
        startWriteBack(m_fd, m_unsentFrom, m_unsentTo);
        m_unsentFrom = m_unsentTo;
    }
    return !failed();
}

bool copyRange(int source, quint64 from, int target, quint64 to, quint64 length, QString& reason)
{
    loff_t in = loff_t(from);
    loff_t out = loff_t(to);
    quint64 left = length;
    bool kernelCopies = true;
    std::unique_ptr<char[]> chunk;
    while (left > 0) {
        // In steps, so that the device writes one step while the next is copied.
        const size_t step = size_t(std::min<quint64>(left, kWriteBackStep));
        const loff_t stepStart = out;
        ssize_t done = -1;
        if (kernelCopies) {
            done = ::copy_file_range(source, &in, target, &out, step, 0);
            if (done < 0 && errno == EINTR)
                continue;
            // Older kernels and some file systems cannot copy between these files: copy by hand.
            if (done < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                kernelCopies = false;
                continue;
            }
        } else {
            if (!chunk)
                chunk.reset(new char[kWriteBackStep]);
            done = ::pread(source, chunk.get(), step, in);
            if (done < 0 && errno == EINTR)
                continue;
            for (ssize_t written = 0; done > 0 && written < done;) {
                const ssize_t count = ::pwrite(target, chunk.get() + written, size_t(done - written), out + written);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0) {
                    reason = QStringLiteral("cannot write the archive: %1").arg(errnoText());
                    return false;
                }
                written += count;
            }
            if (done > 0) {
                in += done;
                out += done;
            }
        }
        if (done < 0) {
            reason = QStringLiteral("cannot copy from the previous archive: %1").arg(errnoText());
            return false;
        }
        if (done == 0) {
            reason = QStringLiteral("the previous archive ended early");
            return false;
        }
        left -= quint64(done);
        startWriteBack(target, quint64(stepStart), quint64(out));
    }
    return true;
}

} // namespace lwzip
