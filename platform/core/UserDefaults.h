#pragma once
// UserDefaults: application-wide settings with a registration domain.
//
// Reads look in the persistent domain first, then in the registration domain (values registered
// at start-up, kept in memory only). Writes go to the persistent domain, which is kept as a JSON
// file under the XDG config folder (<config>/lernwick/<bundle identifier>.json), typed so that
// integers, doubles, Booleans, dates, data, texts, lists and maps come back as they were stored.
// Each write saves the file atomically, readable and writable by its owner only (0600, also when
// an older file had wider permissions).
//
// Secrets: the keys of secretKeys() hold values of the application that must not leave it (the web
// services' client identifiers). Diagnostics and anything that shows settings to others (problem
// reports, conditions of downloaded messages) use the *WithoutSecrets views, which leave them out.
//
// Thread-safe: any thread may read and write; valueChanged is emitted on the writing thread.
// The shared instance can be created before QCoreApplication exists (the logger reads it early);
// it finds its file from the environment alone. Tests call QStandardPaths::setTestModeEnabled(true)
// first, or construct an instance on a file of their own.

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <mutex>
#include <optional>

class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(QString filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The process's shared instance (never destroyed).
    static UserDefaults& standard();
    static QString standardFilePath();

    // Registration domain: defaults that apply while the persistent domain has no value.
    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered one, else nothing.
    std::optional<QVariant> objectForKey(const QString& key) const;
    bool hasPersistentValue(const QString& key) const;

    // Typed readers with the platform's conversions: a text read as a Boolean is true when, after
    // white space and an optional sign and zeros, it starts with Y, y, T, t or a digit 1-9.
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<QDateTime> dateForKey(const QString& key) const;
    std::optional<QByteArray> dataForKey(const QString& key) const;
    std::optional<QVariantList> arrayForKey(const QString& key) const;
    std::optional<QVariantMap> dictionaryForKey(const QString& key) const;

    void setObject(const QString& key, const QVariant& value); // an invalid QVariant removes
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, QVariant::fromValue(value)); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void removeObjectForKey(const QString& key);

    // Every stored key and value (the persistent domain), for diagnostics.
    QVariantMap persistentDomain() const;
    // What reads see: the registered defaults with the stored values over them.
    QVariantMap dictionaryRepresentation() const;

    // The keys that hold secrets: the one list every reader that shows settings to others follows.
    static inline const QString kCramClientIdKey = QStringLiteral("LWCramClientId");
    static inline const QString kQuizletClientIdKey = QStringLiteral("LWQuizletClientId");
    static inline const QString kFacebookAppIdKey = QStringLiteral("LWFacebookAppId");
    static const QStringList& secretKeys();
    static bool isSecretKey(const QString& key);
    // The two views above without the secret keys.
    QVariantMap persistentDomainWithoutSecrets() const;
    QVariantMap dictionaryRepresentationWithoutSecrets() const;
    QString filePath() const { return m_filePath; }

    // Text conversions shared with other readers of loosely typed values.
    static bool boolFromVariant(const QVariant& v);
    static qint64 integerFromVariant(const QVariant& v);
    // Whether the value holds a number (a boolean counts, as stored settings keep flags as numbers);
    // text that reads as a number does not.
    static bool isNumber(const QVariant& v);

signals:
    void valueChanged(const QString& key);

private:
    void loadLocked() const;
    bool saveLocked() const;

    QString m_filePath;
    mutable std::recursive_mutex m_mutex;
    mutable bool m_loaded = false;
    mutable QVariantMap m_persistent;
    QVariantMap m_registered;
};
