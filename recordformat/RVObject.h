#pragma once
// The object model that record schemas read and write.
//
// Every class that can be stored as a record derives from rv::Object and describes itself with one
// rv::ClassInfo: its name, its exact C++ type, a factory, and the properties that the class itself
// declares (inherited ones are not listed, so a property is mapped on the class that declares it).
// Each PropertyInfo carries the property's declared kind and a typed getter and setter that convert
// between the property and the neutral rv::Value. Descriptors are built once with rv::ClassBuilder
// (RVClassBuilder.h) and normally live in function-local statics; a schema keeps pointers to them, so
// a ClassInfo must outlive every schema that maps it. One C++ class has exactly one ClassInfo.
//
// Thread safety: descriptors are immutable after construction and may be read from any thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

namespace rv {


// Base of every class that records can hold. Polymorphic so that the exact class can be found.
class Object {
public:
    virtual ~Object() = default;
};
using ObjectPtr = std::shared_ptr<Object>;

// A date as whole seconds since 1970-01-01 00:00:00 UTC (two's complement, so dates before 1970 work).
struct RecordDate {
    qint64 seconds = 0;
    friend bool operator==(RecordDate, RecordDate) = default;
};

struct Value;
using Array = std::vector<Value>;

// One value as records see it. std::monostate is the absent value (a missing object, string, date...).
// A record that is a string itself holds a QString; an object record holds an ObjectPtr.
struct Value
    : std::variant<std::monostate, QString, QByteArray, double, qint64, quint64, bool, RecordDate, ObjectPtr, Array> {
    using variant::variant;
    bool isAbsent() const { return index() == 0; }
};

// The declared type of a property, in the categories that the mapping checks distinguish.
enum class Declared {
    String,
    ImmutableArray,
    MutableArray,
    Float32,
    Float64,
    Int32,
    Int64,
    UInt32,
    UInt64,
    Date,
    Bool,
    Data,
    ObjectRef, // a shared pointer to an rv::Object class, or an rv::Value holding anything
    Other, // anything no mapping accepts (narrow integers, one-byte values other than bool, ...)
};

// How a property takes a decoded value of one kind (one of the types rv::Value holds, other than
// std::monostate): a plain function of the property's type, handed the class's setter as stored by
// rv::ClassBuilder. It converts the value to the property's type and calls the setter; it returns false,
// leaving the object and the value unchanged, when the value does not fit the property.
template <class Kind> using DecodedSetter = bool (*)(const void* setter, Object& object, Kind& value);

struct PropertyInfo {
    QString name;
    Declared declared = Declared::Other;
    // Reads the property of an object of the owning class; absent values come back as std::monostate.
    std::function<Value(const Object&)> get;
    // For a string property held as rv::Utf8Text: the reader hands the setter the string's checked UTF-8
    // bytes (a QByteArray sharing the stream's buffer) instead of a decoded QString, and `get` gives
    // the bytes back the same way.
    bool keepsUtf8 = false;

    // Sets the property of an object of the owning class from a decoded value, converting numbers to
    // the declared width. Returns false, leaving the object and the value unchanged, when the value
    // does not fit the property (wrong kind, or an object or array element of the wrong class). The
    // value is taken (moved from) only on success. Readers call this once for every value they decode,
    // so the value goes to the setter without being boxed in an rv::Value or passing a std::function.
    template <class Kind> bool setDecoded(Object& object, Kind& value) const
    {
        return std::get<DecodedSetter<Kind>>(setters)(setter.get(), object, value);
    }
    // The same for a value of any kind; an absent value never fits.
    bool set(Object& object, Value&& value) const;

    // The class's setter and, for each kind of value, the function that converts and calls it.
    std::shared_ptr<const void> setter;
    std::tuple<DecodedSetter<QString>, DecodedSetter<QByteArray>, DecodedSetter<double>, DecodedSetter<qint64>,
        DecodedSetter<quint64>, DecodedSetter<bool>, DecodedSetter<RecordDate>, DecodedSetter<ObjectPtr>,
        DecodedSetter<Array>>
        setters {};
};

struct ClassInfo {
    QString name;
    std::type_index type;
    ObjectPtr (*create)() = nullptr; // a new instance made by the default constructor
    std::vector<PropertyInfo> declaredHere;
    // What a record of this class whose values are all absent reads as, when set: for a class whose
    // empty objects are common, one instance shared by all of them, which their holders must never
    // change in place. Unset: a new instance made by `create`.
    std::function<ObjectPtr()> createAllAbsent;

    // The property of that name that this class itself declares, or nullptr.
    const PropertyInfo* declaredProperty(const QString& propertyName) const;
};

// The object held by `value` as a T, or nullptr when it holds no object or one of another class.
template <class T> std::shared_ptr<T> objectAs(const Value& value)
{
    if (const auto* object = std::get_if<ObjectPtr>(&value))
        return std::dynamic_pointer_cast<T>(*object);
    return nullptr;
}

// Date conversions between QDateTime and record seconds. Writing rounds down to whole seconds.
// Reading clamps to the range QDateTime holds (about +-292 million years) and gives a UTC date.
// An invalid QDateTime counts as absent.
std::optional<qint64> recordSecondsFromDate(const QDateTime& date);
// The readable C++ name of a type, for messages about classes that no descriptor names.
QString typeName(const std::type_info& type);
QDateTime dateFromRecordSeconds(qint64 seconds);

} // namespace rv
