/*
 * Adapts the speech support to the interface the study screen knows. Calls go down to the support
 * almost unchanged, while its delegate callbacks come back up and are passed on through the
 * protected notifiers of the base class. The queries are const although the support may make its
 * synthesizers while answering them.
 */
#include "LWStudySpeech.h"

#include "LWPreferredVoicesWindowController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

LWStudySpeech::LWStudySpeech(
    const std::optional<QString>& topLocaleIdentifier, const std::optional<QString>& bottomLocaleIdentifier)
    : m_support(topLocaleIdentifier, bottomLocaleIdentifier)
{
    m_support.setDelegate(this);
}

LWStudySpeech::~LWStudySpeech()
{
    // Speech is stopped before the engine is let go. The screen may have called destroy() already
    // when its window closed, so the support gets that call a second time here.
    m_support.stopSpeaking();
    m_support.destroy();
}

LWStudyScreenSpeechFactory LWStudySpeech::factory()
{
    return [](const std::optional<QString>& top, const std::optional<QString>& bottom) {
        // Each call makes a separate object with its own support, so two decks with different
        // locales do not share voices.
        return std::make_unique<LWStudySpeech>(top, bottom);
    };
}

void LWStudySpeech::startSpeakingTopText(const QString& text)
{
    m_support.startSpeakingTopText(text);
}

void LWStudySpeech::startSpeakingBottomText(const QString& text)
{
    m_support.startSpeakingBottomText(text);
}

void LWStudySpeech::stopSpeaking()
{
    m_support.stopSpeaking();
}

QString LWStudySpeech::availableLanguagesForSpeech() const
{
    // Compact JSON, so an empty language list becomes the text [] and not an empty string.
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromVariantList(m_support.availableLanguagesForSpeech())).toJson(QJsonDocument::Compact));
}

QString LWStudySpeech::localizedLanguageForTopVoice() const
{
    return m_support.localizedLanguageForTopVoice();
}

QString LWStudySpeech::localizedLanguageForBottomVoice() const
{
    return m_support.localizedLanguageForBottomVoice();
}

bool LWStudySpeech::topVoiceIsOfLocale(const QString& localeIdentifier) const
{
    return m_support.topVoiceIsOfLocale(localeIdentifier);
}

bool LWStudySpeech::bottomVoiceIsOfLocale(const QString& localeIdentifier) const
{
    return m_support.bottomVoiceIsOfLocale(localeIdentifier);
}

bool LWStudySpeech::isAvailableLocale(const QString& localeIdentifier) const
{
    const QVariantList languages = m_support.availableLanguagesForSpeech();
    // The comparison is exact: de_DE does not match de or de-DE. An entry without an identifier
    // yields an empty string, and an empty list gives false.
    return std::any_of(languages.cbegin(), languages.cend(), [&](const QVariant& language) {
        return language.toMap().value(QStringLiteral("identifier")).toString() == localeIdentifier;
    });
}

std::optional<QString> LWStudySpeech::unavailableReason() const
{
    return m_support.unavailableReason();
}

QUrl LWStudySpeech::moreVoicesURL() const
{
    return LWPreferredVoicesWindowController::getMoreVoicesURL();
}

void LWStudySpeech::destroy()
{
    m_support.destroy();
}

void LWStudySpeech::speechSynthesizerDidFinishSpeaking(LWSpeechSynthesizer*, bool)
{
    didFinishSpeaking();
}

void LWStudySpeech::speechSynthesizerDidFailToSpeak(LWSpeechSynthesizer*, const QString& reason)
{
    // The reason goes out first, so the screen has it before the page is told that speaking has
    // ended.
    didFailToSpeak(reason);
    // The page's speaking state ends as after a stop.
    didFinishSpeaking();
}
