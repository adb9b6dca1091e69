/*
 * Looks the key up in the "Localizable" table through LWLocalizationTools.
 */
#include "LWMainBundleStrings.h"

#include "LWLocalizedStrings.h"

QString LWMainBundleLocalizedString(const QString& key)
{
    return LWLocalizationTools::localizedString(QStringLiteral("Localizable"), key);
}
