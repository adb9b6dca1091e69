#pragma once
// LWStudySpeech: the study screen's voices (LWStudyScreenSpeech) over the application's speech
// support (LWSpeechSupport): the question side speaks with the voice for the deck's question locale,
// the answer side with the one for its answer locale, each with the user's preferred voice and rate.
// Without a voice (no engine, none installed, the engine still starting) nothing is spoken and
// unavailableReason() says why, for the screen's disabled speech items.
//
// Ownership: owns its speech support; the voice provider is not owned and must outlive it. Main
// thread only.

#include "LWSpeechSupport.h"
#include "LWStudyScreenSpeech.h"

class LWStudySpeech : public LWStudyScreenSpeech, private LWSpeechSynthesizerDelegate {
public:
    // With the shared voice provider and the stored preferences.
    LWStudySpeech(const std::optional<QString>& topLocaleIdentifier, const std::optional<QString>& bottomLocaleIdentifier);
    ~LWStudySpeech() override;

    // The factory the study screen makes its speech with.
    static LWStudyScreenSpeechFactory factory();

    void startSpeakingTopText(const QString& text) override;
    void startSpeakingBottomText(const QString& text) override;
    void stopSpeaking() override;
    QString availableLanguagesForSpeech() const override;
    QString localizedLanguageForTopVoice() const override;
    QString localizedLanguageForBottomVoice() const override;
    bool topVoiceIsOfLocale(const QString& localeIdentifier) const override;
    bool bottomVoiceIsOfLocale(const QString& localeIdentifier) const override;
    bool isAvailableLocale(const QString& localeIdentifier) const override;
    std::optional<QString> unavailableReason() const override;
    QUrl moreVoicesURL() const override;
    void destroy() override;

private:
    void speechSynthesizerDidFinishSpeaking(LWSpeechSynthesizer* synthesizer, bool finishedSpeaking) override;
    void speechSynthesizerDidFailToSpeak(LWSpeechSynthesizer* synthesizer, const QString& reason) override;

    // The support makes its synthesizers on first use, hence mutable behind the const queries.
    mutable LWSpeechSupport m_support;
};
