#pragma once
// Internal to Ruvanet: the record writer and reader behind RVDocumentSchema's serialize and parse calls.
//
// Both walk nested records with an explicit stack instead of recursion, so the nesting limit
// (RVDocumentSchema::kMaxNestingDepth) costs heap, not thread stack, and decoding is safe on worker
// threads with small stacks. One instance serves one call on one thread and may be reused for the
// records of a stream, so its stack is allocated once.

#include "RVDocumentSchema.h"
#include "RVRecordBytes.h"

namespace rv {

class RecordWriter {
public:
    RecordWriter(const RVDocumentSchema& schema, QByteArray& out, qsizetype reserve);

    // Appends one record. On failure fills `error` and returns false; the buffer then ends in a partial
    // record and must be discarded.
    bool write(const Value& object, Error* error);
    // Gives the buffer its final size.
    void finish() { m_out.finish(); }
    // Records written so far, nested ones included.
    quint64 recordCount() const { return m_recordCount; }

private:
    struct Frame {
        Value holder; // keeps the object alive while its record is written
        const Object* object = nullptr;
        const std::vector<const RVDocumentTagDefinition*>* definitions = nullptr;
        size_t nextDefinition = 0;
        bool wroteAny = false;
        Value array; // the array whose elements are being written, or absent
        size_t nextElement = 0;
    };

    void step();
    void beginRecord(Value&& value);
    [[noreturn]] void tooDeep(const Value& value) const;
    const RVDocumentSchema::ClassEntry* classEntry(const std::type_info& type);

    const RVDocumentSchema& m_schema;
    bytes::Writer m_out;
    std::vector<Frame> m_stack;
    // The classes met last, by type_info address: a stream alternates between a few classes, and this
    // spares hashing the type name for every object.
    struct CachedClass {
        const std::type_info* type = nullptr;
        const RVDocumentSchema::ClassEntry* entry = nullptr;
    };
    std::array<CachedClass, 4> m_recentClasses;
    size_t m_nextRecentSlot = 0;
    quint64 m_recordCount = 0;
};

class RecordReader {
public:
    enum class Outcome { Object, Nothing, Failed };

    // `data` must outlive the reader.
    RecordReader(const RVDocumentSchema& schema, const QByteArray& data);

    // Reads one record at `cursor` and moves the cursor past it (on failure, to where reading stopped).
    // Object: `out` holds an rv::ObjectPtr or a QString. Nothing: the data ended, or the record was only
    // an end byte. Failed: `error` is filled.
    Outcome readNext(quint64& cursor, Value& out, Error* error);

private:
    // One open record. Frames are kept for reuse above the innermost one, emptied, so opening a nested
    // record costs no construction.
    struct Frame {
        ObjectPtr object; // the object built so far
        QString string; // the value of a record that is a string itself
        const ClassInfo* entityClass = nullptr;
        bool isString = false;
        // The property whose value the record above this frame is reading, and for arrays the
        // elements read so far and how many are still to come.
        const RVDocumentTagDefinition* pending = nullptr;
        Array elements;
        quint64 remaining = 0;
    };

    Value readRecord(bytes::Reader& in);
    void readTaggedValue(bytes::Reader& in, quint8 tag);
    ObjectPtr readAllAbsentRecord(bytes::Reader& in);
    // Hands a finished record to the frame below it; returns true when another array element follows.
    template <class Record> bool deliver(bytes::Reader& in, Record&& record);
    // Opens the frame of the next record, counting it against the stream's limit.
    void pushFrame(const bytes::Reader& in);
    void countRecord(const bytes::Reader& in);
    // Closes the innermost frame, leaving it empty for reuse.
    void popFrame();
    // Empties every frame, after a failure.
    void dropFrames();
    // Fails for an object at the deepest level that holds nested values the writer would nest deeper.
    void checkNothingNestsBelow(const bytes::Reader& in, const Object& record) const;
    template <class Kind> void assign(Frame& frame, const RVDocumentTagDefinition& definition, Kind&& value);
    [[noreturn, gnu::cold]] void doesNotFit(const RVDocumentTagDefinition& definition, Value&& value) const;
    QString frameClassName(const Frame& frame) const;

    const RVDocumentSchema& m_schema;
    const QByteArray& m_data;
    QStringDecoder m_decoder;
    // m_stack[0 .. m_depth - 1] are the open records, innermost last.
    std::vector<Frame> m_stack;
    size_t m_depth = 0;
    // Elements that open arrays still expect after the one being read; each needs at least one byte,
    // so array storage is reserved only from bytes that nobody has claimed yet.
    quint64 m_claimedBytes = 0;
    // Records begun in this stream, across readNext calls.
    quint64 m_recordCount = 0;
};

// The records of a delimited stream, nested ones included, counted without making anything; counting
// stops once the count passes `limit`, and at the first byte that does not fit the format (reading
// reports it), so the result is exact only for well-formed streams within the limit. With
// `topLevelStarts`, it receives where each top-level record begins, as far as counting went; with
// `topLevelCount`, how many top-level records counting began.
quint64 countRecords(const RVDocumentSchema& schema, const QByteArray& data, quint64 limit,
    std::vector<quint64>* topLevelStarts = nullptr, quint64* topLevelCount = nullptr);

// Thrown inside the writer and reader for failures with their own message (not "Error parsing binary
// data"); caught at the entry points.
struct RecordFailure {
    QString message;
};

[[noreturn]] inline void failWith(QString message)
{
    throw RecordFailure { std::move(message) };
}

// The reserved tags.
constexpr quint8 kEndTag = 0;
constexpr quint8 kAllAbsentTag = 1;
constexpr quint8 kStringRecordTag = 2;

} // namespace rv
