#pragma once
// rv::ClassBuilder: how a class registers its descriptor (RVObject.h) from its typed accessors.
//
//   const rv::ClassInfo& LWStudyStats::rvClassInfo()
//   {
//       static const rv::ClassInfo info = rv::ClassBuilder<LWStudyStats>(QStringLiteral("LWStudyStats"))
//           .property(QStringLiteral("lastStudied"), &LWStudyStats::lastStudied, &LWStudyStats::setLastStudied)
//           .build();
//       return info;
//   }
//
// The declared kind comes from the getter's result type: std::optional<QString> or QString is a string,
// QByteArray data, QDateTime a date, double/float, 32- and 64-bit integers (and enums over them), bool,
// std::shared_ptr<T> with T an rv::Object class, or rv::Value (any object). Lists (QList or
// std::vector of QString, std::shared_ptr<T> or rv::Value, optionally inside std::optional) must say
// whether they are immutable or mutable arrays with array() or mutableArray(). Getters and setters are
// anything std::invoke can call on the class: member functions (also of a base class) or lambdas.
// Setters receive the property type by value.
//
// Decoded values are checked here: an object of the wrong class or a value of the wrong kind makes the
// setter report false instead of being stored.

#include "RVObject.h"
#include "RVUtf8Text.h"

#include <QList>
#include <type_traits>

namespace rv {

// Conversion of one C++ property type to and from rv::Value. The primary template covers types that
// no mapping accepts.
template <class T> struct ValueTraits {
    static constexpr Declared declared = Declared::Other;
    static Value toValue(const T&) { return {}; }
    static bool fromValue(Value&&, T&) { return false; }
};

namespace detail {
template <class Kind, class T> bool take(Value& value, T& out)
{
    auto* held = std::get_if<Kind>(&value);
    if (!held)
        return false;
    out = static_cast<T>(std::move(*held));
    return true;
}
template <class T> struct ListOf : std::false_type {
};
template <class E> struct ListOf<QList<E>> : std::true_type {
    using Element = E;
};
template <class E> struct ListOf<std::vector<E>> : std::true_type {
    using Element = E;
};
template <class T> struct Unoptional {
    using Type = T;
};
template <class T> struct Unoptional<std::optional<T>> {
    using Type = T;
};
} // namespace detail

template <> struct ValueTraits<QString> {
    static constexpr Declared declared = Declared::String;
    static Value toValue(const QString& v) { return Value(v); }
    static bool fromValue(Value&& v, QString& out) { return detail::take<QString>(v, out); }
};

// Text held as UTF-8 travels as its bytes (see PropertyInfo::keepsUtf8); a QString from elsewhere is
// encoded.
template <> struct ValueTraits<Utf8Text> {
    static constexpr Declared declared = Declared::String;
    static Value toValue(const Utf8Text& v) { return v.isAbsent() ? Value() : Value(v.utf8()); }
    static bool fromValue(Value&& v, Utf8Text& out)
    {
        if (auto* bytes = std::get_if<QByteArray>(&v)) {
            out = Utf8Text::fromValidUtf8(std::move(*bytes));
            return true;
        }
        if (auto* text = std::get_if<QString>(&v)) {
            out = Utf8Text::fromString(*text);
            return true;
        }
        return false;
    }
};

template <> struct ValueTraits<QByteArray> {
    static constexpr Declared declared = Declared::Data;
    static Value toValue(const QByteArray& v) { return Value(v); }
    static bool fromValue(Value&& v, QByteArray& out) { return detail::take<QByteArray>(v, out); }
};

template <> struct ValueTraits<QDateTime> {
    static constexpr Declared declared = Declared::Date;
    static Value toValue(const QDateTime& v)
    {
        const std::optional<qint64> seconds = recordSecondsFromDate(v);
        return seconds ? Value(RecordDate { *seconds }) : Value();
    }
    static bool fromValue(Value&& v, QDateTime& out)
    {
        const auto* date = std::get_if<RecordDate>(&v);
        if (!date)
            return false;
        out = dateFromRecordSeconds(date->seconds);
        return true;
    }
};

template <> struct ValueTraits<bool> {
    static constexpr Declared declared = Declared::Bool;
    static Value toValue(bool v) { return Value(v); }
    static bool fromValue(Value&& v, bool& out) { return detail::take<bool>(v, out); }
};

template <class T>
requires std::is_floating_point_v<T>
struct ValueTraits<T> {
    static constexpr Declared declared = sizeof(T) == 8 ? Declared::Float64
        : sizeof(T) == 4                                ? Declared::Float32
                                                        : Declared::Other;
    static Value toValue(T v) { return Value(double(v)); }
    static bool fromValue(Value&& v, T& out) { return detail::take<double>(v, out); }
};

// Integers travel as 64 bits; narrowing on the way back truncates, as a C conversion does.
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct ValueTraits<T> {
    static constexpr bool kSigned = std::is_signed_v<T>;
    static constexpr Declared declared = sizeof(T) == 8 ? (kSigned ? Declared::Int64 : Declared::UInt64)
        : sizeof(T) == 4                                ? (kSigned ? Declared::Int32 : Declared::UInt32)
                                                        : Declared::Other;
    using Wide = std::conditional_t<kSigned, qint64, quint64>;
    static Value toValue(T v) { return Value(Wide(v)); }
    static bool fromValue(Value&& v, T& out) { return detail::take<Wide>(v, out); }
};

template <class T>
requires std::is_enum_v<T>
struct ValueTraits<T> {
    using Underlying = ValueTraits<std::underlying_type_t<T>>;
    static constexpr Declared declared = Underlying::declared;
    static Value toValue(T v) { return Underlying::toValue(std::underlying_type_t<T>(v)); }
    static bool fromValue(Value&& v, T& out)
    {
        std::underlying_type_t<T> raw {};
        if (!Underlying::fromValue(std::move(v), raw))
            return false;
        out = T(raw);
        return true;
    }
};

template <class T>
requires std::is_base_of_v<Object, T>
struct ValueTraits<std::shared_ptr<T>> {
    static constexpr Declared declared = Declared::ObjectRef;
    static Value toValue(const std::shared_ptr<T>& v) { return v ? Value(ObjectPtr(v)) : Value(); }
    static bool fromValue(Value&& v, std::shared_ptr<T>& out)
    {
        auto* object = std::get_if<ObjectPtr>(&v);
        if (!object || !*object)
            return false;
        // Decoded objects are usually of exactly the declared class, which needs no dynamic cast.
        const Object& decoded = **object;
        if (typeid(decoded) == typeid(T)) {
            out = std::static_pointer_cast<T>(std::move(*object));
            return true;
        }
        auto typed = std::dynamic_pointer_cast<T>(*object);
        if (!typed)
            return false;
        out = std::move(typed);
        return true;
    }
};

template <> struct ValueTraits<Value> {
    static constexpr Declared declared = Declared::ObjectRef;
    static Value toValue(const Value& v) { return v; }
    static bool fromValue(Value&& v, Value& out)
    {
        out = std::move(v);
        return true;
    }
};

template <class T> struct ValueTraits<std::optional<T>> {
    static constexpr Declared declared = ValueTraits<T>::declared;
    static Value toValue(const std::optional<T>& v) { return v ? ValueTraits<T>::toValue(*v) : Value(); }
    static bool fromValue(Value&& v, std::optional<T>& out)
    {
        // Converted in place: a decoded value is moved once less.
        if (!ValueTraits<T>::fromValue(std::move(v), out.emplace())) {
            out.reset();
            return false;
        }
        return true;
    }
};

template <class L>
requires detail::ListOf<L>::value struct ValueTraits<L> {
    using Element = typename detail::ListOf<L>::Element;
    static constexpr Declared declared = Declared::Other; // arrays name their kind in the builder
    static Value toValue(const L& list)
    {
        if constexpr (std::is_same_v<L, Array>) {
            return Value(list);
        } else {
            Array array;
            array.reserve(size_t(list.size()));
            for (const Element& element : list)
                array.push_back(ValueTraits<Element>::toValue(element));
            return Value(std::move(array));
        }
    }
    static bool fromValue(Value&& v, L& out)
    {
        auto* array = std::get_if<Array>(&v);
        if (!array)
            return false;
        if constexpr (std::is_same_v<L, Array>) {
            out = std::move(*array);
        } else {
            L list;
            list.reserve(qsizetype(array->size()));
            for (Value& element : *array) {
                Element typed {};
                if (!ValueTraits<Element>::fromValue(std::move(element), typed))
                    return false;
                list.push_back(std::move(typed));
            }
            out = std::move(list);
        }
        return true;
    }
};

template <class C> class ClassBuilder {
    static_assert(std::is_base_of_v<Object, C>, "record classes derive from rv::Object");
    static_assert(std::is_default_constructible_v<C>, "records are created by the default constructor");

public:
    explicit ClassBuilder(QString name)
        : m_info { std::move(name), std::type_index(typeid(C)), [] { return ObjectPtr(std::make_shared<C>()); }, {}, {} }
    {
    }

    template <class Get, class Set> ClassBuilder& property(QString name, Get get, Set set)
    {
        using T = PropertyType<Get>;
        static_assert(!detail::ListOf<typename detail::Unoptional<T>::Type>::value,
            "lists are registered with array() or mutableArray()");
        return add<T>(std::move(name), ValueTraits<T>::declared, std::move(get), std::move(set));
    }

    template <class Get, class Set> ClassBuilder& array(QString name, Get get, Set set)
    {
        return addList<Get>(std::move(name), Declared::ImmutableArray, std::move(get), std::move(set));
    }

    template <class Get, class Set> ClassBuilder& mutableArray(QString name, Get get, Set set)
    {
        return addList<Get>(std::move(name), Declared::MutableArray, std::move(get), std::move(set));
    }

    // What an all-absent record of the class reads as (ClassInfo::createAllAbsent).
    template <class Make> ClassBuilder& allAbsentAs(Make make)
    {
        m_info.createAllAbsent = [make] { return ObjectPtr(std::shared_ptr<C>(make())); };
        return *this;
    }

    ClassInfo build() { return std::move(m_info); }

private:
    template <class Get> using PropertyType = std::remove_cvref_t<std::invoke_result_t<Get, const C&>>;

    template <class Get, class Set> ClassBuilder& addList(QString name, Declared declared, Get get, Set set)
    {
        using T = PropertyType<Get>;
        static_assert(detail::ListOf<typename detail::Unoptional<T>::Type>::value,
            "array() and mutableArray() take a QList or std::vector property");
        return add<T>(std::move(name), declared, std::move(get), std::move(set));
    }

    template <class T, class Get, class Set> ClassBuilder& add(QString name, Declared declared, Get get, Set set)
    {
        PropertyInfo property;
        property.name = std::move(name);
        property.declared = declared;
        property.keepsUtf8 = std::is_same_v<T, Utf8Text>;
        // The schema only hands these objects of exactly class C, so the downcasts are safe.
        property.get = [get](const Object& object) -> Value {
            return ValueTraits<T>::toValue(std::invoke(get, static_cast<const C&>(object)));
        };
        property.set = [set](Object& object, Value&& value) -> bool {
            T typed {};
            if (!ValueTraits<T>::fromValue(std::move(value), typed))
                return false;
            std::invoke(set, static_cast<C&>(object), std::move(typed));
            return true;
        };
        m_info.declaredHere.push_back(std::move(property));
        return *this;
    }

    ClassInfo m_info;
};

} // namespace rv
