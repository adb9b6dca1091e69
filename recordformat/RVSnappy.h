#pragma once
// RVSnappy: whole-buffer compression of record streams with snappy.
//
// Format: raw snappy, exactly as snappy::RawCompress writes it: the varint of the uncompressed
// length followed by snappy's literal and copy elements. No framing, no checksum, no header of our
// own, so any raw snappy implementation reads what we write and the reverse. Empty input is not
// compressed: it stays empty, without a length preamble, in both directions.
//
// Missing input (std::nullopt) gives a missing result and no error. Failures give a missing result
// and fill `error` (domain "RVRuvanet", code -1, the message as localized description):
//   - compressData: "Got 0 bytes after compressing %lu bytes." with the input length;
//   - uncompressData: "Failed to uncompress %lu bytes." with the length of the whole input,
//     skipped bytes included.
// Every call first clears `error` (to an empty Error), so after a success or a missing input it never
// holds an error left there by an earlier call.
//
// Decompression treats its input as untrusted: the stream is checked in full before any output
// buffer is allocated, and a length preamble that claims more than the input could expand to, or more
// than kMaxUncompressedLength, is refused, so a few crafted bytes cannot cost gigabytes. Compression
// refuses input beyond that length too, so whatever is compressed here can be read back.
//
// uncompressData(data, skip) decompresses the bytes after the first `skip`: a buffer of leading
// uncompressed records followed by one compressed block. A skip at or past the end gives empty data.
// Pass the skip as a quint64 value: a literal 0 would also match the Error* overload.
//
// Stateless: every operation may run on any thread at the same time. The input is never changed;
// results are new buffers owned by the caller.
#include "Error.h"

#include <QByteArray>
#include <optional>

class RVSnappy {
public:
    // 1 GiB: several times the records of the biggest real decks (a few hundred megabytes), and far
    // below what snappy's 32-bit length preamble could claim.
    static constexpr quint64 kMaxUncompressedLength = quint64(1) << 30;

    static std::optional<QByteArray> compressData(const std::optional<QByteArray>& data, Error* error = nullptr);
    static std::optional<QByteArray> uncompressData(
        const std::optional<QByteArray>& data, quint64 skip, Error* error = nullptr);
    static std::optional<QByteArray> uncompressData(const std::optional<QByteArray>& data, Error* error = nullptr);
};
