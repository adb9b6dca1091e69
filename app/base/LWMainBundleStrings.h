#pragma once
// Texts of the application's default string table ("Localizable"): alerts of the application
// delegate, canvas page titles, registered default values. A key missing from every language comes
// back as the key itself. Thread-safe.

#include <QString>

QString LWMainBundleLocalizedString(const QString& key);
