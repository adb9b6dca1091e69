/*
 * Converts authors to JSON and back, and compares and hashes them. Writing turns a missing text
 * into "", which reading refuses, so an incomplete author does not survive the round trip.
 */
#include "LWAuthor.h"

namespace {

const QString kNameKey = QStringLiteral("name");
const QString kExternalIdKey = QStringLiteral("externalId");

// The == of std::optional would call two missing texts equal, so both are checked for a value
// first.
bool equalTexts(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a && b && *a == *b;
}

std::optional<QString> nonEmptyText(const QJsonObject& dictionary, const QString& key)
{
    const QJsonValue value = dictionary.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

QJsonObject LWAuthor::JSONDictionary() const
{
    return QJsonObject {
        { kNameKey, m_name.value_or(QString()) },
        { kExternalIdKey, m_externalId.value_or(QString()) },
    };
}

std::shared_ptr<LWAuthor> LWAuthor::authorForJSONDictionary(const QJsonValue& dictionary)
{
    // Anything but an object becomes an empty object here, and both lookups below then find
    // nothing.
    const QJsonObject object = dictionary.toObject();
    std::optional<QString> externalId = nonEmptyText(object, kExternalIdKey);
    std::optional<QString> name = nonEmptyText(object, kNameKey);
    if (!externalId || !name)
        return nullptr;
    auto author = std::make_shared<LWAuthor>();
    author->setExternalId(std::move(externalId));
    author->setName(std::move(name));
    return author;
}

bool LWAuthor::isEqual(const LWAuthor* other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    return equalTexts(m_externalId, other->m_externalId) && equalTexts(m_name, other->m_name);
}

size_t LWAuthor::hash() const
{
    // A missing text adds 0. Swapping name and id gives the same sum, which isEqual() then tells
    // apart.
    return (m_name ? qHash(*m_name) : 0) + (m_externalId ? qHash(*m_externalId) : 0);
}
