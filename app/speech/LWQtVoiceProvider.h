#pragma once
// LWQtVoiceProvider: the speech platform over QtTextToSpeech, with the speech-dispatcher engine
// ("speechd", which starts its daemon on first use) when it is installed, else the first engine Qt has.
//
// Starting the engine is slow (speech-dispatcher with espeak-ng lists some 13,000 voices, seconds on
// every connection), so the provider starts one engine per process, on a worker thread, the first
// time anything asks about speech; until it is up, unavailableReason() says that speech is starting
// and nothing is spoken. The engine object then moves to the main thread and every synthesizer speaks
// through it, setting its own locale, voice and rate before each text; a synthesizer that starts
// interrupts the one that was speaking (which reports that it was stopped).
//
// QtTextToSpeech lists only the voices of its current locale and gives voices no identifier, so the
// worker walks every locale once and names each voice "<engine>/<locale>/<voice name>". Qt's rate runs
// from -1 (half the normal speed) to 1 (double speed) around 0; as words per minute it is
// kNormalWordsPerMinute × 2^rate (LWQtSpeechRate), so a percentage of the normal rate scales the
// speed, and 50 % to 200 % cover Qt's whole range. Qt knows no neuter voices. A voice's sample is the
// application's sample sentence with the voice's name.
//
// No engine, an engine that fails to start, or no voice: unavailableReason() says which. A text is
// not spoken, and the synthesizer reports that it failed and why, when the system offers no audio
// output (speech-dispatcher would then stay "speaking" without a sound) or when the engine reports
// an error while speaking. Main thread.

#include "LWSpeechSynthesizer.h"

#include <QLocale>
#include <QStringList>

class QVoice;

namespace LWQtSpeechRate {
inline constexpr double kNormalWordsPerMinute = 180.0;
// Qt's rate (-1..1) as words per minute, and back (clamped to Qt's range).
double wordsPerMinuteFromQtRate(double qtRate);
double qtRateFromWordsPerMinute(double wordsPerMinute);
} // namespace LWQtSpeechRate

class LWQtSpeechEngine;

class LWQtVoiceProvider : public LWVoiceProvider {
public:
    LWQtVoiceProvider();
    ~LWQtVoiceProvider() override;

    QList<LWVoice> availableVoices() override;
    std::unique_ptr<LWSpeechSynthesizer> makeSynthesizer(const std::optional<QString>& voiceIdentifier) override;
    std::optional<QString> unavailableReason() override;
    QString currentLocaleIdentifier() const override;

    // The engine used: "speechd" when installed, else the first one; none without any.
    static std::optional<QString> preferredEngine(const QStringList& availableEngines);
    // A voice the engine listed under a locale; a voice without a language of its own takes that
    // locale's.
    static LWVoice voiceFromQt(const QString& engine, const QLocale& listedLocale, const QVoice& voice);

private:
    LWQtSpeechEngine& engine();

    LWQtSpeechEngine* m_engine = nullptr;
};
