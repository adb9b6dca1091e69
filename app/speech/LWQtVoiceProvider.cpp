#include "LWQtVoiceProvider.h"

#include "LWLocalizedStrings.h"
#include "PMLogger.h"

#include <QLocale>
#include <algorithm>
#include <QSet>
#include <QTextToSpeech>
#include <cmath>

double LWQtSpeechRate::wordsPerMinuteFromQtRate(double qtRate)
{
    return kNormalWordsPerMinute * std::exp2(std::clamp(qtRate, -1.0, 1.0));
}

double LWQtSpeechRate::qtRateFromWordsPerMinute(double wordsPerMinute)
{
    if (!(wordsPerMinute > 0))
        return -1.0;
    return std::clamp(std::log2(wordsPerMinute / kNormalWordsPerMinute), -1.0, 1.0);
}

namespace {

QString voiceIdentifier(const QString& engine, const QLocale& locale, const QString& name)
{
    return QStringLiteral("%1/%2/%3").arg(engine, locale.name(), name);
}

LWVoice voiceFromQt(const QString& engine, const QLocale& listedLocale, const QVoice& voice)
{
    LWVoice result;
    result.identifier = voiceIdentifier(engine, listedLocale, voice.name());
    result.name = voice.name();
    if (voice.locale().language() != QLocale::C)
        result.localeIdentifier = voice.locale().name();
    result.demoText = LWDeckViewLocalizedString(QStringLiteral("PreferredVoicesSampleTextFormat"),
        QStringLiteral("Hello, my name is %@."))
                          .replace(QStringLiteral("%@"), voice.name());
    return result;
}

// One QTextToSpeech with a fixed voice. Stopping is remembered so that the end it causes reports
// "not finished".
class LWQtSpeechSynthesizer : public LWSpeechSynthesizer {
public:
    LWQtSpeechSynthesizer(const std::optional<QString>& engine, const std::optional<LWVoice>& voice)
    {
        if (!engine)
            return;
        m_speech = new QTextToSpeech(*engine);
        if (m_speech->state() == QTextToSpeech::Error)
            return;
        if (voice) {
            // The identifier's middle part is the locale the voice was listed under.
            m_speech->setLocale(QLocale(voice->identifier.section(QLatin1Char('/'), 1, 1)));
            for (const QVoice& candidate : m_speech->availableVoices()) {
                if (candidate.name() == voice->name) {
                    m_speech->setVoice(candidate);
                    m_voice = voice;
                    break;
                }
            }
        }
        if (!m_voice) {
            const QVoice current = m_speech->voice();
            if (!current.name().isEmpty())
                m_voice = voiceFromQt(*engine, m_speech->locale(), current);
        }
        QObject::connect(m_speech, &QTextToSpeech::stateChanged, m_speech, [this](QTextToSpeech::State state) {
            const bool wasSpeaking = std::exchange(m_speaking, state == QTextToSpeech::Speaking);
            if (wasSpeaking && !m_speaking)
                didFinishSpeaking(!std::exchange(m_stopRequested, false));
        });
    }
    ~LWQtSpeechSynthesizer() override
    {
        setDelegate(nullptr);
        delete m_speech;
    }

    std::optional<LWVoice> voice() const override { return m_voice; }
    void startSpeaking(const QString& text) override
    {
        if (!usable())
            return;
        if (m_speaking)
            stopSpeaking();
        m_speech->say(text);
    }
    void stopSpeaking() override
    {
        if (!usable() || !m_speaking)
            return;
        m_stopRequested = true;
        m_speech->stop();
    }
    bool isSpeaking() const override { return m_speaking; }
    std::optional<double> rate() const override
    {
        if (!usable())
            return std::nullopt;
        return LWQtSpeechRate::wordsPerMinuteFromQtRate(m_speech->rate());
    }
    void setRate(double wordsPerMinute) override
    {
        if (usable())
            m_speech->setRate(LWQtSpeechRate::qtRateFromWordsPerMinute(wordsPerMinute));
    }

private:
    bool usable() const { return m_speech && m_speech->state() != QTextToSpeech::Error; }

    QTextToSpeech* m_speech = nullptr;
    std::optional<LWVoice> m_voice;
    bool m_speaking = false;
    bool m_stopRequested = false;
};

} // namespace

LWQtVoiceProvider::LWQtVoiceProvider() = default;
LWQtVoiceProvider::~LWQtVoiceProvider() = default;

std::optional<QString> LWQtVoiceProvider::preferredEngine(const QStringList& availableEngines)
{
    if (availableEngines.contains(QStringLiteral("speechd")))
        return QStringLiteral("speechd");
    if (availableEngines.isEmpty())
        return std::nullopt;
    return availableEngines.first();
}

void LWQtVoiceProvider::enumerateVoices()
{
    if (m_enumerated)
        return;
    m_enumerated = true;
    m_engine = preferredEngine(QTextToSpeech::availableEngines());
    if (!m_engine) {
        m_unavailableReason = LWDeckViewLocalizedString(QStringLiteral("SpeechUnavailableNoEngine"),
            QStringLiteral("Speech is not available: no speech engine is installed."));
        PMLOG_INFO(QStringLiteral("No text-to-speech engine found"));
        return;
    }
    QTextToSpeech speech(*m_engine);
    if (speech.state() == QTextToSpeech::Error) {
        m_unavailableReason = LWDeckViewLocalizedString(QStringLiteral("SpeechUnavailableEngineFailed"),
            QStringLiteral("Speech is not available: the speech engine could not be started."));
        PMLOG_INFO(QStringLiteral("Text-to-speech engine %1 failed: %2").arg(*m_engine, speech.errorString()));
        return;
    }
    QSet<QString> seen;
    for (const QLocale& locale : speech.availableLocales()) {
        speech.setLocale(locale);
        for (const QVoice& qtVoice : speech.availableVoices()) {
            LWVoice voice = voiceFromQt(*m_engine, locale, qtVoice);
            if (seen.contains(voice.identifier))
                continue;
            seen.insert(voice.identifier);
            m_voices.append(std::move(voice));
        }
    }
    if (m_voices.isEmpty()) {
        m_unavailableReason = LWDeckViewLocalizedString(QStringLiteral("SpeechUnavailableNoVoices"),
            QStringLiteral("Speech is not available: no voices are installed."));
        PMLOG_INFO(QStringLiteral("Text-to-speech engine %1 has no voices").arg(*m_engine));
    }
}

QList<LWVoice> LWQtVoiceProvider::availableVoices()
{
    enumerateVoices();
    return m_voices;
}

std::unique_ptr<LWSpeechSynthesizer> LWQtVoiceProvider::makeSynthesizer(const std::optional<QString>& voiceIdentifier)
{
    enumerateVoices();
    std::optional<LWVoice> voice;
    if (voiceIdentifier) {
        for (const LWVoice& candidate : m_voices) {
            if (candidate.identifier == *voiceIdentifier) {
                voice = candidate;
                break;
            }
        }
    }
    return std::make_unique<LWQtSpeechSynthesizer>(m_unavailableReason ? std::nullopt : m_engine, voice);
}

std::optional<QString> LWQtVoiceProvider::unavailableReason()
{
    enumerateVoices();
    return m_unavailableReason;
}

QString LWQtVoiceProvider::currentLocaleIdentifier() const
{
    return QLocale().name();
}

namespace {
LWVoiceProvider* g_testProvider = nullptr;
}

LWVoiceProvider& LWVoiceProvider::shared()
{
    if (g_testProvider)
        return *g_testProvider;
    static LWQtVoiceProvider* provider = new LWQtVoiceProvider;
    return *provider;
}

void LWVoiceProvider::setSharedForTesting(LWVoiceProvider* provider)
{
    g_testProvider = provider;
}
