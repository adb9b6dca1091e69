#pragma once
// Internal to LWZipWriter: the zip records exactly as minizip writes them (local header, level-0
// deflate stream, central directory record, end record; see LWZipWriter.h).
//
// Stateless functions; any thread.

#include "LWZipWriterOutput.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace lwzip {

constexpr quint16 kMethodStored = 0;
constexpr quint16 kMethodDeflated = 8;

// What an entry's records say about its stored bytes. Entries the writer compresses are deflated;
// entries copied from another writer's archive keep that writer's method.
struct StoredEntry {
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    quint16 internalAttributes = 0;
    quint16 method = kMethodDeflated;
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
// Chunks read from the open file (kept open by the caller), or taken from the pieces of bytes one after
// the other (a chunk that spans pieces is gathered into a buffer of the source's own; any other points
// into its piece).
ChunkSource fileChunks(int fd, const QString& path);
ChunkSource memoryChunks(const QList<QByteArray>& pieces);

// Takes the bytes from `nextChunk` to their end (at most `maximumSize`) and appends their entry: the
// local header, then the bytes deflated at level 0; fills `stored`. False, with the reason in the
// writer, on failure. `sourceName` names the source in reasons.
bool appendStoredEntry(PositionedWriter& out, const ChunkSource& nextChunk, const QString& sourceName,
    const QByteArray& name, quint16 flag, quint32 dosDate, quint64 maximumSize, StoredEntry& stored);

} // namespace lwzip
