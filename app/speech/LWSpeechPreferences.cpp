/*
 * Reads the speech preferences from the user defaults into a plain value and writes them back,
 * keeping built-in defaults for what is absent or unusable.
 */
#include "LWSpeechPreferences.h"

#include "UserDefaults.h"

#include <cmath>

LWSpeechPreferences LWSpeechPreferences::fromUserDefaults(const UserDefaults& defaults)
{
    LWSpeechPreferences preferences;
    if (const std::optional<QVariantMap> voices = defaults.dictionaryForKey(kPreferredVoicesKey)) {
        for (auto it = voices->cbegin(); it != voices->cend(); ++it) {
            if (it.value().typeId() == QMetaType::QString)
                preferences.preferredVoices.insert(it.key(), it.value().toString());
        }
    }
    // The key is tested first so that an unset rate stays at 100, whatever doubleForKey() gives
    // for a missing key.
    if (defaults.objectForKey(kPreferredSpeakingRateKey)) {
        const double rate = defaults.doubleForKey(kPreferredSpeakingRateKey);
        // Stops NaN and infinity only; zero and negative rates are taken as stored.
        if (std::isfinite(rate))
            preferences.speakingRate = rate;
    }
    return preferences;
}

void LWSpeechPreferences::save(UserDefaults& defaults) const
{
    QVariantMap voices;
    for (auto it = preferredVoices.cbegin(); it != preferredVoices.cend(); ++it)
        voices.insert(it.key(), it.value());
    defaults.setObject(kPreferredVoicesKey, voices);
    defaults.setDouble(kPreferredSpeakingRateKey, speakingRate);
}

LWSpeechNotifications& LWSpeechNotifications::sharedInstance()
{
    static LWSpeechNotifications* instance = new LWSpeechNotifications;
    return *instance;
}
