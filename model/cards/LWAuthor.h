#pragma once
// LWAuthor: the author of a shared deck as the deck-sharing service names it: a display name and the
// service's external identifier. JSON form {"name", "externalId"}, each "" when missing.
//
// A value: two authors are equal when both their external ids and their names are equal texts (a
// missing text is never equal to anything, so an author with a missing value equals only itself). The
// hash is the sum of the hashes of name and external id. copy() gives an equal, independent author.
// Not locked: one thread at a time.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <optional>

class LWAuthor {
public:
    const std::optional<QString>& name() const { return m_name; }
    void setName(std::optional<QString> name) { m_name = std::move(name); }
    const std::optional<QString>& externalId() const { return m_externalId; }
    void setExternalId(std::optional<QString> externalId) { m_externalId = std::move(externalId); }

    QJsonObject JSONDictionary() const;
    // A new author when "externalId" and "name" are both non-empty texts, else nullptr (also for
    // anything but an object).
    static std::shared_ptr<LWAuthor> authorForJSONDictionary(const QJsonValue& dictionary);

    std::shared_ptr<LWAuthor> copy() const { return std::make_shared<LWAuthor>(*this); }

    // True for the same object; false for nullptr; otherwise see above.
    bool isEqual(const LWAuthor* other) const;
    friend bool operator==(const LWAuthor& a, const LWAuthor& b) { return a.isEqual(&b); }
    size_t hash() const;

private:
    std::optional<QString> m_name;
    std::optional<QString> m_externalId;
};

inline size_t qHash(const LWAuthor& author, size_t seed = 0)
{
    return author.hash() ^ seed;
}
