#pragma once
// Internal to LWZipWriter: writing the archive file at known offsets, and the zip records written
// into it exactly as minizip writes them (local header, level-0 deflate stream, central directory
// record, end record; see LWZipWriter.h).
//
// Each writer and each copy works on its own range of the file, so several may run on different
// threads at once; a writer itself is used by one thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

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
};

// Copies `length` bytes of `source` from `from` to `target` at `to` (copy_file_range, else read and
// write), starting the write-back as it goes. False with the reason on failure, a source that ends
// early included.
bool copyRange(int source, quint64 from, int target, quint64 to, quint64 length, QString& reason);

// What an entry's records say about its stored bytes.
struct StoredEntry {
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    quint16 internalAttributes = 0;
};

constexpr qsizetype kLocalHeaderSize = 30;

QByteArray localHeader(const QByteArray& name, quint16 flag, quint32 dosDate, const StoredEntry& stored);
QByteArray centralDirectoryRecord(
    const QByteArray& name, quint16 flag, quint32 dosDate, const StoredEntry& stored, quint64 localHeaderOffset);
QByteArray endOfCentralDirectoryRecord(quint64 entries, quint64 directorySize, quint64 directoryOffset);

// The length of the level-0 deflate stream appendStoredEntry writes for `size` bytes. Stored blocks
// do not depend on the bytes, only on how many there are, so the layout of an archive is known
// before its files are read.
quint64 storedSizeOf(quint64 size);

// An entry's bytes in chunks of 64 KiB (the last one shorter), as minizip's callers feed it: the next
// chunk, empty at the end, or nothing with the reason on failure.
using ChunkSource = std::function<std::optional<QByteArrayView>(QString& reason)>;
// Chunks read from the open file (kept open by the caller), or taken from the bytes.
ChunkSource fileChunks(int fd, const QString& path);
ChunkSource memoryChunks(const QByteArray& bytes);

// Takes the bytes from `nextChunk` to their end (at most `maximumSize`) and appends their entry: the
// local header, then the bytes deflated at level 0; fills `stored`. False, with the reason in the
// writer, on failure. `sourceName` names the source in reasons.
bool appendStoredEntry(PositionedWriter& out, const ChunkSource& nextChunk, const QString& sourceName,
    const QByteArray& name, quint16 flag, quint32 dosDate, quint64 maximumSize, StoredEntry& stored);

} // namespace lwzip
