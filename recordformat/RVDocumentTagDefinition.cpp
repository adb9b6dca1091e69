/*
 * Constructs tag definitions, looking up the property descriptor once so that later reads need no
 * search.
 */
#include "RVDocumentTagDefinition.h"

// m_property is initialized from m_propertyName, so it must stay declared after it.
RVDocumentTagDefinition::RVDocumentTagDefinition(
    quint8 tag, quint64 type, QString propertyName, const rv::ClassInfo* entityClass)
    : m_tag(tag)
    , m_type(type)
    , m_propertyName(std::move(propertyName))
    , m_entityClass(entityClass)
    , m_property(entityClass ? entityClass->declaredProperty(m_propertyName) : nullptr)
{
}

RVDocumentTagDefinition RVDocumentTagDefinition::definitionWithTag(
    quint8 tag, quint64 type, const QString& propertyName, const rv::ClassInfo* entityClass)
{
    return RVDocumentTagDefinition(tag, type, propertyName, entityClass);
}
