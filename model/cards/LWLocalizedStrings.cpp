/*
 * Resolves a key by walking one table's language versions in order of preference and taking the
 * first hit. The four wrapper functions only fix the table name and pass on to localizedString,
 * which loads every language of a table on its first request and keeps the result in one
 * mutex-guarded cache.
 */
#include "LWLocalizedStrings.h"

#include "BundleInfo.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <mutex>

// Outside any namespace: the resource initialiser is a global function.
static void initModelStringResources()
{
    Q_INIT_RESOURCE(lwstrings);
}

namespace {

using Table = QHash<QString, QString>;

struct Cache {
    std::mutex mutex;
    QHash<QString, QList<Table>> tablesByName; // in language order
};

Cache& cache()
{
    // Never deleted, so lookups made while static objects are destroyed at exit still find it.
    static Cache* c = new Cache;
    return *c;
}

void initResources()
{
    // The tables live in the static model library; make sure its resources are registered.
    static std::once_flag once;
    std::call_once(once, [] { initModelStringResources(); });
}

Table loadTable(const QString& table, const QString& language)
{
    Table result;
    QFile f(QStringLiteral(":/strings/%1.%2.json").arg(table, language));
    // A missing file, like unparsable JSON below, yields an empty table, so lookups fall through
    // to the next language.
    if (!f.open(QIODevice::ReadOnly))
        return result;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isString())
            result.insert(it.key(), it.value().toString());
    return result;
}

} // namespace

QString LWLocalizationTools::localizedString(const QString& table, const QString& key)
{
    initResources();
    Cache& c = cache();
    // Held through loading and searching: another thread's insert or clear could otherwise
    // invalidate the iterator.
    std::lock_guard lock(c.mutex);
    auto it = c.tablesByName.find(table);
    if (it == c.tablesByName.end()) {
        QStringList languages = BundleInfo::preferredLocalizations();
        // Preferences "de", "fr" become "de", "fr", "en"; "en", "de" stay as they are, so English
        // keeps its rank.
        if (!languages.contains(QStringLiteral("en")))
            languages << QStringLiteral("en");
        QList<Table> tables;
        for (const QString& language : languages)
            tables << loadTable(table, language);
        it = c.tablesByName.insert(table, tables);
    }
    for (const Table& t : *it) {
        const auto found = t.constFind(key);
        // An entry with empty text counts as found and is returned empty, without trying later
        // languages.
        if (found != t.cend())
            return *found;
    }
    return key;
}

void LWLocalizationTools::resetCacheForTesting()
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.tablesByName.clear();
}

QString LWDeckViewLocalizedString(const QString& key, const QString&)
{
    return LWLocalizationTools::localizedString(QStringLiteral("LWDeckView"), key);
}

QString LWDeckLibraryLocalizedString(const QString& key, const QString&)
{
    return LWLocalizationTools::localizedString(QStringLiteral("LWDeckLibrary"), key);
}

QString LWPersistenceLocalizedString(const QString& key, const QString&)
{
    return LWLocalizationTools::localizedString(QStringLiteral("LWPersistence"), key);
}

QString LWCommonLocalizedString(const QString& key, const QString&)
{
    return LWLocalizationTools::localizedString(QStringLiteral("LWCommonLocalizable"), key);
}

QString _LWFakeLocalization(const QString& text)
{
    static const QRegularExpression anyCharacter(QStringLiteral("(.)"));
    // The copy is needed because replace edits in place; "ab" becomes "a-b-".
    return QString(text).replace(anyCharacter, QStringLiteral("\\1-"));
}
