#pragma once
// A speech platform for tests: a fixed list of voices and synthesizers that record what they are
// asked to say; speaking ends when the test says so (finish), or fails at once with the reason the
// provider was given (as with no audio output).

#include "LWSpeechSynthesizer.h"

#include <QStringList>

class LWFakeSynthesizer : public LWSpeechSynthesizer {
public:
    explicit LWFakeSynthesizer(std::optional<LWVoice> voice, std::optional<double> rate)
        : m_voice(std::move(voice))
        , m_rate(rate)
    {
    }
    std::optional<LWVoice> voice() const override { return m_voice; }
    void startSpeaking(const QString& text) override
    {
        if (failure && *failure) {
            didFailToSpeak(**failure);
            return;
        }
        spoken.append(text);
        m_speaking = true;
    }
    void stopSpeaking() override
    {
        if (m_speaking) {
            m_speaking = false;
            if (stopCounter)
                ++*stopCounter;
            didFinishSpeaking(false);
        }
    }
    bool isSpeaking() const override { return m_speaking; }
    std::optional<double> rate() const override { return m_rate; }
    void setRate(double rate) override { m_rate = rate; }
    void finish()
    {
        m_speaking = false;
        didFinishSpeaking(true);
    }

    QStringList spoken;
    // Counts the times it was stopped while speaking (outlives the synthesizer).
    int* stopCounter = nullptr;
    // The provider's failure, when speaking fails (outlives the synthesizer).
    const std::optional<QString>* failure = nullptr;

private:
    std::optional<LWVoice> m_voice;
    std::optional<double> m_rate;
    bool m_speaking = false;
};

class LWFakeVoiceProvider : public LWVoiceProvider {
public:
    QList<LWVoice> voices;
    QString currentLocale = QStringLiteral("fr_FR");
    std::optional<QString> reason;
    // Why every text fails to be spoken; none: texts are spoken.
    std::optional<QString> speakingFailure;
    // The rate of new synthesizers, words per minute; none: they cannot tell.
    std::optional<double> normalRate = 180;
    // The synthesizers made, in order; their owners may have deleted them since.
    QList<LWFakeSynthesizer*> made;
    int stops = 0;

    QList<LWVoice> availableVoices() override { return voices; }
    std::unique_ptr<LWSpeechSynthesizer> makeSynthesizer(const std::optional<QString>& identifier) override
    {
        std::optional<LWVoice> voice;
        for (const LWVoice& candidate : voices) {
            if (identifier && candidate.identifier == *identifier)
                voice = candidate;
        }
        auto synthesizer = std::make_unique<LWFakeSynthesizer>(voice, normalRate);
        synthesizer->stopCounter = &stops;
        synthesizer->failure = &speakingFailure;
        made.append(synthesizer.get());
        return synthesizer;
    }
    std::optional<QString> unavailableReason() override { return reason; }
    QString currentLocaleIdentifier() const override { return currentLocale; }

    static LWVoice voice(const QString& identifier, const std::optional<QString>& locale, bool neuter = false)
    {
        return LWVoice { identifier, identifier, locale, neuter, QStringLiteral("Sample of ") + identifier };
    }
};
