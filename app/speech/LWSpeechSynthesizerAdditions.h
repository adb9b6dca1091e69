#pragma once
// Voice helpers over LWSpeechSynthesizer and LWVoiceProvider: the first voice of a locale, the test
// of a synthesizer's locale and the relative speaking rate. Pure over their arguments; main thread.

#include "LWSpeechSynthesizer.h"

// The first voice, in the provider's order, whose locale identifier is exactly `localeIdentifier` and
// which is not neuter; none when there is none or the identifier is absent.
std::optional<LWVoice> lwFirstVoiceForLocaleId(LWVoiceProvider& provider, const std::optional<QString>& localeIdentifier);

// Whether the synthesizer's voice has exactly that locale identifier (no voice: false).
bool lwVoiceIsOfLocale(const LWSpeechSynthesizer& synthesizer, const QString& localeIdentifier);

// Sets the rate to round(current rate × percent / 100) (halves away from zero) when the synthesizer
// tells its rate; otherwise it keeps its rate. Applied once, to a new synthesizer.
void lwSetRelativeSpeechRate(LWSpeechSynthesizer& synthesizer, double percent);
