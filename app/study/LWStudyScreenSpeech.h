#pragma once
// LWStudyScreenSpeech: the voices of the study screen, one for each card side, as the study page
// uses them. The speech support (QtTextToSpeech) implements it; the screen makes one per deck through
// the factory set with LWBetterStudyViewController::setSpeechFactory, from the deck's two preferred
// locale identifiers. Without a factory the screen has no speech: the page's speech calls do nothing
// and no languages are offered.
//
// Main thread only. The screen owns the object; didFinishSpeaking may be called at any time from
// the event loop while it lives.

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class LWStudyScreenSpeech {
public:
    virtual ~LWStudyScreenSpeech() = default;

    virtual void startSpeakingTopText(const QString& text) = 0;
    virtual void startSpeakingBottomText(const QString& text) = 0;
    virtual void stopSpeaking() = 0;
    // The JSON text the study page lists languages from.
    virtual QString availableLanguagesForSpeech() const = 0;
    virtual QString localizedLanguageForTopVoice() const = 0;
    virtual QString localizedLanguageForBottomVoice() const = 0;
    virtual bool topVoiceIsOfLocale(const QString& localeIdentifier) const = 0;
    virtual bool bottomVoiceIsOfLocale(const QString& localeIdentifier) const = 0;
    // Whether a locale identifier names a language some voice speaks (checked before a deck stores it).
    virtual bool isAvailableLocale(const QString& localeIdentifier) const = 0;
    // Why nothing can be spoken, as a sentence for the user; none while speech works.
    virtual std::optional<QString> unavailableReason() const = 0;
    // The web page where more voices can be had ("more-languages" in the page's language menu).
    virtual QUrl moreVoicesURL() const = 0;
    // Lets go of the engine for good (the window closes).
    virtual void destroy() = 0;
    // Called by the speech support when a voice has finished speaking.
    void setDidFinishSpeaking(std::function<void()> callback) { m_didFinishSpeaking = std::move(callback); }
    // Called when a text could not be spoken, with the reason as a sentence for the user.
    void setDidFailToSpeak(std::function<void(const QString&)> callback) { m_didFailToSpeak = std::move(callback); }

protected:
    void didFinishSpeaking()
    {
        if (m_didFinishSpeaking)
            m_didFinishSpeaking();
    }
    void didFailToSpeak(const QString& reason)
    {
        if (m_didFailToSpeak)
            m_didFailToSpeak(reason);
    }

private:
    std::function<void()> m_didFinishSpeaking;
    std::function<void(const QString&)> m_didFailToSpeak;
};

using LWStudyScreenSpeechFactory = std::function<std::unique_ptr<LWStudyScreenSpeech>(
    const std::optional<QString>& topLocaleIdentifier, const std::optional<QString>& bottomLocaleIdentifier)>;
