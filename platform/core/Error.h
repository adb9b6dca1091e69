#pragma once
// Error: the one error value of the whole system (domain, code, user info).
//
// Failing operations return a missing result and fill an optional `Error* error` out-parameter;
// nothing is thrown across a library boundary. The user-info entries are present only when they
// were given: an error made without a description has no description entry at all.
//
// A plain value type: copyable, safe to hand between threads.

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class Error {
public:
    static inline const QString kLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
    static inline const QString kLocalizedRecoverySuggestionKey = QStringLiteral("NSLocalizedRecoverySuggestion");
    static inline const QString kLocalizedFailureReasonKey = QStringLiteral("NSLocalizedFailureReason");
    static inline const QString kFilePathKey = QStringLiteral("NSFilePath");

    Error() = default;
    Error(QString domain, qint64 code, QVariantMap userInfo = {});

    // Convenience: an error whose description entry is set only when `description` is present.
    static Error make(const QString& domain, qint64 code, const std::optional<QString>& description);

    const QString& domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    const QVariantMap& userInfo() const { return m_userInfo; }

    std::optional<QString> localizedDescription() const { return stringEntry(kLocalizedDescriptionKey); }
    std::optional<QString> localizedRecoverySuggestion() const { return stringEntry(kLocalizedRecoverySuggestionKey); }
    std::optional<QString> localizedFailureReason() const { return stringEntry(kLocalizedFailureReasonKey); }
    std::optional<QString> stringEntry(const QString& key) const;

    // Sets an entry; a missing value removes it.
    void setUserInfoValue(const QString& key, const std::optional<QVariant>& value);

    const Error* underlyingError() const { return m_underlying.get(); }
    void setUnderlyingError(const std::optional<Error>& underlying);

    // One line for logs: "domain code: description".
    QString toString() const;

    bool operator==(const Error& other) const;

private:
    QString m_domain;
    qint64 m_code = 0;
    QVariantMap m_userInfo;
    std::shared_ptr<const Error> m_underlying;
};

// Stores `error` into the out-parameter when the caller gave one.
inline void setOutError(Error* out, Error error)
{
    if (out)
        *out = std::move(error);
}
