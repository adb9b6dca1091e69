#include "LWSpeechText.h"

#include <QLocale>
#include <QRegularExpression>

QString LWSpeakableText(const QString& text)
{
    static const QRegularExpression parenthesised(
        QStringLiteral("\\(.+?\\)"), QRegularExpression::DotMatchesEverythingOption);
    QString spoken = text;
    spoken.remove(parenthesised);
    return spoken;
}

namespace {

// The locale an identifier names, when its language part names a language Qt knows. QLocale itself
// falls back to "C" for anything it cannot read, which must not pass as a language.
std::optional<QLocale> localeNamedBy(const QString& localeIdentifier)
{
    const QString language = localeIdentifier.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    if (language.isEmpty())
        return std::nullopt;
    const QLocale::Language code = QLocale::codeToLanguage(language);
    if (code == QLocale::AnyLanguage || code == QLocale::C)
        return std::nullopt;
    return QLocale(localeIdentifier);
}

} // namespace

std::optional<QString> LWLocaleDisplayName(const QString& localeIdentifier)
{
    const std::optional<QLocale> locale = localeNamedBy(localeIdentifier);
    if (!locale)
        return std::nullopt;
    const QString language = QLocale::languageToString(locale->language());
    // Only a territory the identifier names is shown: QLocale adds a likely one to a bare language.
    const QString territoryPart = localeIdentifier.section(QLatin1Char('_'), 1, 1);
    const QLocale::Territory territory = QLocale::codeToTerritory(territoryPart);
    if (territoryPart.isEmpty() || territory == QLocale::AnyTerritory)
        return language;
    return QStringLiteral("%1 (%2)").arg(language, QLocale::territoryToString(territory));
}

QString LWLanguageDisplayName(const std::optional<QString>& localeIdentifier)
{
    std::optional<QLocale> locale = localeIdentifier ? localeNamedBy(*localeIdentifier) : std::nullopt;
    if (!locale)
        locale = QLocale(QLocale::English);
    return QLocale::languageToString(locale->language());
}
