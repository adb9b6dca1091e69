/*
 * Builds, prints and compares error values. Texts and paths are entries of the user-info map, read
 * through stringEntry, while the underlying error is kept apart and shared between copies.
 */
#include "Error.h"

Error::Error(QString domain, qint64 code, QVariantMap userInfo)
    : m_domain(std::move(domain)), m_code(code), m_userInfo(std::move(userInfo))
{
}

Error Error::make(const QString& domain, qint64 code, const std::optional<QString>& description)
{
    Error e(domain, code);
    // A description that is given but empty still makes an entry.
    if (description)
        e.m_userInfo.insert(kLocalizedDescriptionKey, *description);
    return e;
}

std::optional<QString> Error::stringEntry(const QString& key) const
{
    const auto it = m_userInfo.constFind(key);
    if (it == m_userInfo.cend())
        return std::nullopt;
    return it->toString();
}

void Error::setUserInfoValue(const QString& key, const std::optional<QVariant>& value)
{
    if (value)
        m_userInfo.insert(key, *value);
    else
        m_userInfo.remove(key);
}

void Error::setUnderlyingError(const std::optional<Error>& underlying)
{
    // Stores a constant copy, so later changes to the caller's error do not show here and copies
    // can share it.
    m_underlying = underlying ? std::make_shared<const Error>(*underlying) : nullptr;
}

QString Error::toString() const
{
    QString s = m_domain + QLatin1Char(' ') + QString::number(m_code);
    if (auto d = localizedDescription())
        s += QStringLiteral(": ") + *d;
    if (auto r = localizedRecoverySuggestion())
        s += QStringLiteral(" (") + *r + QLatin1Char(')');
    return s;
}

bool Error::operator==(const Error& other) const
{
    // Compares underlying errors by value, down the whole chain; two separate but equal copies
    // match.
    const bool sameUnderlying = (!m_underlying && !other.m_underlying)
        || (m_underlying && other.m_underlying && *m_underlying == *other.m_underlying);
    return m_domain == other.m_domain && m_code == other.m_code && m_userInfo == other.m_userInfo
        && sameUnderlying;
}
