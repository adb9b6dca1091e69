/*
 * Keeps one process-wide key/value table behind a mutex and answers lookups from it. Registration
 * and the test setter write to the table, and the typed readers go through value(), adding their
 * fallbacks only when a key is absent. The table is created on first use, so registration during
 * static initialisation works in any order.
 */
#include "BundleInfo.h"

#include <QHash>
#include <QLocale>
#include <mutex>

namespace {
struct Table {
    std::mutex mutex;
    QHash<QString, QVariant> values;
};
Table& table()
{
    static Table* t = new Table; // never destroyed: logging may read it during exit
    return *t;
}
} // namespace

std::optional<QVariant> BundleInfo::value(const QString& key)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.values.constFind(key);
    if (it == t.values.cend())
        return std::nullopt;
    // The result is copied while the lock is still held, so later writes cannot affect it.
    return *it;
}

QVariantMap BundleInfo::dictionary()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    QVariantMap all;
    for (auto it = t.values.cbegin(); it != t.values.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

std::optional<QString> BundleInfo::string(const QString& key)
{
    auto v = value(key);
    if (!v)
        return std::nullopt;
    return v->toString();
}

QString BundleInfo::identifier()
{
    return string(QStringLiteral("CFBundleIdentifier")).value_or(QStringLiteral("com.lernwick.unknown"));
}

QString BundleInfo::name()
{
    return string(QStringLiteral("CFBundleName")).value_or(QStringLiteral("Lernwick"));
}

QStringList BundleInfo::preferredLocalizations()
{
    QStringList available;
    const QString list = string(QStringLiteral("CFBundleLocalizations")).value_or(QStringLiteral("en"));
    for (const QString& l : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        available << l.trimmed();
    if (available.isEmpty())
        return {};

    // User languages lead: "en,de" with the UI language de-CH gives de, en.
    QStringList ordered;
    const QStringList wanted = QLocale::system().uiLanguages();
    for (const QString& w : wanted) {
        const QString lang = QString(w).replace(QLatin1Char('_'), QLatin1Char('-'));
        for (const QString& a : available) {
            // Matches the full tag or its bare language, so de-CH finds "de", but de does not find
            // "de-CH". If both fit, the bundle's order decides.
            const bool match = a.compare(lang, Qt::CaseInsensitive) == 0
                || a.compare(lang.section(QLatin1Char('-'), 0, 0), Qt::CaseInsensitive) == 0;
            if (match && !ordered.contains(a))
                ordered << a;
        }
    }
    // Then the rest in the bundle's own order.
    for (const QString& a : available)
        if (!ordered.contains(a))
            ordered << a;
    return ordered;
}

bool BundleInfo::registerMainBundleTable(std::initializer_list<std::pair<QString, QString>> entries)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // A key registered again takes the later value.
    for (const auto& [k, v] : entries)
        t.values.insert(k, v);
    return true;
}

void BundleInfo::setValueForTesting(const QString& key, const std::optional<QVariant>& value)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Removing a key, unlike storing an empty value, brings the readers' fallbacks back.
    if (value)
        t.values.insert(key, *value);
    else
        t.values.remove(key);
}
