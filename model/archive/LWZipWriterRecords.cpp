/*
 * Produces the bytes of a zip archive: headers, directory records and entry data as raw deflate
 * streams at level 0. A chunk source hands out the contents in 64 KiB pieces, and
 * appendStoredEntry writes a provisional header, streams the pieces through zlib and then patches
 * the header with the CRC and sizes. storedSizeOf runs the same stream over zeros to learn the
 * compressed size beforehand. The planned offsets hold only while both feed zlib alike, so the
 * chunk size, the output room and the zlib settings must change together.
 */
#include "LWZipWriterRecords.h"

#include "LWZipArchiveSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace lwzip {

namespace {

// minizip's buffer size (Z_BUFSIZE): deflate gets this much room for output at a time, and its
// callers feed it the files in chunks of the same size.
constexpr int kZipBufferSize = 64 * 1024;

// Written low byte first, so 0x04034b50 appears in the file as 50 4b 03 04, beginning with the
// letters PK.
constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint16 kVersionNeeded = 20;

// Low byte first, as zip requires: 0x0800 becomes 00 08. Higher bits are dropped silently, so
// callers must keep values within 16 bits.
void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}

// Takes 64 bits for the callers' convenience but writes only the low 32; the planners' zip64
// checks keep the offsets within range.
void put32(QByteArray& out, quint64 value)
{
    put16(out, quint32(value & 0xffff));
    put16(out, quint32((value >> 16) & 0xffff));
}

// Reads up to `size` bytes, short only at the end of the file; -1 on failure.
qint64 readChunk(int fd, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        // A read may return less than asked before the end of the file. Going on until the chunk
        // is full keeps the split into chunks the same as in storedSizeOf.
        const ssize_t count = ::read(fd, data + done, size_t(size - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += count;
    }
    return done;
}

} // namespace

// At level 0 the output size depends on the input's length and on how it is fed, not on its
// contents, so zeros can stand in for the real bytes. Even an empty entry takes 5 bytes, the final
// empty block.
quint64 storedSizeOf(quint64 size)
{
    static const char zeros[kZipBufferSize] = {};
    const std::unique_ptr<char[]> output(new char[kZipBufferSize]);
    z_stream stream;
    // Null allocator fields make zlib use its own memory functions.
    std::memset(&stream, 0, sizeof stream);
    // Negative window bits give a raw deflate stream without zlib's header and checksum, as zip
    // entries hold it.
    if (deflateInit2(&stream, 0, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    stream.next_out = reinterpret_cast<Bytef*>(output.get());
    stream.avail_out = kZipBufferSize;
    auto makeRoom = [&] {
        if (stream.avail_out != 0)
            return;
        // The output is overwritten, not kept; only the count in total_out matters.
        stream.next_out = reinterpret_cast<Bytef*>(output.get());
        stream.avail_out = kZipBufferSize;
    };
    // Fed exactly as appendStoredEntry feeds a file of that size.
    for (quint64 left = size; left > 0;) {
        // A size of 150,000 is fed as 65,536, 65,536 and 18,928 bytes.
        const uInt count = uInt(std::min<quint64>(left, kZipBufferSize));
        left -= count;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros));
        stream.avail_in = count;
        while (stream.avail_in > 0) {
            makeRoom();
            if (deflate(&stream, Z_NO_FLUSH) != Z_OK) {
                deflateEnd(&stream);
                return 0;
            }
        }
    }
    // Z_OK means that output is still pending, so finishing goes on with fresh room until zlib
    // reports the end of the stream.
    for (int rc = Z_OK; rc == Z_OK;) {
        makeRoom();
        rc = deflate(&stream, Z_FINISH);
    }
    // Read before deflateEnd, while the stream's state is still valid.
    const quint64 total = stream.total_out;
    deflateEnd(&stream);
    return total;
}

// The length depends on the name alone: 30 fixed bytes plus the name. That lets a header be
// written early and overwritten later with the final values.
QByteArray localHeader(const QByteArray& name, quint16 flag, quint32 dosDate, const StoredEntry& stored)
{
    QByteArray header;
    header.reserve(kLocalHeaderSize + name.size());
    put32(header, kLocalHeaderSignature);
    put16(header, kVersionNeeded);
    put16(header, flag);
    put16(header, stored.method);
    put32(header, dosDate);
    put32(header, stored.crc);
    put32(header, stored.compressedSize);
    put32(header, stored.uncompressedSize);
    put16(header, quint32(name.size()));
    put16(header, 0); // no extra field
    header.append(name);
    return header;
}

// Repeats the local header's values, so both must be given the same flag, date and StoredEntry.
// The fixed part is 46 bytes.
QByteArray centralDirectoryRecord(
    const QByteArray& name, quint16 flag, quint32 dosDate, const StoredEntry& stored, quint64 localHeaderOffset)
{
    QByteArray record;
    record.reserve(46 + name.size());
    put32(record, kCentralHeaderSignature);
    put16(record, 0); // made by: MS-DOS, as minizip records it without a version
    put16(record, kVersionNeeded);
    put16(record, flag);
    put16(record, stored.method);
    put32(record, dosDate);
    put32(record, stored.crc);
    put32(record, stored.compressedSize);
    put32(record, stored.uncompressedSize);
    put16(record, quint32(name.size()));
    put16(record, 0); // extra field
    put16(record, 0); // comment
    put16(record, 0); // disk
    put16(record, stored.internalAttributes);
    put32(record, 0); // external attributes
    // Counted from the start of the archive; readers find the entry through this offset.
    put32(record, localHeaderOffset);
    record.append(name);
    return record;
}

QByteArray endOfCentralDirectoryRecord(quint64 entries, quint64 directorySize, quint64 directoryOffset)
{
    QByteArray record;
    put32(record, kEndSignature);
    put16(record, 0); // this disk
    put16(record, 0); // the directory's disk
    // The first count is for this disk, the second for the whole archive; with a single disk they
    // are equal.
    put16(record, quint32(entries));
    put16(record, quint32(entries));
    put32(record, directorySize);
    put32(record, directoryOffset);
    put16(record, 0); // no comment
    return record;
}

// Writes at the writer's current position, so the caller must have moved it to the entry's planned
// offset. The result in stored is meaningful only when this returns true; on failure the writer
// holds the reason and part of the entry may already be written.
bool appendStoredEntry(PositionedWriter& out, const ChunkSource& nextChunk, const QString& sourceName,
    const QByteArray& name, quint16 flag, quint32 dosDate, quint64 maximumSize, StoredEntry& stored)
{
    stored = {};
    const quint64 headerOffset = out.position();
    // The CRC and sizes are not known yet; this header takes up the space until the patch below.
    out.append(localHeader(name, flag, dosDate, stored));

    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit2(&stream, 0, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        out.fail(QStringLiteral("cannot start compressing %1").arg(sourceName));
        return false;
    }
    const std::unique_ptr<char[]> output(new char[kZipBufferSize]);
    stream.next_out = reinterpret_cast<Bytef*>(output.get());
    stream.avail_out = kZipBufferSize;
    // Hands on a full output buffer, as minizip does before each call that needs room.
    auto makeRoom = [&] {
        if (stream.avail_out != 0)
            return;
        out.append(QByteArrayView(output.get(), kZipBufferSize));
        stream.next_out = reinterpret_cast<Bytef*>(output.get());
        stream.avail_out = kZipBufferSize;
    };
    uLong crc = crc32(0, nullptr, 0);
    quint64 total = 0;
    bool ok = true;
    for (;;) {
        QString reason;
        const std::optional<QByteArrayView> chunk = nextChunk(reason);
        if (!chunk) {
            // The chunk source failed and gave its reason; an empty chunk, in contrast, is the
            // normal end.
            out.fail(reason);
            ok = false;
            break;
        }
        if (chunk->isEmpty())
            break;
        total += quint64(chunk->size());
        // A file may have grown since its size was checked.
        if (total > maximumSize) {
            out.fail(QStringLiteral("%1 is larger than an entry may be").arg(sourceName));
            ok = false;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk->data()), uInt(chunk->size()));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk->data()));
        stream.avail_in = uInt(chunk->size());
        while (ok && stream.avail_in > 0) {
            makeRoom();
            ok = deflate(&stream, Z_NO_FLUSH) == Z_OK;
        }
        if (!ok || out.failed()) {
            // The first reason sticks in the writer, so a failed write is still reported as such
            // and not as a compression failure.
            out.fail(QStringLiteral("cannot compress %1").arg(sourceName));
            ok = false;
            break;
        }
    }
    int rc = Z_OK;
    while (ok && rc == Z_OK) {
        makeRoom();
        rc = deflate(&stream, Z_FINISH);
    }
    if (ok && rc != Z_STREAM_END) {
        out.fail(QStringLiteral("cannot compress %1").arg(sourceName));
        ok = false;
    }
    if (ok) {
        // The rest that did not fill the buffer: with 60,000 bytes of room left, 5,536 are
        // appended. A buffer filled exactly at the end has no room left and goes out whole.
        out.append(QByteArrayView(output.get(), kZipBufferSize - qsizetype(stream.avail_out)));
        stored.crc = quint32(crc);
        stored.compressedSize = stream.total_out;
        stored.uncompressedSize = total;
        // minizip marks text only when zlib reports it (never for stored blocks).
        stored.internalAttributes = stream.data_type == Z_TEXT ? 1 : 0;
        // The name is the same, so the new header covers exactly the first one. The writer changes
        // it in its buffer if it is still there, else in the file.
        out.patch(headerOffset, localHeader(name, flag, dosDate, stored));
    }
    deflateEnd(&stream);
    // An append or the patch may have failed without changing ok, so the writer is asked as well.
    return ok && !out.failed();
}

// Reads on from the descriptor's current position and does not close it, so it must stay open
// while the source is used. Each view points into the shared buffer and holds only until the next
// call.
ChunkSource fileChunks(int fd, const QString& path)
{
    auto buffer = std::shared_ptr<char[]>(new char[kZipBufferSize]);
    return [fd, path, buffer](QString& reason) -> std::optional<QByteArrayView> {
        const qint64 count = readChunk(fd, buffer.get(), kZipBufferSize);
        if (count < 0) {
            reason = QStringLiteral("cannot read %1: %2").arg(path, errnoText());
            return std::nullopt;
        }
        return QByteArrayView(buffer.get(), count);
    };
}

// Small pieces are joined into full chunks, so that zlib is fed as storedSizeOf assumes however
// the contents are divided. Pieces of 10,000 and 100,000 bytes come out as 65,536 and 44,464.
// Copies of the returned source share one cursor and continue where the other stopped.
ChunkSource memoryChunks(const QList<QByteArray>& pieces)
{
    struct Cursor {
        QList<QByteArray> pieces;
        qsizetype piece = 0;
        qsizetype offset = 0;
        std::unique_ptr<char[]> gathered;

        qsizetype leftInPiece()
        {
            // Steps over finished and empty pieces alike, so 0 is returned only when nothing is
            // left at all.
            while (piece < pieces.size() && offset == pieces.at(piece).size()) {
                ++piece;
                offset = 0;
            }
            return piece < pieces.size() ? pieces.at(piece).size() - offset : 0;
        }
    };
    auto cursor = std::make_shared<Cursor>();
    cursor->pieces = pieces;
    return [cursor](QString&) -> std::optional<QByteArrayView> {
        Cursor& at = *cursor;
        if (at.leftInPiece() >= kZipBufferSize) {
            // A full chunk within one piece is handed out in place, without copying; the cursor's
            // own list keeps the bytes alive.
            const QByteArrayView chunk(at.pieces.at(at.piece).constData() + at.offset, kZipBufferSize);
            at.offset += kZipBufferSize;
            return chunk;
        }
        if (!at.gathered)
            at.gathered.reset(new char[kZipBufferSize]);
        qsizetype filled = 0;
        for (qsizetype left; filled < kZipBufferSize && (left = at.leftInPiece()) > 0;) {
            const qsizetype count = std::min<qsizetype>(left, kZipBufferSize - filled);
            std::memcpy(at.gathered.get() + filled, at.pieces.at(at.piece).constData() + at.offset, size_t(count));
            filled += count;
            at.offset += count;
        }
        // At the end nothing was gathered, and the empty view tells appendStoredEntry to stop.
        return QByteArrayView(at.gathered.get(), filled);
    };
}

} // namespace lwzip
