#pragma once
// RVDocumentSchema: maps (class, property) pairs to one-byte tags and turns objects into tagged binary
// records and back (the byte format is described in doc/record-format.md).
//
// Tags 0 to 9 are reserved (0 ends a record, 1 marks a record whose mapped values are all absent, 2 is
// the value of a record that is a string itself); 10 to 255 are mapped, each at most once in a schema.
// Schemas of the document model derive from this class and only map properties in their constructors.
// A mapping error is a programming error: the message goes to the system log and the process stops.
//
// Objects are rv::Object instances described by rv::ClassInfo (RVObject.h); definitions keep pointers to
// those descriptors, which must outlive the schema. The record's class is the object's exact class: the
// definitions of a base class do not apply to a derived one.
//
// Thread safety: mapping happens on one thread before use. After that the schema is only read, and any
// number of threads may encode and decode with it at once. Objects being encoded must not change during
// the call.
//
// Errors: domain "RVRuvanet", code -1. Results are missing on failure; the error out-parameter is filled
// only then. Nothing is thrown.
//
// Reading limits: varints of at most 10 bytes; lengths and element counts within the bytes that remain;
// records nested at most kMaxNestingDepth levels (object records and array elements alike), and a record
// at the deepest level may not make an object that holds nested values (a nested object, or array
// elements, that its class gives every new object), since writing it back would nest deeper; at most
// kMaxRecordsPerStream records in a stream (parseDelimited counts them before it makes any object; the
// other calls refuse the record that would pass the limit before making its object); every decoded nested object, array
// element and string must fit the property's declared type. Breaches fail with "Error parsing binary data: ...".
// Encoding refuses object graphs nested deeper, or cyclic, and streams of more records, so whatever is written can be
// read back.

#include "Error.h"
#include "RVDocumentTagDefinition.h"
#include "RVObject.h"
#include "RVTagType.h"

#include <QByteArray>
#include <array>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace rv {
class RecordReader;
class RecordWriter;
} // namespace rv

class RVDocumentSchema {
public:
    // Far above any nesting a deck holds, low enough that decoding stays cheap on any thread.
    static constexpr int kMaxNestingDepth = 10000;
    // Records in one stream (every object, string and element record, nested ones included): over six
    // times the records of the biggest real decks (200,000 cards, three records each with statistics in
    // both directions). A delimited stream is counted before anything is made from it, so a stream of
    // more records costs nothing but its bytes.
    static constexpr quint64 kMaxRecordsPerStream = 4000000;

    RVDocumentSchema();
    virtual ~RVDocumentSchema();
    RVDocumentSchema(const RVDocumentSchema&) = delete;
    RVDocumentSchema& operator=(const RVDocumentSchema&) = delete;

    // Mapping. `entityClass` must be the class that declares the property itself; an empty property
    // name or a null class counts as missing.
    void mapNSStringProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);
    void mapNSArrayProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);
    void mapDoubleProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);
    void mapNSIntegerProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);
    void mapNSUIntegerProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);
    void mapNSDateWithSecondsPrecisionProperty(
        const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);
    void mapNSMutableArrayProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);
    void mapObjectProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);
    void mapBOOLProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);
    void mapNSDataProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass);

    // The tag above every mapped tag (10 when nothing is mapped), wrapping past 255 to 0. Only for tags
    // that never reach stored documents.
    quint8 nextAvailableTag_useForTransientDocumentsOnly() const;

    // The definition of a tag across the whole schema, or nullptr.
    const RVDocumentTagDefinition* tagDefinitionByTag(quint8 tag) const { return m_tagDefinitionByTag[tag].get(); }
    // The definitions of exactly this class, in mapping order (the order records are written in).
    const std::vector<const RVDocumentTagDefinition*>& tagDefinitionsByClass(const rv::ClassInfo& entityClass) const;
    // The one built-in definition: tag 2, a string, no property and no class.
    const std::vector<RVDocumentTagDefinition>& stringTagDefinitions() const { return m_stringTagDefinitions; }

    // Encoding. `object` is an rv::ObjectPtr or a QString; an absent value is a missing object.
    std::optional<QByteArray> serialize(const rv::Value& object, Error* error = nullptr) const;
    // The same into a buffer made `expectedSize` bytes large at first (a record that holds many others
    // would otherwise grow its buffer a few dozen times).
    std::optional<QByteArray> serialize(const rv::Value& object, qsizetype expectedSize, Error* error) const;
    // The records of the objects one after the other; empty data for an empty list.
    std::optional<QByteArray> serializeDelimited(const rv::Array& objects, Error* error = nullptr) const;
    std::optional<QByteArray> serializeDelimited(const std::optional<rv::Array>& objects, Error* error = nullptr) const;
    // The same, also giving the number of records written (nested ones included), for callers that join
    // streams written apart and must keep the whole within kMaxRecordsPerStream.
    std::optional<QByteArray> serializeDelimited(
        const rv::Array& objects, quint64& recordCount, Error* error = nullptr) const;
    // serializeDelimited, then raw snappy compression.
    std::optional<QByteArray> serializeDelimitedAndCompress(const rv::Array& objects, Error* error = nullptr) const;
    std::optional<QByteArray> serializeDelimitedAndCompress(
        const std::optional<rv::Array>& objects, Error* error = nullptr) const;

    // Decoding. A present result holds an rv::ObjectPtr or a QString.
    // One record from the start of the data.
    std::optional<rv::Value> parse(const std::optional<QByteArray>& data, Error* error = nullptr) const;
    // One record at `cursor`, which moves past it. At the end of the data (or for a record that is only
    // an end byte) the result is missing without an error. On failure the cursor stays where reading
    // stopped.
    std::optional<rv::Value> parseNextObjectIn(
        const std::optional<QByteArray>& data, quint64& cursor, Error* error = nullptr) const;
    // Every record of a delimited stream, in order. A lone end byte ends the list only as the last byte;
    // followed by more bytes it is an error. With `recordBoundaries`, it receives where each record
    // starts and, last, where the last one ends (one more than the records).
    std::optional<rv::Array> parseDelimited(const std::optional<QByteArray>& data, Error* error = nullptr,
        std::vector<quint64>* recordBoundaries = nullptr) const;
    // For reading a delimited stream in runs, on several threads: where each of its records begins,
    // found as parseDelimited counts them (without making anything). Nothing when the stream holds
    // more than kMaxRecordsPerStream records. In a damaged stream the list ends where counting had
    // to stop; decoding from these places then fails, and parseDelimited tells why.
    std::optional<std::vector<quint64>> delimitedRecordStarts(const QByteArray& data) const;
    // The records at starts[first] ... starts[last - 1] (first <= last <= starts.size()), with one
    // reader; `end` is where the last of them must end. Nothing, and no error, unless each is an
    // object record that ends exactly where the next begins.
    std::optional<rv::Array> parseRecordsAt(
        const QByteArray& data, const std::vector<quint64>& starts, size_t first, size_t last, quint64 end) const;

protected:
    // The one path of all ten mapping operations; `type` is an RVTagType number.
    void _mappProperty(const QString& propertyName, quint64 type, quint8 tag, const rv::ClassInfo* entityClass);

private:
    friend class rv::RecordReader;
    friend class rv::RecordWriter;

    struct ClassEntry {
        const rv::ClassInfo* info = nullptr;
        std::vector<const RVDocumentTagDefinition*> definitions;
    };

    void map(const QString& propertyName, RVTagType type, quint8 tag, const rv::ClassInfo* entityClass)
    {
        _mappProperty(propertyName, quint64(type), tag, entityClass);
    }
    static bool _verifyType(quint64 type, const QString& propertyName, const rv::ClassInfo& entityClass);
    // The entry of an object's exact class, or nullptr when the schema does not map it.
    const ClassEntry* classEntry(const std::type_info& type) const;
    // The descriptor name of a mapped class, else the C++ name; fixed names for non-objects.
    QString className(const rv::Value& value) const;

    std::array<std::unique_ptr<RVDocumentTagDefinition>, 256> m_tagDefinitionByTag;
    std::unordered_map<std::type_index, ClassEntry> m_tagDefinitionsByClass;
    std::vector<RVDocumentTagDefinition> m_stringTagDefinitions;
};
