/*
 * Looks up the running application's names, versions and language in BundleInfo. The lookups hold
 * no state of their own; pmApplicationName and pmCurrentAppLanguageCode add a fallback to theirs.
 */
#include "PMBundleAdditions.h"

#include "BundleInfo.h"

std::optional<QString> pmBundleName()
{
    return BundleInfo::string(QStringLiteral("CFBundleName"));
}

std::optional<QString> pmBundleShortVersionString()
{
    return BundleInfo::string(QStringLiteral("CFBundleShortVersionString"));
}

std::optional<QString> pmBundleVersion()
{
    return BundleInfo::string(QStringLiteral("CFBundleVersion"));
}

std::optional<QString> pmApplicationName()
{
    // The test is for presence, not for text: only a missing value leads on to pmBundleName(),
    // whose own result may be missing too.
    if (auto displayName = BundleInfo::string(QStringLiteral("CFBundleDisplayName")))
        return displayName;
    return pmBundleName();
}

QString pmCurrentAppLanguageCode()
{
    const QStringList localizations = BundleInfo::preferredLocalizations();
    if (localizations.isEmpty() || localizations.first().isEmpty())
        return QStringLiteral("en");
    // Locale names may come with an underscore ("pt_BR"); services expect the hyphenated code.
    return QString(localizations.first()).replace(QLatin1Char('_'), QLatin1Char('-'));
}
