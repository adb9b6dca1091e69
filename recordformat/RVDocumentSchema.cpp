/*
 * Builds a schema's tag table and answers lookups on it. The typed map functions all end in
 * _mappProperty, which stops the process on a bad request and otherwise files the definition
 * twice: owned in an array indexed by tag, and as a plain pointer in a list under its class. The
 * tag index serves uniqueness checks and the search for a free tag, while the class index gives a
 * class's definitions in mapping order and supplies names for messages.
 */
#include "RVDocumentSchema.h"

#include "SystemLog.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr quint8 kFirstMappableTag = 10;

// Mapping errors are mistakes in a schema's constructor, never bad data: log and stop.
[[noreturn]] void mappingFailure(const QString& message)
{
    // Logged first, because abort ends the process without unwinding or running destructors.
    systemLogLine(message);
    std::abort();
}

} // namespace

RVDocumentSchema::RVDocumentSchema()
{
    // Kept apart from the tag array, so tagDefinitionByTag(2) still returns nullptr and
    // nextAvailableTag_useForTransientDocumentsOnly does not count it.
    m_stringTagDefinitions.push_back(
        RVDocumentTagDefinition::definitionWithTag(2, quint64(RVTagType::String), QString(), nullptr));
}

RVDocumentSchema::~RVDocumentSchema() = default;

void RVDocumentSchema::mapNSStringProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::String, tag, entityClass);
}

void RVDocumentSchema::mapNSArrayProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::Array, tag, entityClass);
}

void RVDocumentSchema::mapDoubleProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::Double, tag, entityClass);
}

void RVDocumentSchema::mapNSIntegerProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::SignedInteger, tag, entityClass);
}

void RVDocumentSchema::mapNSUIntegerProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::UnsignedInteger, tag, entityClass);
}

void RVDocumentSchema::mapNSDateWithSecondsPrecisionProperty(
    const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::DateWithSecondsPrecision, tag, entityClass);
}

void RVDocumentSchema::mapNSMutableArrayProperty(
    const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::MutableArray, tag, entityClass);
}

// The loosest mapping: a property declared as a string, array, date or data passes too, not just
// an object reference.
void RVDocumentSchema::mapObjectProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::Object, tag, entityClass);
}

void RVDocumentSchema::mapBOOLProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::Bool, tag, entityClass);
}

void RVDocumentSchema::mapNSDataProperty(const QString& propertyName, quint8 tag, const rv::ClassInfo* entityClass)
{
    map(propertyName, RVTagType::Data, tag, entityClass);
}

void RVDocumentSchema::_mappProperty(
    const QString& propertyName, quint64 type, quint8 tag, const rv::ClassInfo* entityClass)
{
    // Has to be the first check, since the later ones and their messages dereference entityClass.
    if (propertyName.isEmpty() || !entityClass)
        mappingFailure(QStringLiteral("ERROR: Property name and entity class are required"));
    if (tag < kFirstMappableTag) {
        mappingFailure(
            QStringLiteral("ERROR: The tag '%1' is within the range of reserved tags and cannot be used for: %2/%3")
                .arg(QString::number(tag), entityClass->name, propertyName));
    }
    // Uniqueness spans the whole schema: once one class uses tag 12, a second class cannot map it
    // either. The message names both claimants.
    if (const RVDocumentTagDefinition* existing = tagDefinitionByTag(tag)) {
        mappingFailure(QStringLiteral("ERROR: The tag '%1' is already defined for: %2/%3 and cannot be used for: %4/%5")
                           .arg(QString::number(tag), existing->entityClassName(), existing->propertyName(),
                               entityClass->name, propertyName));
    }
    // Runs before anything is stored, and also catches a misspelt or inherited property name,
    // which has no declaration in this class.
    if (!_verifyType(type, propertyName, *entityClass)) {
        mappingFailure(QStringLiteral("ERROR: The property '%1.%2' is not of type: %3!")
                           .arg(entityClass->name, propertyName, QString::number(type)));
    }

    auto definition = std::make_unique<RVDocumentTagDefinition>(tag, type, propertyName, entityClass);
    // operator[] creates the class's entry on its first mapping; later mappings append to the same
    // list, which fixes their order.
    ClassEntry& entry = m_tagDefinitionsByClass[entityClass->type];
    entry.info = entityClass;
    // The pointer is taken before the move below empties `definition`. Moving a unique_ptr leaves
    // the object at its address, so the list entry stays valid as long as the array owns it.
    entry.definitions.push_back(definition.get());
    m_tagDefinitionByTag[tag] = std::move(definition);
}

bool RVDocumentSchema::_verifyType(quint64 type, const QString& propertyName, const rv::ClassInfo& entityClass)
{
    // Only the class's own declarations count: an inherited property is mapped on its declaring class.
    const rv::PropertyInfo* property = entityClass.declaredProperty(propertyName);
    // Numbers above RVTagType::Data are refused before the cast; a lower number that matches no
    // case falls through to the final return.
    if (!property || type > quint64(RVTagType::Data))
        return false;
    using D = rv::Declared;
    const D declared = property->declared;
    // Numeric types accept both widths but not the other signedness: an Int32 property fits
    // SignedInteger, a UInt32 one does not. Mutable and immutable arrays are likewise distinct.
    switch (RVTagType(type)) {
    case RVTagType::String:
        return declared == D::String;
    case RVTagType::Array:
        return declared == D::ImmutableArray;
    case RVTagType::Double:
        return declared == D::Float64 || declared == D::Float32;
    case RVTagType::SignedInteger:
        return declared == D::Int64 || declared == D::Int32;
    case RVTagType::UnsignedInteger:
        return declared == D::UInt64 || declared == D::UInt32;
    case RVTagType::DateWithSecondsPrecision:
        return declared == D::Date;
    case RVTagType::MutableArray:
        return declared == D::MutableArray;
    case RVTagType::Object:
        // Any object reference: strings, arrays, dates and data are objects too.
        return declared == D::ObjectRef || declared == D::String || declared == D::ImmutableArray
            || declared == D::MutableArray || declared == D::Date || declared == D::Data;
    case RVTagType::Bool:
        return declared == D::Bool;
    case RVTagType::Data:
        return declared == D::Data;
    }
    return false;
}

quint8 RVDocumentSchema::nextAvailableTag_useForTransientDocumentsOnly() const
{
    int highest = -1;
    // Scanning downwards makes the first hit the highest tag. Gaps are not reused: with 10 and 40
    // mapped the answer is 41.
    for (int tag = 255; tag >= 0; --tag) {
        if (m_tagDefinitionByTag[size_t(tag)]) {
            highest = tag;
            break;
        }
    }
    if (highest < 0)
        return kFirstMappableTag;
    // Wraps to 0 above 255, a reserved tag that mapping then refuses.
    return quint8(std::max(highest, int(kFirstMappableTag) - 1) + 1);
}

const std::vector<const RVDocumentTagDefinition*>& RVDocumentSchema::tagDefinitionsByClass(
    const rv::ClassInfo& entityClass) const
{
    // An unmapped class gets this shared empty list, so the function can return a reference in
    // both cases and callers can loop without a check.
    static const std::vector<const RVDocumentTagDefinition*> kNone;
    const auto found = m_tagDefinitionsByClass.find(entityClass.type);
    return found == m_tagDefinitionsByClass.end() ? kNone : found->second.definitions;
}

const RVDocumentSchema::ClassEntry* RVDocumentSchema::classEntry(const std::type_info& type) const
{
    // Looks up this one type without walking to base classes. The returned pointer survives later
    // mappings, because unordered_map does not move its elements when it grows.
    const auto found = m_tagDefinitionsByClass.find(std::type_index(type));
    return found == m_tagDefinitionsByClass.end() ? nullptr : &found->second;
}

QString RVDocumentSchema::className(const rv::Value& value) const
{
    // std::visit needs a call for every alternative of the variant. The four numeric overloads are
    // spelled out so that each matches exactly, with no ambiguous conversion between them.
    struct Namer {
        const RVDocumentSchema& schema;
        QString operator()(const std::monostate&) const { return QStringLiteral("nil"); }
        QString operator()(const QString&) const { return RVDocumentTagDefinition::kStringClassName; }
        QString operator()(const QByteArray&) const { return QStringLiteral("NSData"); }
        QString operator()(const rv::RecordDate&) const { return QStringLiteral("NSDate"); }
        QString operator()(const rv::Array&) const { return QStringLiteral("NSArray"); }
        QString operator()(const rv::ObjectPtr& object) const
        {
            // A value can hold an ObjectPtr that is itself null; it is named like an absent value
            // and must be caught before the dereference.
            if (!object)
                return QStringLiteral("nil");
            const rv::Object& target = *object;
            // typeid on the reference gives the object's own class, the key used when mapping. A
            // class without mappings falls back to its C++ type name.
            if (const ClassEntry* entry = schema.classEntry(typeid(target)))
                return entry->info->name;
            return rv::typeName(typeid(target));
        }
        QString operator()(double) const { return QStringLiteral("NSNumber"); }
        QString operator()(qint64) const { return QStringLiteral("NSNumber"); }
        QString operator()(quint64) const { return QStringLiteral("NSNumber"); }
        QString operator()(bool) const { return QStringLiteral("NSNumber"); }
    };
    return std::visit(Namer { *this }, static_cast<const rv::Value::variant&>(value));
}
