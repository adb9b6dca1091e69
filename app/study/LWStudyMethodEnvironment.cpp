#include "LWStudyMethodEnvironment.h"

#include "LWLocalizedStrings.h"
#include "LWUserDefaultsKeys.h"
#include "PMArrayAdditions.h"
#include "UserDefaults.h"

LWStudyMethodEnvironment LWStudyMethodEnvironment::standard()
{
    LWStudyMethodEnvironment environment;
    environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    environment.random = [] { return pmSharedRandomGenerator().generate(); };
    environment.localizedString = [](const QString& key) {
        // The tables answer a missing key with the key itself; the study texts fall back to nothing.
        const QString text = LWLocalizationTools::localizedString(QStringLiteral("Localizable"), key);
        return text == key ? QString() : text;
    };
    environment.useAnimations = [] { return UserDefaults::standard().boolForKey(LWUserDefaultsKeys::kStudyModeUseAnimations); };
    return environment;
}
