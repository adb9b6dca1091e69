/*
 * Looks up a voice by locale, tests a synthesizer's locale and scales its rate; locales are
 * compared as whole strings, so "de" does not match "de_DE".
 */
#include "LWSpeechSynthesizerAdditions.h"

#include <cmath>

std::optional<LWVoice> lwFirstVoiceForLocaleId(LWVoiceProvider& provider, const std::optional<QString>& localeIdentifier)
{
    if (!localeIdentifier)
        return std::nullopt;
    for (const LWVoice& voice : provider.availableVoices()) {
        if (voice.localeIdentifier == *localeIdentifier && !voice.isNeuter)
            return voice;
    }
    return std::nullopt;
}

bool lwVoiceIsOfLocale(const LWSpeechSynthesizer& synthesizer, const QString& localeIdentifier)
{
    const std::optional<LWVoice> voice = synthesizer.voice();
    return voice && voice->localeIdentifier == localeIdentifier;
}

void lwSetRelativeSpeechRate(LWSpeechSynthesizer& synthesizer, double percent)
{
    const std::optional<double> rate = synthesizer.rate();
    if (!rate)
        return;
    // Scales the rate the synthesizer has now, so a second call compounds: 180 at 150 percent
    // gives 270, then 405.
    synthesizer.setRate(std::round(*rate * percent / 100.0));
}
