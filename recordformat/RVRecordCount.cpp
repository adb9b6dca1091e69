// Counting the records of a stream before reading it, so that a stream of more records than a reader
// accepts is refused before any object is made from it.

#include "RVRecordCodec.h"

#include <array>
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

} // namespace

quint64 countRecords(const RVDocumentSchema& schema, const QByteArray& data, quint64 limit,
    std::vector<quint64>* topLevelStarts, quint64* topLevelCount)
{
    // Every tag's kind in one small table, looked up once here rather than at every value.
    std::array<Skip, 256> skips;
    for (int tag = 0; tag < 256; ++tag)
        skips[size_t(tag)] = skipFor(tag == kStringRecordTag ? &schema.stringTagDefinitions().front()
                                                             : schema.tagDefinitionByTag(quint8(tag)));
    bytes::Reader in(data, 0);
    quint64 count = 0;
    quint64 topLevel = 0;
    const auto finish = [&] {
        if (topLevelCount)
            *topLevelCount = topLevel;
        return count;
    };
    // One entry per open record: how many more elements the array it is reading expects after the one
    // being read (0 when it reads no array).
    std::vector<quint64> elementsLeft;
    elementsLeft.reserve(64);
    auto beginRecord = [&] {
        ++count;
        elementsLeft.push_back(0);
        return count <= limit && elementsLeft.size() <= size_t(RVDocumentSchema::kMaxNestingDepth);
    };
    try {
        while (!in.atEnd()) {
            elementsLeft.clear();
            if (topLevelStarts)
                topLevelStarts->push_back(in.position());
            ++topLevel;
            if (!beginRecord())
                return finish();
            while (!elementsLeft.empty()) {
                if (in.atEnd())
                    return finish();
                const quint8 tag = in.readUint8();
                bool ended = tag == kEndTag;
                if (tag == kAllAbsentTag) {
                    in.readUint8();
                    ended = in.readUint8() == kEndTag;
                    if (!ended)
                        return finish();
                } else if (!ended) {
                    switch (skips[tag]) {
                    case Skip::Bytes:
                        in.skipData();
                        break;
                    case Skip::Double:
                        in.readDouble();
                        break;
                    case Skip::Varint:
                        in.readVarint();
                        break;
                    case Skip::Array:
                        if (const quint64 elements = in.readBoundedCount("element count")) {
                            elementsLeft.back() = elements - 1;
                            if (!beginRecord())
                                return finish();
                        }
                        break;
                    case Skip::Object:
                        if (!beginRecord())
                            return finish();
                        break;
                    case Skip::Unmapped:
                        return finish();
                    }
                }
                if (!ended)
                    continue;
                elementsLeft.pop_back();
                if (!elementsLeft.empty() && elementsLeft.back() > 0) {
                    --elementsLeft.back();
                    if (!beginRecord())
                        return finish();
                }
            }
        }
    } catch (const bytes::Fault&) {
    }
    return finish();
}

} // namespace rv
