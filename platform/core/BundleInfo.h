#pragma once
// BundleInfo: the information keys of the running executable (identifier, name, version,
// PMConfigLogLevel, ...), a key/value table compiled into each executable by CMake
// (lw_bundle_info in cmake/LernwickHelpers.cmake).
//
// The table is registered during static initialisation of the executable, so it can be read
// before QCoreApplication exists. Reads are thread-safe.

#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <utility>

class BundleInfo {
public:
    // The value of an information key of the main bundle, or nothing when the key is absent.
    static std::optional<QVariant> value(const QString& key);
    static std::optional<QString> string(const QString& key);
    // Every information key of the main bundle with its value.
    static QVariantMap dictionary();

    // Convenience readers of the standard keys.
    static QString identifier(); // CFBundleIdentifier, "com.lernwick.unknown" when absent
    static QString name();       // CFBundleName, "Lernwick" when absent

    // Localizations the bundle carries (CFBundleLocalizations, comma-separated; "en" by default),
    // ordered by the user's preferred UI languages.
    static QStringList preferredLocalizations();

    // Called from the generated table of each executable. Returns true.
    static bool registerMainBundleTable(std::initializer_list<std::pair<QString, QString>> entries);

    // Tests only: sets (or with nothing, removes) a key of the main bundle.
    static void setValueForTesting(const QString& key, const std::optional<QVariant>& value);
};
