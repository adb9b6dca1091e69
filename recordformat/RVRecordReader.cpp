// Reading records: RVDocumentSchema's parse calls and the reader behind them.

#include "RVDocumentSchema.h"
#include "RVRecordCodec.h"
#include "RVRecordErrors.h"

namespace rv {

namespace {

// Turns bytes of the record format back into values. The parse calls at the end build a
// RecordReader over the data and call readNext for each top-level record. There readRecord loops
// over tags: readTaggedValue stores a plain value at once or opens a frame for a nested record,
// and deliver hands a finished record to the frame below it. Failures travel as exceptions up to
// readNext, which turns them into an Error and drops the frames. The record count runs on between
// readNext calls on one reader, so the stream limit holds for its whole life.
[[noreturn]] void noValue(const RVDocumentTagDefinition& definition)
{
    failWith(QStringLiteral("No value for tag: %1/%2/%3")
                 .arg(QString::number(definition.tag()), definition.entityClassName(), definition.propertyName()));
}

} // namespace

RecordReader::RecordReader(const RVDocumentSchema& schema, const QByteArray& data)
    : m_schema(schema)
    , m_data(data)
    , m_decoder(bytes::makeStrictUtf8Decoder())
{
    // Capacity only; readRecord and pushFrame create the frames. Deeper records make the vector
    // grow, which moves the frames, so a Frame reference must not be used after pushFrame.
    m_stack.reserve(8);
}

RecordReader::Outcome RecordReader::readNext(quint64& cursor, Value& out, Error* error)
{
    // Declared outside the try block because the failure path below still needs its position.
    bytes::Reader in(m_data, cursor);
    std::optional<Error> failure;
    try {
        // Straight into `out`: a decoded record is moved once less.
        out = readRecord(in);
        cursor = in.position();
        return out.isAbsent() ? Outcome::Nothing : Outcome::Object;
    } catch (const bytes::Fault& fault) {
        failure = parsingError(fault.description);
    } catch (const RecordFailure& recordFailure) {
        failure = recordError(recordFailure.message);
    } catch (const std::bad_alloc&) {
        failure = parsingError(QStringLiteral("out of memory"));
    }
    // Objects made for the failed record are dropped here.
    dropFrames();
    // m_recordCount keeps its value here, as the limit covers the stream and not one record.
    m_claimedBytes = 0;
    cursor = in.position();
    setOutError(error, *failure);
    return Outcome::Failed;
}

// Reads one record and every record nested in it, innermost first, with m_stack as the call stack.
Value RecordReader::readRecord(bytes::Reader& in)
{
    m_depth = 0;
    m_claimedBytes = 0;
    // At the end of the data no record begins, so none is counted. Without this test, a stream of
    // exactly the permitted number of records would fail on the last call, which only finds the
    // end.
    if (!in.atEnd())
        countRecord(in);
    // The first frame is left over, emptied, from the previous call; it is missing on the first
    // call and after dropFrames.
    if (m_stack.empty())
        m_stack.emplace_back();
    m_depth = 1;
    // Each pass handles one tag of the innermost record or closes that record. When the data ends
    // early, the open records close one per pass. An array that still expects elements then gets
    // an empty record, which deliver refuses, so a shortened array is an error while a shortened
    // record is not.
    for (;;) {
        // A record cut off before its end byte keeps what was read, as one that ends there does.
        quint8 tag = kEndTag;
        if (!in.atEnd()) {
            tag = in.readUint8();
            if (tag != kEndTag && tag != kAllAbsentTag) {
                readTaggedValue(in, tag);
                continue;
            }
        }
        Frame& frame = m_stack[m_depth - 1];
        ObjectPtr finished;
        if (tag == kAllAbsentTag) {
            finished = readAllAbsentRecord(in);
        } else if (frame.isString) {
            // The text must leave the frame before popFrame clears it.
            QString text = std::move(frame.string);
            popFrame();
            if (m_depth == 0)
                return Value(std::move(text));
            // After popFrame the innermost frame is the one that waits for this value, and deliver
            // works on that one. pushFrame comes last because it may move the frames.
            if (deliver(in, std::move(text)))
                pushFrame(in);
            continue;
        } else {
            finished = std::move(frame.object);
        }
        // pushFrame already refuses a deeper record in the bytes. This covers nested values the
        // object holds without any having been read, for instance if its create function fills
        // them in.
        if (m_depth == size_t(RVDocumentSchema::kMaxNestingDepth) && finished)
            checkNothingNestsBelow(in, *finished);
        popFrame();
        if (m_depth == 0)
            return finished ? Value(std::move(finished)) : Value();
        if (deliver(in, std::move(finished)))
            pushFrame(in);
    }
}

// Reads one tag's value into the innermost frame, or opens a frame for a nested record.
void RecordReader::readTaggedValue(bytes::Reader& in, quint8 tag)
{
    // The string record's tag has its own definition and is tested before the lookup by tag.
    const RVDocumentTagDefinition* definition
        = tag == kStringRecordTag ? &m_schema.m_stringTagDefinitions.front() : m_schema.tagDefinitionByTag(tag);
    if (!definition)
        failWith(QStringLiteral("Unsupported tag: %1").arg(tag));

    Frame& frame = m_stack[m_depth - 1];
    // A record belongs to one class, so each later tag must name the class the first one chose. A
    // string record takes a single tag: after its text only the end byte or the all-absent marker
    // passes, and a string tag inside an object's record is refused as well.
    if (frame.object || frame.isString) {
        if (frame.isString || tag == kStringRecordTag || definition->entityClass() != frame.entityClass) {
            failWith(QStringLiteral("Expected tag for class: %1, but got tag: %2/%3/%4")
                         .arg(frameClassName(frame), QString::number(tag), definition->entityClassName(),
                             definition->propertyName()));
        }
    } else if (tag != kStringRecordTag) {
        // The first tag decides the record's class.
        frame.object = definition->entityClass()->create();
        frame.entityClass = definition->entityClass();
    }

    switch (RVTagType(definition->type())) {
    case RVTagType::String: {
        // A string record has no object whose property could be set, so it is ruled out first and
        // takes the decoding path below. Otherwise the property takes UTF-8 bytes, and only their
        // position and length are read here.
        if (tag != kStringRecordTag && definition->property()->keepsUtf8) {
            const auto span = in.readUtf8Span();
            if (!span)
                noValue(*definition);
            QByteArray bytes = bytes::sharedSlice(m_data, qsizetype(span->first), qsizetype(span->second));
            assign(frame, *definition, bytes);
            return;
        }
        std::optional<QString> text = in.readUtf8(m_decoder);
        if (!text)
            noValue(*definition);
        if (tag == kStringRecordTag) {
            frame.string = std::move(*text);
            frame.isString = true;
        } else {
            assign(frame, *definition, *text);
        }
        return;
    }
    case RVTagType::Data: {
        // In place, as text held as UTF-8: the stream's buffer is shared, not copied.
        const quint64 length = in.readBoundedCount("length");
        // Taken after the length has been read, so it marks the first content byte.
        const quint64 start = in.position();
        in.skipBytes(length);
        QByteArray bytes = bytes::sharedSlice(m_data, qsizetype(start), qsizetype(length));
        assign(frame, *definition, bytes);
        return;
    }
    case RVTagType::Double: {
        double value = in.readDouble();
        assign(frame, *definition, value);
        return;
    }
    case RVTagType::SignedInteger: {
        qint64 value = in.readSignedVarint();
        assign(frame, *definition, value);
        return;
    }
    case RVTagType::UnsignedInteger: {
        quint64 value = in.readVarint();
        assign(frame, *definition, value);
        return;
    }
    case RVTagType::DateWithSecondsPrecision: {
        // Read back as two's complement, the way the writer stores dates before 1970.
        RecordDate value { qint64(in.readVarint()) };
        assign(frame, *definition, value);
        return;
    }
    case RVTagType::Bool: {
        // Any nonzero number counts as true; the writer itself emits only 0 or 1.
        bool value = in.readVarint() != 0;
        assign(frame, *definition, value);
        return;
    }
    case RVTagType::Array:
    case RVTagType::MutableArray: {
        const quint64 count = in.readBoundedCount("element count");
        // An empty array has no element record whose end would bring deliver into play, so it is
        // assigned here.
        if (count == 0) {
            Array empty;
            assign(frame, *definition, empty);
            return;
        }
        // The count comes from the data and may be far too large, so it does not set the
        // reservation alone. With a count of 1000, 300 bytes remaining and 200 of them claimed by
        // outer arrays, room for 100 elements is reserved. The comparison keeps the unsigned
        // subtraction from wrapping when claims exceed what remains.
        const quint64 unclaimed = in.remaining() > m_claimedBytes ? in.remaining() - m_claimedBytes : 0;
        frame.elements.reserve(size_t(std::min(count, unclaimed)));
        frame.pending = definition;
        frame.remaining = count;
        // The first element is read right away and is not claimed. A count of 3 claims 2; deliver
        // gives one back as the second element begins and one as the third begins, which leaves 0.
        m_claimedBytes += count - 1;
        pushFrame(in);
        return;
    }
    case RVTagType::Object:
        // `remaining` stays 0, which is how deliver tells a single nested value from an array
        // element. `pending` has to be set before pushFrame, which may move this frame.
        frame.pending = definition;
        pushFrame(in);
        return;
    }
    // Every case above returns, so this is reached only by a type number that the switch does not
    // list.
    failWith(QStringLiteral("Unsupported type '%1' of tag: %2%3/%4")
                 .arg(QString::number(definition->type()), QString::number(tag), definition->entityClassName(),
                     definition->propertyName()));
}

// The marker has been read already; the tag of a property and an end byte follow. That tag carries
// no value and serves only to find the class: 1, 7, 0 is an object of the class that owns tag 7,
// with nothing set.
ObjectPtr RecordReader::readAllAbsentRecord(bytes::Reader& in)
{
    const quint8 firstTag = in.readUint8();
    const RVDocumentTagDefinition* definition = m_schema.tagDefinitionByTag(firstTag);
    if (!definition) {
        failWith(
            QStringLiteral("No tag definition found for tag: %1 when reading all nil-property entity").arg(firstTag));
    }
    // Noted before the byte is read, so that the message points at the wrong byte itself.
    const quint64 endOffset = in.position();
    const quint8 end = in.readUint8();
    if (end != kEndTag) {
        bytes::fail(QStringLiteral("the all-absent record ends with 0x%1 instead of an end byte at offset %2")
                        .arg(end, 2, 16, QLatin1Char('0'))
                        .arg(endOffset));
    }
    // Whatever the frame had built before the marker is dropped with it.
    const rv::ClassInfo& entityClass = *definition->entityClass();
    return entityClass.createAllAbsent ? entityClass.createAllAbsent() : entityClass.create();
}

template <class Record> bool RecordReader::deliver(bytes::Reader& in, Record&& record)
{
    Frame& frame = m_stack[m_depth - 1];
    const RVDocumentTagDefinition& definition = *frame.pending;
    // An object is null here when its record was only an end byte or the data ran out before its
    // first tag. A string is delivered even when it is empty.
    if constexpr (std::is_same_v<std::remove_cvref_t<Record>, ObjectPtr>) {
        if (!record)
            noValue(definition);
    }
    if (frame.remaining == 0) {
        frame.pending = nullptr;
        assign(frame, definition, record);
        return false;
    }
    frame.elements.emplace_back(std::move(record));
    if (--frame.remaining > 0) {
        --m_claimedBytes; // the next element is now being read
        return true;
    }
    frame.pending = nullptr;
    // Moved to a local and replaced by a new array, so that a later array property of the same
    // record starts out empty.
    Array elements = std::move(frame.elements);
    frame.elements = Array();
    assign(frame, definition, elements);
    return false;
}

void RecordReader::pushFrame(const bytes::Reader& in)
{
    // Tested before the frame opens, so m_depth never passes the limit; readRecord's test for the
    // deepest level relies on that and compares for equality.
    if (m_depth >= size_t(RVDocumentSchema::kMaxNestingDepth)) {
        bytes::fail(QStringLiteral("records nest deeper than %1 levels at offset %2")
                        .arg(RVDocumentSchema::kMaxNestingDepth)
                        .arg(in.position()));
    }
    countRecord(in);
    if (m_depth == m_stack.size())
        m_stack.emplace_back();
    ++m_depth;
}

void RecordReader::popFrame()
{
    // The finished record's object or string has been moved out; what else a frame holds is reset here.
    Frame& frame = m_stack[--m_depth];
    // After an all-absent marker the frame may still hold an object begun by earlier tags; it is
    // released here.
    frame.object.reset();
    frame.string.clear();
    frame.entityClass = nullptr;
    frame.isString = false;
    frame.pending = nullptr;
    frame.elements.clear();
    frame.remaining = 0;
}

void RecordReader::dropFrames()
{
    // An exception can leave several frames half filled, so they are removed and not emptied one
    // by one as popFrame does.
    m_stack.clear();
    m_depth = 0;
}

void RecordReader::countRecord(const bytes::Reader& in)
{
    // Exactly kMaxRecordsPerStream records pass; the next one fails.
    if (++m_recordCount > RVDocumentSchema::kMaxRecordsPerStream) {
        bytes::fail(QStringLiteral("the stream holds more than %1 records at offset %2")
                        .arg(RVDocumentSchema::kMaxRecordsPerStream)
                        .arg(in.position()));
    }
}

void RecordReader::checkNothingNestsBelow(const bytes::Reader& in, const Object& target) const
{
    const RVDocumentSchema::ClassEntry* entry = m_schema.classEntry(typeid(target));
    if (!entry)
        return;
    for (const RVDocumentTagDefinition* definition : entry->definitions) {
        const RVTagType type = RVTagType(definition->type());
        if (type != RVTagType::Object && type != RVTagType::Array && type != RVTagType::MutableArray)
            continue;
        const Value value = definition->property()->get(target);
        const auto* elements = std::get_if<Array>(&value);
        // An empty array is allowed at the deepest level, because the writer stores it as a count
        // of 0 and opens no record for it.
        if (elements ? !elements->empty() : !value.isAbsent()) {
            bytes::fail(QStringLiteral("records nest deeper than %1 levels at offset %2: the %3 of a %4 at the "
                                       "deepest level")
                            .arg(RVDocumentSchema::kMaxNestingDepth)
                            .arg(in.position())
                            .arg(definition->propertyName(), definition->entityClassName()));
        }
    }
}

// Needs frame.object, which readTaggedValue creates on the record's first tag; string records
// never come here.
template <class Kind> void RecordReader::assign(Frame& frame, const RVDocumentTagDefinition& definition, Kind&& value)
{
    // The typed setter refuses values of the wrong kind or class and leaves them intact for the message.
    if (!definition.property()->setDecoded(*frame.object, value)) [[unlikely]]
        doesNotFit(definition, Value(std::move(value)));
}

void RecordReader::doesNotFit(const RVDocumentTagDefinition& definition, Value&& value) const
{
    failWith(QStringLiteral("Value of class: %1 does not fit tag: %2/%3/%4")
                 .arg(m_schema.className(value), QString::number(definition.tag()), definition.entityClassName(),
                     definition.propertyName()));
}

// A string frame has no entityClass, so isString is tested first. A frame without its first tag
// has neither, and must not be passed.
QString RecordReader::frameClassName(const Frame& frame) const
{
    return frame.isString ? RVDocumentTagDefinition::kStringClassName : frame.entityClass->name;
}

} // namespace rv

// Reads the first record only; bytes after it are neither read nor reported.
std::optional<rv::Value> RVDocumentSchema::parse(const std::optional<QByteArray>& data, Error* error) const
{
    quint64 cursor = 0;
    return parseNextObjectIn(data, cursor, error);
}

std::optional<rv::Value> RVDocumentSchema::parseNextObjectIn(
    const std::optional<QByteArray>& data, quint64& cursor, Error* error) const
{
    if (!data) {
        setOutError(error, rv::recordError(QStringLiteral("Data must not be nil to parse.")));
        return std::nullopt;
    }
    // Each call has its own reader, so the record limit starts anew with every top-level record
    // read this way.
    rv::RecordReader reader(*this, *data);
    rv::Value object;
    // When there is no object, the result is empty but `error` stays untouched; only a failure
    // fills it.
    if (reader.readNext(cursor, object, error) != rv::RecordReader::Outcome::Object)
        return std::nullopt;
    return object;
}

std::optional<rv::Array> RVDocumentSchema::parseDelimited(
    const std::optional<QByteArray>& data, Error* error, std::vector<quint64>* recordBoundaries) const
{
    if (!data) {
        setOutError(error, rv::recordError(QStringLiteral("Data must not be nil to parse.")));
        return std::nullopt;
    }
    // Counted first, so that a stream of too many records costs no objects.
    quint64 topLevelCount = 0;
    // Counting stops quietly at malformed bytes, so a damaged stream can pass this test; readNext
    // then reports the damage.
    if (rv::countRecords(*this, *data, kMaxRecordsPerStream, nullptr, &topLevelCount) > kMaxRecordsPerStream) {
        setOutError(
            error, rv::parsingError(QStringLiteral("the stream holds more than %1 records").arg(kMaxRecordsPerStream)));
        return std::nullopt;
    }
    rv::RecordReader reader(*this, *data);
    rv::Array objects;
    objects.reserve(size_t(topLevelCount));
    const quint64 size = quint64(data->size());
    quint64 cursor = 0;
    for (;;) {
        const quint64 start = cursor;
        // Each record is read in its place in the list.
        switch (reader.readNext(cursor, objects.emplace_back(), error)) {
        case rv::RecordReader::Outcome::Object:
            if (recordBoundaries)
                recordBoundaries->push_back(start);
            continue;
        case rv::RecordReader::Outcome::Failed:
            return std::nullopt;
        case rv::RecordReader::Outcome::Nothing:
            objects.pop_back();
            // No writer emits a lone end byte; one in the middle means the stream is damaged, and ending
            // the list there would silently drop the records after it.
            if (cursor > start && cursor < size) {
                setOutError(error,
                    rv::parsingError(
                        QStringLiteral("the record at offset %1 is only an end byte, but %2 more bytes follow")
                            .arg(start)
                            .arg(size - cursor)));
                return std::nullopt;
            }
            // The list closes with the position where reading ended, so n records give n + 1
            // boundaries: records of 5 and 7 bytes give 0, 5, 12. After a failure the boundaries
            // added so far stay in the caller's vector.
            if (recordBoundaries)
                recordBoundaries->push_back(start);
            return objects;
        }
    }
}

std::optional<std::vector<quint64>> RVDocumentSchema::delimitedRecordStarts(const QByteArray& data) const
{
    std::vector<quint64> starts;
    // Only too many records give an empty result. For a malformed stream the starts found up to
    // the damage are returned.
    if (rv::countRecords(*this, data, kMaxRecordsPerStream, &starts) > kMaxRecordsPerStream)
        return std::nullopt;
    return starts;
}

// Reads the records with indexes from `first` up to but not including `last`; an equal pair gives
// an empty list. The reader is made for this call, so its record limit covers this range alone.
std::optional<rv::Array> RVDocumentSchema::parseRecordsAt(
    const QByteArray& data, const std::vector<quint64>& starts, size_t first, size_t last, quint64 end) const
{
    if (first > last || last > starts.size())
        return std::nullopt;
    rv::RecordReader reader(*this, data);
    rv::Array objects;
    objects.reserve(last - first);
    for (size_t index = first; index < last; ++index) {
        quint64 cursor = starts[index];
        rv::Value object;
        if (reader.readNext(cursor, object, nullptr) != rv::RecordReader::Outcome::Object)
            return std::nullopt;
        // Each record must end exactly where the next begins, and the last one at `end`. With
        // starts 0 and 5, the range 0 to 2 and `end` 12, the first must stop at 5 and the second
        // at 12.
        if (cursor != (index + 1 < last ? starts[index + 1] : end))
            return std::nullopt;
        objects.push_back(std::move(object));
    }
    return objects;
}
