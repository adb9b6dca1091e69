// Writing records: RVDocumentSchema's serialize calls and the writer behind them.

#include "RVDocumentSchema.h"
#include "RVRecordCodec.h"
#include "RVRecordErrors.h"
#include "RVSnappy.h"

namespace rv {

namespace {

// Turns values into the bytes that the reader takes apart. The serialize calls make one
// RecordWriter for each output buffer; its write opens a frame for the object and repeats step
// until no frame is left. Each step writes one property, begins one array element or ends the
// record, and a nested object gets its own frame, so its parent resumes where its counters stand.
// Failures are thrown and become an Error in write; the bytes are then incomplete, and the callers
// return no data. After the last write, finish must run before the buffer is handed out.
template <class T> const T& expect(const Value& value, const RVDocumentTagDefinition& definition)
{
    // Mapping has checked the declared type, so a mismatch means a getter broke its contract.
    const T* typed = std::get_if<T>(&value);
    if (!typed) {
        failWith(QStringLiteral("Value does not fit tag: %1/%2/%3")
                     .arg(QString::number(definition.tag()), definition.entityClassName(), definition.propertyName()));
    }
    return *typed;
}

} // namespace

RecordWriter::RecordWriter(const RVDocumentSchema& schema, QByteArray& out, qsizetype reserve)
    : m_schema(schema)
    , m_out(out, reserve)
{
    m_stack.reserve(8);
}

bool RecordWriter::write(const Value& object, Error* error)
{
    try {
        m_stack.clear();
        // A string is written completely here and leaves the stack empty, so the loop below does
        // not run for it.
        beginRecord(Value(object));
        while (!m_stack.empty())
            step();
        return true;
    } catch (const RecordFailure& failure) {
        m_stack.clear();
        setOutError(error, recordError(failure.message));
    } catch (const std::bad_alloc&) {
        m_stack.clear();
        setOutError(error, recordError(QStringLiteral("Out of memory while serializing")));
    }
    return false;
}

// Starts the record of `value`: a string record is written at once, an object gets a frame.
void RecordWriter::beginRecord(Value&& value)
{
    // Strings are tested too, although they get no frame here, because the reader opens one for
    // each string record.
    if (m_stack.size() >= size_t(RVDocumentSchema::kMaxNestingDepth))
        tooDeep(value);
    // The reader refuses a stream of more records.
    if (++m_recordCount > RVDocumentSchema::kMaxRecordsPerStream)
        failWith(QStringLiteral("Objects to serialize exceed %1 records").arg(RVDocumentSchema::kMaxRecordsPerStream));
    if (const auto* object = std::get_if<ObjectPtr>(&value); object && *object) {
        const Object& target = **object;
        const RVDocumentSchema::ClassEntry* entry = classEntry(typeid(target));
        if (!entry)
            failWith(QStringLiteral("No properties defined in schema for class: %1").arg(m_schema.className(value)));
        Frame& frame = m_stack.emplace_back();
        frame.object = &target;
        frame.definitions = &entry->definitions;
        // Moved last, since `object` points into `value`. `target` stays good: the object itself
        // does not move, only the pointer that keeps it alive.
        frame.holder = std::move(value);
        return;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        m_out.writeUint8(kStringRecordTag);
        m_out.writeUtf8(*text);
        m_out.writeUint8(kEndTag);
        return;
    }
    // A non-null object has been dealt with above, so an ObjectPtr that arrives here is null.
    if (value.isAbsent() || std::holds_alternative<ObjectPtr>(value))
        failWith(QStringLiteral("Object to serialize must not be nil."));
    failWith(QStringLiteral("No properties defined in schema for class: %1").arg(m_schema.className(value)));
}

const RVDocumentSchema::ClassEntry* RecordWriter::classEntry(const std::type_info& type)
{
    for (const CachedClass& cached : m_recentClasses) {
        // Comparing addresses is enough: a miss merely costs the full lookup below, and an unused
        // slot holds null, which matches no type.
        if (cached.type == &type)
            return cached.entry;
    }
    const RVDocumentSchema::ClassEntry* entry = m_schema.classEntry(type);
    if (entry) {
        // Slots are refilled in turn, so with four of them a fifth class takes the place of the
        // first. Classes without an entry are not stored.
        m_recentClasses[m_nextRecentSlot] = { &type, entry };
        m_nextRecentSlot = (m_nextRecentSlot + 1) % m_recentClasses.size();
    }
    return entry;
}

void RecordWriter::tooDeep(const Value& value) const
{
    // Past the limit a cycle is the likely cause; name it when the object is already on the path.
    if (const auto* object = std::get_if<ObjectPtr>(&value)) {
        for (const Frame& frame : m_stack) {
            // One comparison with the path is enough to find a cycle: if A holds B and B holds A,
            // whichever of them reaches the limit already has a frame. The search runs only at the
            // limit, so ordinary writes don't pay for it.
            if (frame.object == object->get()) {
                failWith(QStringLiteral("Cannot serialize an object of class: %1 that contains itself")
                             .arg(m_schema.className(value)));
            }
        }
    }
    failWith(QStringLiteral("Objects nest deeper than %1 levels").arg(RVDocumentSchema::kMaxNestingDepth));
}

// Writes the next piece of the innermost open record: an array element, a property, or its end.
void RecordWriter::step()
{
    // This reference holds only until beginRecord, which may grow the stack, so each branch that
    // calls it returns straight afterwards.
    Frame& frame = m_stack.back();

    if (const auto* array = std::get_if<Array>(&frame.array)) {
        if (frame.nextElement < array->size()) {
            // Copied before beginRecord may grow the stack and move this frame.
            beginRecord(Value((*array)[frame.nextElement++]));
            return;
        }
        // The array is finished and released; the same step goes on with the next property.
        frame.array = Value();
    }

    if (frame.nextDefinition < frame.definitions->size()) {
        // The index moves on before the value is written, so once a nested record or array is
        // done, the next step finds the following property.
        const RVDocumentTagDefinition& definition = *(*frame.definitions)[frame.nextDefinition++];
        Value value = definition.property()->get(*frame.object);
        // An absent value leaves no trace in the record, not even its tag.
        if (value.isAbsent())
            return;
        frame.wroteAny = true;
        m_out.writeUint8(definition.tag());
        switch (RVTagType(definition.type())) {
        case RVTagType::String:
            // Text held as UTF-8 is written as it is held (it is valid UTF-8, see RVUtf8Text.h).
            if (const auto* utf8 = std::get_if<QByteArray>(&value); utf8 && definition.property()->keepsUtf8)
                m_out.writeData(*utf8);
            else
                m_out.writeUtf8(expect<QString>(value, definition));
            return;
        case RVTagType::Data:
            m_out.writeData(expect<QByteArray>(value, definition));
            return;
        case RVTagType::Double:
            m_out.writeDouble(expect<double>(value, definition));
            return;
        case RVTagType::SignedInteger:
            // Zigzag maps -1 to 1 and 1 to 2, so numbers near zero stay short whatever their sign.
            m_out.writeVarint(bytes::zigzagEncode(expect<qint64>(value, definition)));
            return;
        case RVTagType::UnsignedInteger:
            m_out.writeVarint(expect<quint64>(value, definition));
            return;
        case RVTagType::DateWithSecondsPrecision:
            // Two's complement: dates from 1970 on keep their bytes, earlier ones come back intact.
            m_out.writeVarint(quint64(expect<RecordDate>(value, definition).seconds));
            return;
        case RVTagType::Bool:
            // A single byte of 0 or 1 is also a complete varint, which is what the reader expects
            // here.
            m_out.writeUint8(expect<bool>(value, definition) ? 1 : 0);
            return;
        case RVTagType::Array:
        case RVTagType::MutableArray: {
            const Array& elements = expect<Array>(value, definition);
            // The count goes out first, and the elements follow one per step. An empty array is
            // finished with its count of 0.
            m_out.writeVarint(elements.size());
            if (!elements.empty()) {
                // `elements` refers into `value` and must not be used after this move.
                frame.array = std::move(value);
                frame.nextElement = 0;
            }
            return;
        }
        case RVTagType::Object:
            beginRecord(std::move(value));
            return;
        }
        failWith(QStringLiteral("Invalid tag type: %1").arg(definition.type()));
    }

    if (frame.wroteAny) {
        m_out.writeUint8(kEndTag);
    } else {
        // A lone end byte would not tell the reader which class to create, so the class's first
        // tag stands in for it: 1, 7, 0 if that tag is 7. This relies on the class having at least
        // one definition.
        m_out.writeUint8(kAllAbsentTag);
        m_out.writeUint8(frame.definitions->front()->tag());
        m_out.writeUint8(kEndTag);
    }
    // Removing the frame also releases its hold on the object.
    m_stack.pop_back();
}

} // namespace rv

std::optional<QByteArray> RVDocumentSchema::serialize(const rv::Value& object, Error* error) const
{
    return serialize(object, 256, error);
}

std::optional<QByteArray> RVDocumentSchema::serialize(
    const rv::Value& object, qsizetype expectedSize, Error* error) const
{
    QByteArray data;
    // A negative expected size counts as 0.
    rv::RecordWriter writer(*this, data, std::max<qsizetype>(expectedSize, 0));
    if (!writer.write(object, error))
        return std::nullopt;
    writer.finish();
    return data;
}

std::optional<QByteArray> RVDocumentSchema::serializeDelimited(const rv::Array& objects, Error* error) const
{
    quint64 recordCount = 0;
    return serializeDelimited(objects, recordCount, error);
}

std::optional<QByteArray> RVDocumentSchema::serializeDelimited(
    const rv::Array& objects, quint64& recordCount, Error* error) const
{
    // Set first, so the caller sees 0 after a failure and for an empty list.
    recordCount = 0;
    QByteArray data;
    if (objects.empty())
        return data;
    // A guess that spares most regrowth for typical cards; the buffer still grows as needed.
    constexpr qsizetype kBytesPerRecordGuess = 128;
    // Ten objects reserve 1280 bytes. The object count is capped at 1 << 20, so the guess never
    // asks for more than 128 MiB.
    rv::RecordWriter writer(*this, data, qsizetype(std::min<size_t>(objects.size(), 1 << 20)) * kBytesPerRecordGuess);
    for (const rv::Value& object : objects) {
        // One object that fails discards the whole list, including the records already written.
        if (!writer.write(object, error))
            return std::nullopt;
    }
    writer.finish();
    // Nested records are included, so this can exceed the number of objects in the list.
    recordCount = writer.recordCount();
    return data;
}

std::optional<QByteArray> RVDocumentSchema::serializeDelimited(
    const std::optional<rv::Array>& objects, Error* error) const
{
    // A missing list is an error, whereas an empty one gives empty data.
    if (!objects) {
        setOutError(error, rv::recordError(QStringLiteral("objects must not be nil")));
        return std::nullopt;
    }
    return serializeDelimited(*objects, error);
}

std::optional<QByteArray> RVDocumentSchema::serializeDelimitedAndCompress(const rv::Array& objects, Error* error) const
{
    // An empty list is no special case here; its empty data goes on to the compressor.
    std::optional<QByteArray> records = serializeDelimited(objects, error);
    if (!records)
        return std::nullopt;
    return RVSnappy::compressData(records, error);
}

std::optional<QByteArray> RVDocumentSchema::serializeDelimitedAndCompress(
    const std::optional<rv::Array>& objects, Error* error) const
{
    if (!objects) {
        setOutError(error, rv::recordError(QStringLiteral("objects must not be nil")));
        return std::nullopt;
    }
    return serializeDelimitedAndCompress(*objects, error);
}
