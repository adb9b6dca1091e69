#pragma once
// RVDocumentTagDefinition: one entry of a record schema. It ties a one-byte tag to a property of a class
// and to the value type that says how the property's value is written after the tag.
//
// Two definitions are equal when their tags are equal; the hash is the tag. A definition refers to the
// class descriptor and to its property descriptor by pointer; both must outlive the definition.
// Immutable and safe to read from any thread.

#include "RVObject.h"

#include <QHashFunctions>
#include <QString>

class RVDocumentTagDefinition {
public:
    // The class name used in messages for strings, which have no descriptor of their own.
    static inline const QString kStringClassName = QStringLiteral("NSString");

    RVDocumentTagDefinition(quint8 tag, quint64 type, QString propertyName, const rv::ClassInfo* entityClass);
    static RVDocumentTagDefinition definitionWithTag(
        quint8 tag, quint64 type, const QString& propertyName, const rv::ClassInfo* entityClass);

    quint8 tag() const { return m_tag; }
    quint64 type() const { return m_type; } // an RVTagType number
    // Empty only for the built-in definition of records that are strings themselves.
    const QString& propertyName() const { return m_propertyName; }
    // The class that owns the property; records are created as instances of it. Null for the built-in
    // string definition.
    const rv::ClassInfo* entityClass() const { return m_entityClass; }
    // The property among those the class itself declares, or nullptr (built-in string definition).
    const rv::PropertyInfo* property() const { return m_property; }
    // The descriptor's class name, or kStringClassName for the built-in string definition.
    QString entityClassName() const { return m_entityClass ? m_entityClass->name : kStringClassName; }

    bool operator==(const RVDocumentTagDefinition& other) const { return m_tag == other.m_tag; }
    size_t hash() const { return m_tag; }

private:
    quint8 m_tag;
    quint64 m_type;
    QString m_propertyName;
    const rv::ClassInfo* m_entityClass;
    const rv::PropertyInfo* m_property;
};

inline size_t qHash(const RVDocumentTagDefinition& definition, size_t seed = 0)
{
    return qHash(definition.tag(), seed);
}
