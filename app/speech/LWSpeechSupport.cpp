/*
 * Speaks the two sides of a card, each through its own synthesizer. A request to speak first asks
 * the provider whether speech works: if not, the delegate gets the reason, otherwise synthesizer()
 * makes or reuses the side's synthesizer and passes it the text. This object is the delegate of
 * both and forwards their reports to its own delegate. Questions about a side's voice can also
 * create its synthesizer, while stopSpeaking() and isSpeaking() leave a side without one alone.
 */
#include "LWSpeechSupport.h"

#include "LWSpeechSynthesizerAdditions.h"
#include "LWSpeechText.h"
#include "UserDefaults.h"

#include <QSet>
#include <algorithm>

LWSpeechSupport::LWSpeechSupport(LWVoiceProvider& provider, LWSpeechPreferences preferences,
    std::optional<QString> topLocaleIdentifier, std::optional<QString> bottomLocaleIdentifier)
    : m_provider(provider)
    , m_preferences(std::move(preferences))
{
    m_top.localeIdentifier = std::move(topLocaleIdentifier);
    m_bottom.localeIdentifier = std::move(bottomLocaleIdentifier);
}

LWSpeechSupport::LWSpeechSupport(std::optional<QString> topLocaleIdentifier, std::optional<QString> bottomLocaleIdentifier)
    : LWSpeechSupport(LWVoiceProvider::shared(), LWSpeechPreferences::fromUserDefaults(UserDefaults::standard()),
          std::move(topLocaleIdentifier), std::move(bottomLocaleIdentifier))
{
}

LWSpeechSupport::~LWSpeechSupport()
{
    // The synthesizers are destroyed as members after this body, so they are detached first and
    // cannot call back into an object that is going away.
    destroy();
}

std::optional<QString> LWSpeechSupport::voiceIdentifierForLocale(
    LWVoiceProvider& provider, const LWSpeechPreferences& preferences, const std::optional<QString>& localeIdentifier)
{
    const QString locale = localeIdentifier.value_or(provider.currentLocaleIdentifier());
    // Only an exact match counts: a preference stored for "de_DE" is not used for "de_CH". The
    // stored identifier is returned without checking that such a voice is still installed.
    if (const auto preferred = preferences.preferredVoices.constFind(locale); preferred != preferences.preferredVoices.cend())
        return preferred.value();
    if (const std::optional<LWVoice> voice = lwFirstVoiceForLocaleId(provider, locale))
        return voice->identifier;
    return std::nullopt;
}

namespace {

// Stands in for a side while speech is not available (not yet, or not at all): no voice, no speech.
// It is not kept, so a side gets its real synthesizer once speech works.
class LWSilentSynthesizer : public LWSpeechSynthesizer {
public:
    std::optional<LWVoice> voice() const override { return std::nullopt; }
    void startSpeaking(const QString&) override { }
    void stopSpeaking() override { }
    bool isSpeaking() const override { return false; }
    std::optional<double> rate() const override { return std::nullopt; }
    void setRate(double) override { }
};

} // namespace

LWSpeechSynthesizer& LWSpeechSupport::synthesizer(Side& side)
{
    // A side that already has its synthesizer keeps it even if speech becomes unavailable. Callers
    // should not hold on to the returned reference, since a later call may give the real
    // synthesizer instead of the silent one.
    if (!side.synthesizer && !isAvailable()) {
        static LWSilentSynthesizer silent;
        return silent;
    }
    if (!side.synthesizer) {
        side.synthesizer = m_provider.makeSynthesizer(voiceIdentifierForLocale(m_provider, m_preferences, side.localeIdentifier));
        // A synthesizer can still be made after destroy(), but it gets no delegate, so the promise
        // of no further calls holds.
        if (!m_destroyed)
            side.synthesizer->setDelegate(this);
        // Done once, on creation, because it scales the synthesizer's own rate: at 150 percent,
        // 180 words per minute become 270.
        lwSetRelativeSpeechRate(*side.synthesizer, m_preferences.speakingRate);
    }
    return *side.synthesizer;
}

LWSpeechSynthesizer& LWSpeechSupport::topSpeechSynthesizer()
{
    return synthesizer(m_top);
}

LWSpeechSynthesizer& LWSpeechSupport::bottomSpeechSynthesizer()
{
    return synthesizer(m_bottom);
}

std::optional<QString> LWSpeechSupport::unavailableReason() const
{
    return m_provider.unavailableReason();
}

void LWSpeechSupport::startSpeaking(Side& side, const std::optional<QString>& text)
{
    if (!text)
        return;
    // Checked here because the silent synthesizer would swallow the text without telling anyone.
    // The report carries a null synthesizer, so delegates must accept that.
    if (const std::optional<QString> reason = unavailableReason()) {
        if (m_delegate && !m_destroyed)
            m_delegate->speechSynthesizerDidFailToSpeak(nullptr, *reason);
        return;
    }
    synthesizer(side).startSpeaking(LWSpeakableText(*text));
}

void LWSpeechSupport::startSpeakingTopText(const std::optional<QString>& text)
{
    startSpeaking(m_top, text);
}

void LWSpeechSupport::startSpeakingBottomText(const std::optional<QString>& text)
{
    startSpeaking(m_bottom, text);
}

void LWSpeechSupport::stopSpeaking()
{
    // A side that never spoke has nothing to stop, and is not made for it.
    for (Side* side : { &m_top, &m_bottom }) {
        if (side->synthesizer)
            side->synthesizer->stopSpeaking();
    }
}

bool LWSpeechSupport::isSpeaking() const
{
    return (m_top.synthesizer && m_top.synthesizer->isSpeaking())
        || (m_bottom.synthesizer && m_bottom.synthesizer->isSpeaking());
}

std::optional<QString> LWSpeechSupport::voiceLocale(Side& side)
{
    // None can mean two things: the side has no voice, or its voice names no locale.
    const std::optional<LWVoice> voice = synthesizer(side).voice();
    return voice ? voice->localeIdentifier : std::nullopt;
}

QString LWSpeechSupport::localizedLanguageForTopVoice()
{
    return LWLanguageDisplayName(voiceLocale(m_top));
}

QString LWSpeechSupport::localizedLanguageForBottomVoice()
{
    return LWLanguageDisplayName(voiceLocale(m_bottom));
}

bool LWSpeechSupport::topVoiceIsOfLocale(const QString& localeIdentifier)
{
    return lwVoiceIsOfLocale(synthesizer(m_top), localeIdentifier);
}

bool LWSpeechSupport::bottomVoiceIsOfLocale(const QString& localeIdentifier)
{
    return lwVoiceIsOfLocale(synthesizer(m_bottom), localeIdentifier);
}

QVariantList LWSpeechSupport::availableLanguagesForSpeech()
{
    QStringList identifiers;
    QSet<QString> seen;
    for (const LWVoice& voice : m_provider.availableVoices()) {
        // Many voices share a locale; each locale is taken once, in the order the provider first
        // lists it.
        if (voice.localeIdentifier && !seen.contains(*voice.localeIdentifier)) {
            seen.insert(*voice.localeIdentifier);
            identifiers.append(*voice.localeIdentifier);
        }
    }
    // Read once before the loop. When speech is available this creates the synthesizer of a side
    // that has none yet.
    const std::optional<QString> topLocale = voiceLocale(m_top);
    const std::optional<QString> bottomLocale = voiceLocale(m_bottom);
    QList<QVariantMap> languages;
    for (const QString& identifier : identifiers) {
        const std::optional<QString> name = LWLocaleDisplayName(identifier);
        if (!name)
            continue;
        // An absent side locale equals no identifier, so both flags are false for a side without a
        // voice locale.
        languages.append({ { QStringLiteral("name"), *name }, { QStringLiteral("identifier"), identifier },
            { QStringLiteral("isCurrentForTop"), topLocale == identifier },
            { QStringLiteral("isCurrentForBottom"), bottomLocale == identifier } });
    }
    // Compares by character code, not by the user's alphabet. Being stable, it keeps the
    // provider's order for locales with the same name.
    std::stable_sort(languages.begin(), languages.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("name")).toString() < b.value(QStringLiteral("name")).toString();
    });
    QVariantList result;
    for (const QVariantMap& language : languages)
        result.append(language);
    return result;
}

// Only detaches: a text being spoken goes on until the synthesizer is stopped or deleted. The flag
// also silences the failure report in startSpeaking(), and calling this twice is harmless.
void LWSpeechSupport::destroy()
{
    m_destroyed = true;
    for (Side* side : { &m_top, &m_bottom }) {
        if (side->synthesizer)
            side->synthesizer->setDelegate(nullptr);
    }
}

void LWSpeechSupport::speechSynthesizerDidFinishSpeaking(LWSpeechSynthesizer* synthesizer, bool finishedSpeaking)
{
    if (m_delegate)
        m_delegate->speechSynthesizerDidFinishSpeaking(synthesizer, finishedSpeaking);
}

void LWSpeechSupport::speechSynthesizerDidFailToSpeak(LWSpeechSynthesizer* synthesizer, const QString& reason)
{
    if (m_delegate)
        m_delegate->speechSynthesizerDidFailToSpeak(synthesizer, reason);
}
