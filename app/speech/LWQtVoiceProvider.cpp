/*
 * Speaks text through one QTextToSpeech engine that all synthesizers share. A worker thread picks
 * and starts the engine and collects its voices; a QFutureWatcher brings the result to the main
 * thread, and until then the voice list is empty. A synthesizer holds a voice and a rate and hands
 * both with each text to the engine object's say(), which notes it as the current speaker. Qt's
 * state changes then reach that speaker as a finish or a failure, unless stop() has already told
 * it of the end.
 */
#include "LWQtVoiceProvider.h"

#include "LWLocalizedStrings.h"
#include "PMLogger.h"
#include "Sound.h"

#include <QFutureWatcher>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTextToSpeech>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

double LWQtSpeechRate::wordsPerMinuteFromQtRate(double qtRate)
{
    // Each whole step of Qt's rate doubles or halves the speed: -1 gives 90, 0 gives 180 and 1
    // gives 360 words per minute.
    return kNormalWordsPerMinute * std::exp2(std::clamp(qtRate, -1.0, 1.0));
}

double LWQtSpeechRate::qtRateFromWordsPerMinute(double wordsPerMinute)
{
    // Written as a negation so that NaN is caught along with zero and negative speeds; none of
    // them has a finite logarithm.
    if (!(wordsPerMinute > 0))
        return -1.0;
    // For example, 270 words per minute is 1.5 times normal, so log2 gives about 0.585; 720 would
    // give 2 and is held at 1.
    return std::clamp(std::log2(wordsPerMinute / kNormalWordsPerMinute), -1.0, 1.0);
}

namespace {

QString text(const char* key, const char* english)
{
    return LWDeckViewLocalizedString(QString::fromLatin1(key), QString::fromUtf8(english));
}

} // namespace

LWVoice LWQtVoiceProvider::voiceFromQt(const QString& engine, const QLocale& listedLocale, const QVoice& voice)
{
    LWVoice result;
    // The middle part is the listed locale, not the voice's own, because say() cuts it out again
    // to bring the engine back to the list that holds this voice. A slash in the voice name does
    // no harm there, as the name comes last.
    result.identifier = QStringLiteral("%1/%2/%3").arg(engine, listedLocale.name(), voice.name());
    result.name = voice.name();
    // A voice that names no language of its own speaks the one the engine listed it under.
    if (voice.locale().language() != QLocale::C)
        result.localeIdentifier = voice.locale().name();
    else if (listedLocale.language() != QLocale::C)
        result.localeIdentifier = listedLocale.name();
    result.demoText = text("PreferredVoicesSampleTextFormat", "Hello, my name is %@.").replace(QStringLiteral("%@"), voice.name());
    return result;
}

namespace {

// What the worker hands back: the engine object (already moved to the main thread) and its voices,
// or why there is none.
struct StartedEngine {
    // Null whenever unavailableReason is set. Otherwise it has no owner until the receiver gives
    // it a parent.
    QTextToSpeech* speech = nullptr;
    QString engineName;
    QList<LWVoice> voices;
    std::optional<QString> unavailableReason;
};

// Runs on the worker thread. Every early return leaves a reason and a null engine pointer, so the
// receiver can tell success from failure by either one.
StartedEngine startEngine(QThread* mainThread)
{
    StartedEngine started;
    const std::optional<QString> name = LWQtVoiceProvider::preferredEngine(QTextToSpeech::availableEngines());
    if (!name) {
        started.unavailableReason = text("SpeechUnavailableNoEngine", "Speech is not available: no speech engine is installed.");
        PMLOG_INFO(QStringLiteral("No text-to-speech engine found"));
        return started;
    }
    started.engineName = *name;
    // The unique_ptr keeps ownership until the very end, so a failed or voiceless engine is
    // deleted on the thread that created it.
    auto speech = std::make_unique<QTextToSpeech>(*name);
    if (speech->state() == QTextToSpeech::Error) {
        started.unavailableReason
            = text("SpeechUnavailableEngineFailed", "Speech is not available: the speech engine could not be started.");
        PMLOG_INFO(QStringLiteral("Text-to-speech engine %1 failed: %2").arg(*name, speech->errorString()));
        return started;
    }
    QSet<QString> seen;
    const QLocale initialLocale = speech->locale();
    for (const QLocale& locale : speech->availableLocales()) {
        speech->setLocale(locale);
        for (const QVoice& qtVoice : speech->availableVoices()) {
            LWVoice voice = LWQtVoiceProvider::voiceFromQt(*name, locale, qtVoice);
            // The identifier is the key for later lookups, so only the first voice with a given
            // engine, locale and name is kept.
            if (!seen.contains(voice.identifier)) {
                seen.insert(voice.identifier);
                started.voices.append(std::move(voice));
            }
        }
    }
    // The walk above has left the engine on the last locale. Putting the first one back matters
    // because defaultVoice() reads the engine's current locale and voice.
    speech->setLocale(initialLocale);
    if (started.voices.isEmpty()) {
        started.unavailableReason = text("SpeechUnavailableNoVoices", "Speech is not available: no voices are installed.");
        PMLOG_INFO(QStringLiteral("Text-to-speech engine %1 has no voices").arg(*name));
        return started;
    }
    PMLOG_DEBUG(QStringLiteral("Text-to-speech engine %1 is up with %2 voices").arg(*name).arg(started.voices.size()));
    // Qt lets an object be moved only from the thread it lives in, so the worker has to do this
    // itself, after its last call on the engine.
    speech->moveToThread(mainThread);
    started.speech = speech.release();
    return started;
}

} // namespace

class LWQtSpeechSynthesizer;

// The process's one engine: started once in the background, then shared by all synthesizers.
class LWQtSpeechEngine : public QObject {
public:
    LWQtSpeechEngine()
    {
        auto* watcher = new QFutureWatcher<StartedEngine>(this);
        // Connected before setFuture() so that the finish cannot be missed. The watcher lives on
        // the thread that builds this object, so the handler runs there and needs no locking.
        connect(watcher, &QFutureWatcher<StartedEngine>::finished, this, [this, watcher] {
            StartedEngine started = watcher->result();
            watcher->deleteLater();
            m_speech = started.speech;
            // Takes ownership. A parent must live on the same thread as its child, which holds
            // because the worker has already moved the engine here.
            if (m_speech)
                m_speech->setParent(this);
            m_engineName = started.engineName;
            m_voices = std::move(started.voices);
            m_unavailableReason = started.unavailableReason;
            m_started = true;
            // Connected only now, so state changes from the start-up and the walk through the
            // locales never reach stateChanged().
            if (m_speech)
                connect(m_speech, &QTextToSpeech::stateChanged, this, &LWQtSpeechEngine::stateChanged);
        });
        // The current thread is where the engine will live afterwards, so this constructor must
        // run on the main thread.
        watcher->setFuture(QtConcurrent::run(startEngine, QThread::currentThread()));
    }

    std::optional<QString> unavailableReason() const
    {
        // Before the worker is done m_unavailableReason is still empty, which would read as
        // "speech works"; m_started keeps the two cases apart.
        if (!m_started)
            return text("SpeechStarting", "Speech is starting…");
        return m_unavailableReason;
    }
    const QList<LWVoice>& voices() const { return m_voices; }
    std::optional<LWVoice> voiceWithIdentifier(const QString& identifier) const
    {
        for (const LWVoice& voice : m_voices) {
            if (voice.identifier == identifier)
                return voice;
        }
        return std::nullopt;
    }
    // The voice the engine speaks with for a locale it was not told (the system's default).
    std::optional<LWVoice> defaultVoice() const
    {
        if (!m_speech)
            return std::nullopt;
        const QVoice voice = m_speech->voice();
        if (voice.name().isEmpty())
            return std::nullopt;
        return LWQtVoiceProvider::voiceFromQt(m_engineName, m_speech->locale(), voice);
    }

    void say(LWQtSpeechSynthesizer* speaker, const std::optional<LWVoice>& voice, double wordsPerMinute, const QString& text);
    void stop(LWQtSpeechSynthesizer* speaker);
    bool isSpeaking(const LWQtSpeechSynthesizer* speaker) const { return m_speaker == speaker && m_speaking; }
    // Drops the pointer to a synthesizer that is being destroyed, so no later state change can
    // call into it.
    void forget(LWQtSpeechSynthesizer* speaker)
    {
        if (m_speaker == speaker)
            m_speaker = nullptr;
    }

private:
    void stateChanged(QTextToSpeech::State state);

    QTextToSpeech* m_speech = nullptr;
    QString m_engineName;
    QList<LWVoice> m_voices;
    std::optional<QString> m_unavailableReason;
    bool m_started = false;
    // Not owned. Set by say() and cleared before the speaker is told of its end, so a text is
    // reported once.
    LWQtSpeechSynthesizer* m_speaker = nullptr;
    // This object's own record, not Qt's state: true from say() until the end is noticed or
    // requested.
    bool m_speaking = false;
    bool m_stopRequested = false;
};

class LWQtSpeechSynthesizer : public LWSpeechSynthesizer {
public:
    LWQtSpeechSynthesizer(LWQtSpeechEngine& engine, std::optional<LWVoice> voice)
        : m_engine(&engine)
        , m_voice(std::move(voice))
    {
    }
    ~LWQtSpeechSynthesizer() override
    {
        // stop() reports an end to the speaker, so the delegate is cleared first; otherwise it
        // would be called with a synthesizer that is half destroyed.
        setDelegate(nullptr);
        if (m_engine) {
            m_engine->stop(this);
            m_engine->forget(this);
        }
    }

    std::optional<LWVoice> voice() const override { return m_voice ? m_voice : (m_engine ? m_engine->defaultVoice() : std::nullopt); }
    void startSpeaking(const QString& text) override
    {
        if (m_engine)
            m_engine->say(this, m_voice, m_rate, text);
    }
    void stopSpeaking() override
    {
        if (m_engine)
            m_engine->stop(this);
    }
    bool isSpeaking() const override { return m_engine && m_engine->isSpeaking(this); }
    std::optional<double> rate() const override { return m_rate; }
    // Only stored here. It takes effect with the next startSpeaking(), not on a text already being
    // spoken.
    void setRate(double wordsPerMinute) override { m_rate = wordsPerMinute; }
    void reportEnd(bool finished) { didFinishSpeaking(finished); }
    void reportFailure(const QString& reason) { didFailToSpeak(reason); }

private:
    // Turns null by itself if the engine object is destroyed first, which is why each use checks
    // it.
    QPointer<LWQtSpeechEngine> m_engine;
    std::optional<LWVoice> m_voice;
    double m_rate = LWQtSpeechRate::kNormalWordsPerMinute;
};

void LWQtSpeechEngine::say(
    LWQtSpeechSynthesizer* speaker, const std::optional<LWVoice>& voice, double wordsPerMinute, const QString& text)
{
    // Without an engine the text is dropped without a report. LWSpeechSupport asks for
    // unavailableReason() beforehand and reports the failure itself.
    if (!m_speech)
        return;
    // The earlier speaker must hear of its interruption before m_speaker is overwritten. This also
    // covers a synthesizer that replaces its own text.
    if (m_speaking && m_speaker)
        stop(m_speaker);
    // Tested for each text and before any speaking state is set, so a refusal leaves the engine
    // idle.
    if (!Sound::hasAudioOutput()) {
        PMLOG_INFO(QStringLiteral("Not speaking: no audio output"));
        speaker->reportFailure(LWDeckViewLocalizedString(QStringLiteral("SpeechFailedNoAudioOutput"),
            QStringLiteral("Speech is not available: this computer has no audio output.")));
        return;
    }
    if (voice) {
        // The identifier's middle part is the locale the voice was listed under.
        m_speech->setLocale(QLocale(voice->identifier.section(QLatin1Char('/'), 1, 1)));
        // The engine lists voices for its current locale only, so setLocale() has to come first.
        // If the name is no longer found, the engine keeps the voice it has for that locale.
        const QList<QVoice> voices = m_speech->availableVoices();
        const auto found = std::find_if(voices.cbegin(), voices.cend(), [&](const QVoice& v) { return v.name() == voice->name; });
        if (found != voices.cend())
            m_speech->setVoice(*found);
    } else {
        m_speech->setLocale(QLocale());
    }
    m_speech->setRate(LWQtSpeechRate::qtRateFromWordsPerMinute(wordsPerMinute));
    // The state is complete before the engine is called, since a state change may arrive while
    // say() is still running.
    m_speaker = speaker;
    m_stopRequested = false;
    m_speaking = true;
    m_speech->say(text);
}

void LWQtSpeechEngine::stop(LWQtSpeechSynthesizer* speaker)
{
    // Only the current speaker can stop the engine; a stop from another synthesizer must not
    // silence it.
    if (!m_speech || m_speaker != speaker || !m_speaking)
        return;
    m_stopRequested = true;
    // Cleared before the engine stops, so that a state change sent from inside that call is
    // ignored and the end is not reported twice.
    m_speaking = false;
    m_speech->stop();
    // The engine may report the end late or not at all: the speaker hears of it now.
    m_speaker = nullptr;
    // Comes last because the delegate may start another text from this call, and that text's new
    // speaker must not be wiped afterwards.
    speaker->reportEnd(false);
}

void LWQtSpeechEngine::stateChanged(QTextToSpeech::State state)
{
    // Entering Speaking is no end, and when m_speaking is false the end has been reported already.
    if (state == QTextToSpeech::Speaking || !m_speaking)
        return;
    m_speaking = false;
    // Cleared before the report, so a delegate that starts a new text from it finds the engine
    // free.
    LWQtSpeechSynthesizer* speaker = std::exchange(m_speaker, nullptr);
    if (!speaker)
        return;
    if (state == QTextToSpeech::Error) {
        PMLOG_INFO(QStringLiteral("Text-to-speech engine failed while speaking: %1").arg(m_speech->errorString()));
        speaker->reportFailure(
            text("SpeechFailedEngineError", "Speech is not available: the speech engine failed to speak."));
        return;
    }
    // Only Ready counts as finished; another state, such as a pause, is reported as not finished.
    speaker->reportEnd(state == QTextToSpeech::Ready && !m_stopRequested);
}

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

LWQtSpeechEngine& LWQtVoiceProvider::engine()
{
    // The first call from any method sets off the background start, so even asking for the reason
    // begins it.
    if (!m_engine)
        m_engine = new LWQtSpeechEngine; // lives for the process, like the provider
    return *m_engine;
}

QList<LWVoice> LWQtVoiceProvider::availableVoices()
{
    return engine().voices();
}

std::unique_ptr<LWSpeechSynthesizer> LWQtVoiceProvider::makeSynthesizer(const std::optional<QString>& voiceIdentifier)
{
    LWQtSpeechEngine& shared = engine();
    // The voice is looked up once, here. An unknown identifier, or any identifier while the engine
    // is still starting, gives a synthesizer that stays with the default voice.
    return std::make_unique<LWQtSpeechSynthesizer>(
        shared, voiceIdentifier ? shared.voiceWithIdentifier(*voiceIdentifier) : std::nullopt);
}

std::optional<QString> LWQtVoiceProvider::unavailableReason()
{
    return engine().unavailableReason();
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
    // Tested before the real provider is made, so a test that sets its own never starts the speech
    // engine through this call.
    if (g_testProvider)
        return *g_testProvider;
    static LWQtVoiceProvider* provider = new LWQtVoiceProvider;
    return *provider;
}

void LWVoiceProvider::setSharedForTesting(LWVoiceProvider* provider)
{
    g_testProvider = provider;
}
