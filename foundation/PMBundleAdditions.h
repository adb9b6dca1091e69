#pragma once
// The main bundle's name, versions and language, read from BundleInfo (the information keys
// compiled into the executable). Thread-safe.

#include <QString>
#include <optional>

std::optional<QString> pmBundleName(); // "CFBundleName"
std::optional<QString> pmBundleShortVersionString(); // "CFBundleShortVersionString"
std::optional<QString> pmBundleVersion(); // "CFBundleVersion"

// "CFBundleDisplayName", or pmBundleName() when that key is missing.
std::optional<QString> pmApplicationName();

// The first of the bundle's localizations in the user's order of preference, as a language code
// ("en", "de", "pt-BR"), or "en" when there is none. Web services receive it.
QString pmCurrentAppLanguageCode();
