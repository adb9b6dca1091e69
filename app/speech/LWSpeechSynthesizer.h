#pragma once
// LWSpeechSynthesizer and LWVoiceProvider: the speech platform as the application sees it, so that
// voice choice, rates and the preferred-voices sheet work the same over the real engine
// (LWQtVoiceProvider: QtTextToSpeech over speech-dispatcher) and over a fake in tests.
//
// A voice is named by an identifier text that stays the same between runs on one machine; its
// locale identifier is the underscore form ("en_US") or absent. A synthesizer speaks with one voice,
// fixed when it is made, and tells its delegate when it stops speaking (finished or stopped).
//
// Rates are words per minute, as the preferences scale them (round(rate × percent / 100)); a
// synthesizer that cannot tell its rate answers none and keeps its rate.
//
// Ownership: the provider makes synthesizers that the caller owns; the delegate is a plain pointer
// that the synthesizer never deletes (the owner clears it before it goes). Main thread only.

#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct LWVoice {
    QString identifier;
    QString name;
    std::optional<QString> localeIdentifier;
    // Neuter voices are never chosen automatically and never listed for choosing.
    bool isNeuter = false;
    // A sentence the voice speaks as its sample.
    QString demoText;
};

class LWSpeechSynthesizer;

class LWSpeechSynthesizerDelegate {
public:
    virtual ~LWSpeechSynthesizerDelegate() = default;
    // Speaking ended: `finishedSpeaking` is false when it was stopped before the end.
    virtual void speechSynthesizerDidFinishSpeaking(LWSpeechSynthesizer* synthesizer, bool finishedSpeaking) = 0;
    // A text could not be spoken (no audio output, the engine failed; no synthesizer at all, null,
    // while speech is unavailable): `reason` is a sentence for the user. No finish report follows.
    virtual void speechSynthesizerDidFailToSpeak(LWSpeechSynthesizer*, const QString& /*reason*/) { }
};

class LWSpeechSynthesizer {
public:
    virtual ~LWSpeechSynthesizer() = default;

    // The voice it speaks with; none when it uses the system's default voice.
    virtual std::optional<LWVoice> voice() const = 0;
    // Starts speaking the text, stopping whatever it was speaking.
    virtual void startSpeaking(const QString& text) = 0;
    // Stops speaking; nothing when it is silent.
    virtual void stopSpeaking() = 0;
    virtual bool isSpeaking() const = 0;
    // Words per minute, when the synthesizer can tell.
    virtual std::optional<double> rate() const = 0;
    virtual void setRate(double wordsPerMinute) = 0;

    LWSpeechSynthesizerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LWSpeechSynthesizerDelegate* delegate) { m_delegate = delegate; }

protected:
    // For implementations: tells the delegate, when there is one.
    void didFinishSpeaking(bool finishedSpeaking)
    {
        if (m_delegate)
            m_delegate->speechSynthesizerDidFinishSpeaking(this, finishedSpeaking);
    }
    void didFailToSpeak(const QString& reason)
    {
        if (m_delegate)
            m_delegate->speechSynthesizerDidFailToSpeak(this, reason);
    }

private:
    LWSpeechSynthesizerDelegate* m_delegate = nullptr;
};

class LWVoiceProvider {
public:
    virtual ~LWVoiceProvider() = default;

    // Every voice of the machine, in the platform's order.
    virtual QList<LWVoice> availableVoices() = 0;
    // A synthesizer with the voice of that identifier; none or an unknown identifier: the default voice.
    virtual std::unique_ptr<LWSpeechSynthesizer> makeSynthesizer(const std::optional<QString>& voiceIdentifier) = 0;
    // Why nothing can be spoken (no engine, no voice), as a sentence for the user; none when speech works.
    virtual std::optional<QString> unavailableReason() = 0;
    // The identifier of the user's locale ("de_CH").
    virtual QString currentLocaleIdentifier() const = 0;

    // The provider the application speaks with (QtTextToSpeech over speech-dispatcher), made on first
    // use; tests put their own in place (null restores the real one; the caller keeps ownership).
    static LWVoiceProvider& shared();
    static void setSharedForTesting(LWVoiceProvider* provider);
};
