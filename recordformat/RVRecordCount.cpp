// Counting the records of a stream before reading it, so that a stream of more records than a reader
// accepts is refused before any object is made from it.

#include "RVRecordCodec.h"

#include <vector>

namespace rv {

quint64 countRecords(
    const RVDocumentSchema& schema, const QByteArray& data, quint64 limit, std::vector<quint64>* topLevelStarts)
{
    bytes::Reader in(data, 0);
    quint64 count = 0;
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
            if (!beginRecord())
                return count;
            while (!elementsLeft.empty()) {
                if (in.atEnd())
                    return count;
                const quint8 tag = in.readUint8();
                bool ended = tag == kEndTag;
                if (tag == kAllAbsentTag) {
                    in.readUint8();
                    ended = in.readUint8() == kEndTag;
                    if (!ended)
                        return count;
                } else if (!ended) {
                    const RVDocumentTagDefinition* definition = tag == kStringRecordTag
                        ? &schema.stringTagDefinitions().front()
                        : schema.tagDefinitionByTag(tag);
                    if (!definition)
                        return count;
                    switch (RVTagType(definition->type())) {
                    case RVTagType::String:
                    case RVTagType::Data:
                        in.skipData();
                        break;
                    case RVTagType::Double:
                        in.readDouble();
                        break;
                    case RVTagType::SignedInteger:
                    case RVTagType::UnsignedInteger:
                    case RVTagType::DateWithSecondsPrecision:
                    case RVTagType::Bool:
                        in.readVarint();
                        break;
                    case RVTagType::Array:
                    case RVTagType::MutableArray:
                        if (const quint64 elements = in.readBoundedCount("element count")) {
                            elementsLeft.back() = elements - 1;
                            if (!beginRecord())
                                return count;
                        }
                        break;
                    case RVTagType::Object:
                        if (!beginRecord())
                            return count;
                        break;
                    default:
                        return count;
                    }
                }
                if (!ended)
                    continue;
                elementsLeft.pop_back();
                if (!elementsLeft.empty() && elementsLeft.back() > 0) {
                    --elementsLeft.back();
                    if (!beginRecord())
                        return count;
                }
            }
        }
    } catch (const bytes::Fault&) {
    }
    return count;
}

} // namespace rv
