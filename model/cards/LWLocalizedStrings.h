#pragma once
// Localised-string lookups: user-visible texts by key from string tables compiled into the
// program as resources (:/strings/<table>.<language>.json, one flat JSON object per table and
// language).
//
// The language order is the bundle's preferred localizations, then English; a key missing from
// every table comes back as the key itself. The comment argument documents the English text at the
// call site and is ignored at run time. Thread-safe: tables are loaded once, on first use.

#include <QString>

// Texts of the deck window ("LWDeckView").
QString LWDeckViewLocalizedString(const QString& key, const QString& comment = {});
// Texts of the deck library ("LWDeckLibrary").
QString LWDeckLibraryLocalizedString(const QString& key, const QString& comment = {});
// Texts of the document model's persistence ("LWPersistence").
QString LWPersistenceLocalizedString(const QString& key, const QString& comment = {});
// Texts shared with the plug-ins ("LWCommonLocalizable").
QString LWCommonLocalizedString(const QString& key, const QString& comment = {});

// Finds the tables that belong to the code linking the model: each executable (the application,
// the thumbnailer, the extractor) carries its own copy of the model and of these tables.
class LWLocalizationTools {
public:
    // The text for `key` in `table`, or the key itself.
    static QString localizedString(const QString& table, const QString& key);
    // Tests: forget loaded tables so that a changed language takes effect.
    static void resetCacheForTesting();
};

// Puts "-" after every character but line ends, to spot texts that bypass the tables.
QString _LWFakeLocalization(const QString& text);
