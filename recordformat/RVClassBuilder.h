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

// Conversion of one C++ property type to and from rv::Value. toValue gives the value a writer stores;
// from(kind, out) converts a decoded value of one kind (one of the types rv::Value holds) into the
// property's type, moving from it only when it fits, and returns false for a kind the type does not
// take. The primary template covers types that no mapping accepts.
template <class T> struct ValueTraits {
    static constexpr Declared declared = Declared::Other;
    static Value toValue(const T&) { return {}; }
    template <class Kind> static bool from(Kind&, T&) { return false; }
};

namespace detail {
// Every trait below takes its own kinds through non-template overloads of `from`; this one refuses the
// rest (an exact match of a non-template overload wins over it).
struct RefusesOtherKinds {
    template <class Kind, class T> static bool from(Kind&, T&) { return false; }
};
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
// A value of any kind into the property's type; an absent value never fits.
template <class T> bool fromValue(Value& value, T& out)
{
    return std::visit(
        [&](auto& held) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(held)>, std::monostate>)
                return false;
            else
                return ValueTraits<T>::from(held, out);
        },
        static_cast<Value::variant&>(value));
}
} // namespace detail

template <> struct ValueTraits<QString> : detail::RefusesOtherKinds {
    using RefusesOtherKinds::from;
    static constexpr Declared declared = Declared::String;
    static Value toValue(const QString& v) { return Value(v); }
    static bool from(QString& v, QString& out)
    {
        out = std::move(v);
        return true;
    }
};

// Text held as UTF-8 travels as its bytes (see PropertyInfo::keepsUtf8); a QString from elsewhere is
// encoded.
template <> struct ValueTraits<Utf8Text> : detail::RefusesOtherKinds {
    using RefusesOtherKinds::from;
    static constexpr Declared declared = Declared::String;
    static Value toValue(const Utf8Text& v) { return v.isAbsent() ? Value() : Value(v.utf8()); }
    static bool from(QByteArray& v, Utf8Text& out)
    {
        out = Utf8Text::fromValidUtf8(std::move(v));
        return true;
    }
    static bool from(QString& v, Utf8Text& out)
    {
        out = Utf8Text::fromString(v);
        return true;
    }
};

template <> struct ValueTraits<QByteArray> : detail::RefusesOtherKinds {
    using RefusesOtherKinds::from;
    static constexpr Declared declared = Declared::Data;
    static Value toValue(const QByteArray& v) { return Value(v); }
    static bool from(QByteArray& v, QByteArray& out)
    {
        out = std::move(v);
        return true;
    }
};

template <> struct ValueTraits<QDateTime> : detail::RefusesOtherKinds {
    using RefusesOtherKinds::from;
    static constexpr Declared declared = Declared::Date;
    static Value toValue(const QDateTime& v)
    {
        const std::optional<qint64> seconds = recordSecondsFromDate(v);
        return seconds ? Value(RecordDate { *seconds }) : Value();
    }
    static bool from(RecordDate& v, QDateTime& out)
    {
        out = dateFromRecordSeconds(v.seconds);
        return true;
    }
};

template <> struct ValueTraits<bool> : detail::RefusesOtherKinds {
    using RefusesOtherKinds::from;
    static constexpr Declared declared = Declared::Bool;
    static Value toValue(bool v) { return Value(v); }
    static bool from(bool& v, bool& out)
    {
        out = v;
        return true;
    }
};

template <class T>
requires std::is_floating_point_v<T>
struct ValueTraits<T> : detail::RefusesOtherKinds {
    using RefusesOtherKinds::from;
    static constexpr Declared declared = sizeof(T) == 8 ? Declared::Float64
        : sizeof(T) == 4                                ? Declared::Float32
                                                        : Declared::Other;
    static Value toValue(T v) { return Value(double(v)); }
    static bool from(double& v, T& out)
    {
        out = static_cast<T>(v);
        return true;
    }
};

// Integers travel as 64 bits; narrowing on the way back truncates, as a C conversion does.
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct ValueTraits<T> : detail::RefusesOtherKinds {
    using RefusesOtherKinds::from;
    static constexpr bool kSigned = std::is_signed_v<T>;
    static constexpr Declared declared = sizeof(T) == 8 ? (kSigned ? Declared::Int64 : Declared::UInt64)
        : sizeof(T) == 4                                ? (kSigned ? Declared::Int32 : Declared::UInt32)
                                                        : Declared::Other;
    using Wide = std::conditional_t<kSigned, qint64, quint64>;
    static Value toValue(T v) { return Value(Wide(v)); }
    static bool from(Wide& v, T& out)
    {
        out = static_cast<T>(v);
        return true;
    }
};

template <class T>
requires std::is_enum_v<T>
struct ValueTraits<T> {
    using Underlying = ValueTraits<std::underlying_type_t<T>>;
    static constexpr Declared declared = Underlying::declared;
    static Value toValue(T v) { return Underlying::toValue(std::underlying_type_t<T>(v)); }
    template <class Kind> static bool from(Kind& v, T& out)
    {
        std::underlying_type_t<T> raw {};
        if (!Underlying::from(v, raw))
            return false;
        out = T(raw);
        return true;
    }
};

template <class T>
requires std::is_base_of_v<Object, T>
struct ValueTraits<std::shared_ptr<T>> : detail::RefusesOtherKinds {
    using RefusesOtherKinds::from;
    static constexpr Declared declared = Declared::ObjectRef;
    static Value toValue(const std::shared_ptr<T>& v) { return v ? Value(ObjectPtr(v)) : Value(); }
    static bool from(ObjectPtr& v, std::shared_ptr<T>& out)
    {
        if (!v)
            return false;
        // Decoded objects are usually of exactly the declared class, which needs no dynamic cast.
        const Object& decoded = *v;
        if (typeid(decoded) == typeid(T)) {
            out = std::static_pointer_cast<T>(std::move(v));
            return true;
        }
        auto typed = std::dynamic_pointer_cast<T>(v);
        if (!typed)
            return false;
        out = std::move(typed);
        return true;
    }
};

template <> struct ValueTraits<Value> {
    static constexpr Declared declared = Declared::ObjectRef;
    static Value toValue(const Value& v) { return v; }
    template <class Kind> static bool from(Kind& v, Value& out)
    {
        out = Value(std::move(v));
        return true;
    }
};

template <class T> struct ValueTraits<std::optional<T>> {
    static constexpr Declared declared = ValueTraits<T>::declared;
    static Value toValue(const std::optional<T>& v) { return v ? ValueTraits<T>::toValue(*v) : Value(); }
    template <class Kind> static bool from(Kind& v, std::optional<T>& out)
    {
        // Converted in place: a decoded value is moved once less.
        if (!ValueTraits<T>::from(v, out.emplace())) {
            out.reset();
            return false;
        }
        return true;
    }
};

template <class L>
requires detail::ListOf<L>::value struct ValueTraits<L> : detail::RefusesOtherKinds {
    using RefusesOtherKinds::from;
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
    static bool from(Array& array, L& out)
    {
        if constexpr (std::is_same_v<L, Array>) {
            out = std::move(array);
        } else {
            L list;
            list.reserve(qsizetype(array.size()));
            for (Value& element : array) {
                Element typed {};
                if (!detail::fromValue(element, typed))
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
        property.setter = std::make_shared<const Set>(std::move(set));
        property.setters = { &setFrom<T, Set, QString>, &setFrom<T, Set, QByteArray>, &setFrom<T, Set, double>,
            &setFrom<T, Set, qint64>, &setFrom<T, Set, quint64>, &setFrom<T, Set, bool>, &setFrom<T, Set, RecordDate>,
            &setFrom<T, Set, ObjectPtr>, &setFrom<T, Set, Array> };
        m_info.declaredHere.push_back(std::move(property));
        return *this;
    }

    // PropertyInfo's DecodedSetter for property type T, setter Set and decoded values of one kind.
    template <class T, class Set, class Kind> static bool setFrom(const void* setter, Object& object, Kind& value)
    {
        T typed {};
        if (!ValueTraits<T>::from(value, typed))
            return false;
        std::invoke(*static_cast<const Set*>(setter), static_cast<C&>(object), std::move(typed));
        return true;
    }

    ClassInfo m_info;
};

} // namespace rv
