// Counting the records of a stream before reading it, so that a stream of more records than a reader
// accepts is refused before any object is made from it.

#include "RVRecordCodec.h"

#include <QtEndian>
#include <array>
#include <cstring>
#include <vector>

namespace rv {

namespace {

// What counting needs to know of a tag: how to pass over its value.
enum class Skip : quint8 { Unmapped, Bytes, Double, Varint, Array, Object };

Skip skipFor(const RVDocumentTagDefinition* definition)
{
    if (!definition)
        return Skip::Unmapped;
    switch (RVTagType(definition->type())) {
    case RVTagType::String:
    case RVTagType::Data:
        return Skip::Bytes;
    case RVTagType::Double:
        return Skip::Double;
    case RVTagType::SignedInteger:
    case RVTagType::UnsignedInteger:
    case RVTagType::DateWithSecondsPrecision:
    case RVTagType::Bool:
        return Skip::Varint;
    case RVTagType::Array:
    case RVTagType::MutableArray:
        return Skip::Array;
    case RVTagType::Object:
        return Skip::Object;
    }
    return Skip::Unmapped;
}

// The varint at `p`, as Reader reads it (at most kMaxVarintBytes bytes, bits beyond the 64th dropped):
// moves `p` past it and gives its value, or false when the data ends first or it is longer. Lengths
// and dates take several bytes; with eight bytes at hand their end is found in one step.
inline bool readVarint(const uchar*& p, const uchar* end, quint64& value)
{
    if (p < end && *p < 0x80) {
        value = *p++;
        return true;
    }
    if (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        word = qFromLittleEndian(word);
        if (const quint64 stops = ~word & 0x8080808080808080ULL) {
            const int length = (__builtin_ctzll(stops) >> 3) + 1;
            if (length < 8)
                word &= (quint64(1) << (8 * length)) - 1;
            // The seven-bit groups, packed together.
            word &= 0x7F7F7F7F7F7F7F7FULL;
            word = (word & 0x007F007F007F007FULL) | ((word & 0x7F007F007F007F00ULL) >> 1);
            word = (word & 0x00003FFF00003FFFULL) | ((word & 0x3FFF00003FFF0000ULL) >> 2);
            word = (word & 0x000000000FFFFFFFULL) | ((word & 0x0FFFFFFF00000000ULL) >> 4);
            value = word;
            p += length;
            return true;
        }
    }
    value = 0;
    for (int i = 0; i < bytes::kMaxVarintBytes && p < end; ++i) {
        const quint8 byte = *p++;
        value |= quint64(byte & 0x7F) << (7 * i);
        if (byte < 0x80)
            return true;
    }
    return false;
}

} // namespace

quint64 countRecords(const RVDocumentSchema& schema, const QByteArray& data, quint64 limit,
    std::vector<quint64>* topLevelStarts, quint64* topLevelCount)
{
    // Every tag's kind in one small table, looked up once here rather than at every value.
    std::array<Skip, 256> skips;
    for (int tag = 0; tag < 256; ++tag)
        skips[size_t(tag)] = skipFor(tag == kStringRecordTag ? &schema.stringTagDefinitions().front()
                                                             : schema.tagDefinitionByTag(quint8(tag)));
    // Counting reads every byte of a stream before decoding does, so it walks the bytes with a plain
    // pointer and stops (rather than throws) where the format is broken; it checks what Reader checks.
    const uchar* const begin = reinterpret_cast<const uchar*>(data.constData());
    const uchar* const end = begin + data.size();
    const uchar* p = begin;
    quint64 count = 0;
    quint64 topLevel = 0;
    const auto finish = [&] {
        if (topLevelCount)
            *topLevelCount = topLevel;
        return count;
    };
    // One entry per open record, the innermost at depth - 1: how many more elements the array it is
    // reading expects after the one being read (0 when it reads no array).
    std::vector<quint64> elementsLeft(64);
    size_t depth = 0;
    auto beginRecord = [&] {
        ++count;
        if (depth == elementsLeft.size())
            elementsLeft.resize(2 * depth);
        elementsLeft[depth++] = 0;
        return count <= limit && depth <= size_t(RVDocumentSchema::kMaxNestingDepth);
    };
    while (p < end) {
        depth = 0;
        if (topLevelStarts)
            topLevelStarts->push_back(quint64(p - begin));
        ++topLevel;
        if (!beginRecord())
            return finish();
        while (depth > 0) {
            if (p == end)
                return finish();
            const quint8 tag = *p++;
            if (tag == kAllAbsentTag) {
                // The first tag, then an end byte.
                if (end - p < 2 || p[1] != kEndTag)
                    return finish();
                p += 2;
            } else if (tag != kEndTag) {
                quint64 value = 0;
                switch (skips[tag]) {
                case Skip::Bytes:
                    if (!readVarint(p, end, value) || value > quint64(end - p))
                        return finish();
                    p += value;
                    continue;
                case Skip::Double:
                    if (end - p < 8)
                        return finish();
                    p += 8;
                    continue;
                case Skip::Varint:
                    if (!readVarint(p, end, value))
                        return finish();
                    continue;
                case Skip::Array:
                    if (!readVarint(p, end, value) || value > quint64(end - p))
                        return finish();
                    if (value == 0)
                        continue;
                    elementsLeft[depth - 1] = value - 1;
                    if (!beginRecord())
                        return finish();
                    continue;
                case Skip::Object:
                    if (!beginRecord())
                        return finish();
                    continue;
                case Skip::Unmapped:
                    return finish();
                }
            }
            // The innermost record ended; the array of the one around it may expect another element.
            --depth;
            if (depth > 0 && elementsLeft[depth - 1] > 0) {
                --elementsLeft[depth - 1];
                if (!beginRecord())
                    return finish();
            }
        }
    }
    return finish();
}

} // namespace rv
