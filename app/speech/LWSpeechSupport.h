#pragma once
// LWSpeechSupport: reads card sides aloud, the question side with one synthesizer and the answer
// side with another, each with the voice for the locale the deck gives that side: the user's
// preferred voice for exactly that locale identifier, else the first non-neuter voice of it, else
// the system's default voice; an absent locale stands for the user's locale. The rate is the
// preferences' percentage of the voice's rate.
//
// The voices are fixed for the object's life (changed preferences take effect through a new object,
// which the owners make on "LWPreferredVoicesDidChange", a new deck or a side's new language). Each
// synthesizer is made when first needed while speech is available, so opening a deck never waits
// for the speech engine.
//
// Without any engine or voice (or while the engine starts), isAvailable() is false and
// unavailableReason() says why; the sides then have no voice and speak nothing, and the owners show
// their speech items disabled with that reason. A text asked for then, or one the synthesizer fails
// to speak, reaches the delegate as a failure with its reason.
//
// Ownership: the provider is not owned and must outlive the object; the delegate is a plain pointer,
// never deleted. Owners call destroy() before dropping it, after which no delegate call arrives.
// Main thread only.

#include "LWSpeechPreferences.h"
#include "LWSpeechSynthesizer.h"

#include <QVariantList>

class LWSpeechSupport : public LWSpeechSynthesizerDelegate {
public:
    LWSpeechSupport(LWVoiceProvider& provider, LWSpeechPreferences preferences,
        std::optional<QString> topLocaleIdentifier, std::optional<QString> bottomLocaleIdentifier);
    // With the shared provider and the stored preferences.
    LWSpeechSupport(std::optional<QString> topLocaleIdentifier, std::optional<QString> bottomLocaleIdentifier);
    ~LWSpeechSupport() override;

    LWSpeechSupport(const LWSpeechSupport&) = delete;
    LWSpeechSupport& operator=(const LWSpeechSupport&) = delete;

    LWSpeechSynthesizer& topSpeechSynthesizer();
    LWSpeechSynthesizer& bottomSpeechSynthesizer();
    LWSpeechSynthesizerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LWSpeechSynthesizerDelegate* delegate) { m_delegate = delegate; }

    bool isAvailable() const { return !unavailableReason(); }
    std::optional<QString> unavailableReason() const;

    // Absent text does nothing; parenthesised parts are not spoken (LWSpeakableText).
    void startSpeakingTopText(const std::optional<QString>& text);
    void startSpeakingBottomText(const std::optional<QString>& text);
    void stopSpeaking();
    bool isSpeaking() const;

    // The language of the side's voice, by name ("German"); "English" for a voice without a locale.
    QString localizedLanguageForTopVoice();
    QString localizedLanguageForBottomVoice();
    bool topVoiceIsOfLocale(const QString& localeIdentifier);
    bool bottomVoiceIsOfLocale(const QString& localeIdentifier);

    // One map per locale that has a voice and a name: "name", "identifier", "isCurrentForTop",
    // "isCurrentForBottom" (whether that side's voice has this locale), sorted by name.
    QVariantList availableLanguagesForSpeech();

    // Detaches from both synthesizers: no delegate call arrives after it.
    void destroy();

    // LWSpeechSynthesizerDelegate: passed on unchanged to the delegate.
    void speechSynthesizerDidFinishSpeaking(LWSpeechSynthesizer* synthesizer, bool finishedSpeaking) override;
    void speechSynthesizerDidFailToSpeak(LWSpeechSynthesizer* synthesizer, const QString& reason) override;

    // The voice chosen for a side's locale identifier (see the class comment); none: the default voice.
    static std::optional<QString> voiceIdentifierForLocale(
        LWVoiceProvider& provider, const LWSpeechPreferences& preferences, const std::optional<QString>& localeIdentifier);

private:
    struct Side {
        std::optional<QString> localeIdentifier;
        std::unique_ptr<LWSpeechSynthesizer> synthesizer;
    };
    LWSpeechSynthesizer& synthesizer(Side& side);
    void startSpeaking(Side& side, const std::optional<QString>& text);
    std::optional<QString> voiceLocale(Side& side);

    LWVoiceProvider& m_provider;
    LWSpeechPreferences m_preferences;
    Side m_top;
    Side m_bottom;
    LWSpeechSynthesizerDelegate* m_delegate = nullptr;
    bool m_destroyed = false;
};
