// The real speech engine of this machine, when asked for (LW_SPEECH_SMOKE=1): it comes up in the
// background, lists voices with locales, and a side speaks and reports its end when stopped. Skipped
// otherwise: it needs speech-dispatcher, which starts a daemon of its own.

#include "LWQtVoiceProvider.h"
#include "LWSpeechSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class EndRecorder : public LWSpeechSynthesizerDelegate {
public:
    void speechSynthesizerDidFinishSpeaking(LWSpeechSynthesizer*, bool) override { ++ends; }
    int ends = 0;
};

TEST(LWQtVoiceProviderSmoke, StartsInTheBackgroundAndSpeaks)
{
    if (qEnvironmentVariable("LW_SPEECH_SMOKE") != QLatin1String("1"))
        GTEST_SKIP() << "set LW_SPEECH_SMOKE=1 to try the machine's speech engine";
    LWQtVoiceProvider provider;
    const std::optional<QString> starting = provider.unavailableReason();
    ASSERT_TRUE(starting) << "the engine is not up at once";
    // Waits for the engine to come up (or to say why it cannot), however long that takes here.
    while (provider.unavailableReason() == starting)
        QTest::qWait(50);
    ASSERT_EQ(provider.unavailableReason(), std::nullopt) << provider.unavailableReason()->toStdString();
    ASSERT_FALSE(provider.availableVoices().isEmpty());

    LWSpeechSupport speech(provider, {}, QStringLiteral("de_DE"), std::nullopt);
    EndRecorder ends;
    speech.setDelegate(&ends);
    EXPECT_EQ(speech.localizedLanguageForTopVoice(), "German");
    EXPECT_FALSE(speech.availableLanguagesForSpeech().isEmpty());
    speech.startSpeakingTopText(QStringLiteral("Guten Tag (formell)"));
    EXPECT_TRUE(speech.isSpeaking());
    speech.stopSpeaking();
    EXPECT_FALSE(speech.isSpeaking());
    EXPECT_EQ(ends.ends, 1);
}

} // namespace
