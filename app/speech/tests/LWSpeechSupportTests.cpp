// Speech of card sides: which voice each side gets, the rate, what is spoken and the language list,
// over a fake speech platform.

#include "LWFakeVoiceProvider.h"
#include "LWQtVoiceProvider.h"
#include "LWSpeechSupport.h"
#include "LWSpeechText.h"

#include <gtest/gtest.h>

namespace {

// Voices chosen for the cases below: two for de_DE, to tell a preference from the first match; a
// neuter robot-gb ahead of daniel-gb, which must be passed over; one without a locale; and one
// whose locale has no display name. wien-at stands last, so sorting by name has to move it.
QList<LWVoice> machineVoices()
{
    using F = LWFakeVoiceProvider;
    return { F::voice("anna-de", "de_DE"), F::voice("yannick-de", "de_DE"), F::voice("robot-gb", "en_GB", true),
        F::voice("daniel-gb", "en_GB"), F::voice("kate-gb", "en_GB"), F::voice("thomas-fr", "fr_FR"),
        F::voice("nolocale", std::nullopt), F::voice("mystery", "zz_ZZ"), F::voice("wien-at", "de_AT") };
}

TEST(LWSpeechSupport, ChoosesTheVoiceForEachSidesLocale)
{
    LWFakeVoiceProvider provider;
    provider.voices = machineVoices();
    LWSpeechPreferences preferences;
    preferences.preferredVoices = { { "de_DE", "yannick-de" }, { "it_IT", "not-installed" } };

    struct Case {
        std::optional<QString> locale;
        std::optional<QString> voice;
    };
    const Case cases[] = {
        { "de_DE", "yannick-de" }, // the preference
        { "de_AT", "wien-at" }, // a de_DE preference is not used for de_AT
        { "en_GB", "daniel-gb" }, // first non-neuter voice of the locale
        { std::nullopt, "thomas-fr" }, // no locale: the user's locale
        { "sv_SE", std::nullopt }, // no voice: the default voice
        { "it_IT", "not-installed" }, // a preference is taken as it is; the platform falls back to its default
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LWSpeechSupport::voiceIdentifierForLocale(provider, preferences, c.locale), c.voice)
            << c.locale.value_or("(none)").toStdString();
    }

    // The bottom side has no locale, so it takes the fake's current one, fr_FR, and with it
    // thomas-fr.
    LWSpeechSupport support(provider, preferences, QStringLiteral("de_AT"), std::nullopt);
    ASSERT_TRUE(support.topSpeechSynthesizer().voice());
    EXPECT_EQ(support.topSpeechSynthesizer().voice()->identifier, "wien-at");
    EXPECT_EQ(support.bottomSpeechSynthesizer().voice()->identifier, "thomas-fr");
    EXPECT_TRUE(support.topVoiceIsOfLocale("de_AT"));
    // The same language is not enough: the territory must match too.
    EXPECT_FALSE(support.topVoiceIsOfLocale("de_DE"));
    EXPECT_EQ(support.localizedLanguageForTopVoice(), "German");
    EXPECT_EQ(support.localizedLanguageForBottomVoice(), "French");
}

TEST(LWSpeechSupport, AppliesThePreferredRateOnceToEachNewSynthesizer)
{
    struct Case {
        double percent;
        std::optional<double> normalRate;
        std::optional<double> rate;
    };
    const Case cases[] = { { 150, 180.0, 270.0 }, { 100, 180.0, 180.0 }, { 75, 175.0, 131.0 }, // 131.25 rounds down
        { 50, 181.0, 91.0 }, // 90.5: halves away from zero
        { 150, std::nullopt, std::nullopt } }; // a synthesizer without a rate keeps it
    for (const Case& c : cases) {
        LWFakeVoiceProvider provider;
        provider.normalRate = c.normalRate;
        LWSpeechPreferences preferences;
        preferences.speakingRate = c.percent;
        LWSpeechSupport support(provider, preferences, std::nullopt, std::nullopt);
        EXPECT_EQ(support.topSpeechSynthesizer().rate(), c.rate) << c.percent;
        // Asks a second time because scaling on every access would show here: 150 percent of 270
        // would be 405.
        EXPECT_EQ(support.topSpeechSynthesizer().rate(), c.rate) << "applied once";
    }
}

TEST(LWSpeechSupport, QtRatesMapToWordsPerMinuteAndBack)
{
    using namespace LWQtSpeechRate;
    // Qt's rate is an exponent of two: -1 is half the normal speed, 0 normal and 1 double. Going
    // back therefore takes a logarithm, and 270 words per minute, 1.5 times normal, is about
    // 0.585.
    EXPECT_DOUBLE_EQ(wordsPerMinuteFromQtRate(0), kNormalWordsPerMinute);
    EXPECT_DOUBLE_EQ(wordsPerMinuteFromQtRate(1), 2 * kNormalWordsPerMinute);
    EXPECT_DOUBLE_EQ(wordsPerMinuteFromQtRate(-1), kNormalWordsPerMinute / 2);
    EXPECT_DOUBLE_EQ(qtRateFromWordsPerMinute(kNormalWordsPerMinute), 0);
    EXPECT_NEAR(qtRateFromWordsPerMinute(270), std::log2(1.5), 1e-12);
    // Beyond Qt's range, and rates that are no speed at all, end at its bounds.
    EXPECT_DOUBLE_EQ(qtRateFromWordsPerMinute(10000), 1);
    // These need more than a clamp: the logarithm of 0 is minus infinity, but that of a negative
    // number is NaN, which std::clamp passes through unchanged.
    EXPECT_DOUBLE_EQ(qtRateFromWordsPerMinute(0), -1);
    EXPECT_DOUBLE_EQ(qtRateFromWordsPerMinute(-5), -1);
    EXPECT_DOUBLE_EQ(qtRateFromWordsPerMinute(std::nan("")), -1);
    // speechd wins although it is listed second; otherwise an engine that is present is taken, and
    // an empty list gives none.
    EXPECT_EQ(LWQtVoiceProvider::preferredEngine({ "flite", "speechd" }), "speechd");
    EXPECT_EQ(LWQtVoiceProvider::preferredEngine({ "flite" }), "flite");
    EXPECT_EQ(LWQtVoiceProvider::preferredEngine({}), std::nullopt);
}

TEST(LWSpeechSupport, LeavesParenthesisedPartsUnspoken)
{
    // Only the parenthesised part goes, not the spaces around it, hence the double space in "a
    // b". "(to) go (away)" guards the shortest match: a greedy one would remove the whole text.
    const std::pair<QString, QString> cases[] = {
        { "Haus (das)", "Haus " },
        { "()", "()" },
        { "(to) go (away)", " go " },
        { "a (line\nbreak) b", "a  b" },
        { "((nested)) x", ") x" }, // the shortest match ends at the first closing parenthesis
        { "open ( only", "open ( only" },
    };
    for (const auto& [text, spoken] : cases)
        EXPECT_EQ(LWSpeakableText(text), spoken) << text.toStdString();
}

// Keeps every reported end in order. The synthesizer pointers serve only to tell which side spoke
// and are not dereferenced.
class RecordingDelegate : public LWSpeechSynthesizerDelegate {
public:
    void speechSynthesizerDidFinishSpeaking(LWSpeechSynthesizer* synthesizer, bool finished) override
    {
        calls.append({ synthesizer, finished });
    }
    QList<std::pair<LWSpeechSynthesizer*, bool>> calls;
};

TEST(LWSpeechSupport, SpeaksEachSideWithItsOwnSynthesizerAndPassesTheEndOn)
{
    LWFakeVoiceProvider provider;
    provider.voices = machineVoices();
    LWSpeechSupport support(provider, {}, QStringLiteral("de_DE"), QStringLiteral("en_GB"));
    RecordingDelegate delegate;
    support.setDelegate(&delegate);

    // An absent text starts nothing, so no end may be reported either.
    support.startSpeakingTopText(std::nullopt);
    EXPECT_FALSE(support.isSpeaking());
    support.stopSpeaking(); // nothing speaks: nothing happens
    EXPECT_TRUE(delegate.calls.isEmpty());

    support.startSpeakingTopText(QStringLiteral("der Hund (m)"));
    // The casts hold because the fake provider makes nothing but LWFakeSynthesizer. The references
    // are used to the end of the test, so the support object must keep the same synthesizer for
    // each side.
    auto& top = static_cast<LWFakeSynthesizer&>(support.topSpeechSynthesizer());
    auto& bottom = static_cast<LWFakeSynthesizer&>(support.bottomSpeechSynthesizer());
    EXPECT_EQ(top.spoken, QStringList { "der Hund " });
    EXPECT_TRUE(bottom.spoken.isEmpty());
    EXPECT_TRUE(support.isSpeaking());
    // A natural end arrives as true, together with the synthesizer of the side that spoke.
    top.finish();
    ASSERT_EQ(delegate.calls.size(), 1);
    EXPECT_EQ(delegate.calls[0], std::make_pair(static_cast<LWSpeechSynthesizer*>(&top), true));

    support.startSpeakingBottomText(QStringLiteral("the dog"));
    EXPECT_EQ(bottom.spoken, QStringList { "the dog" });
    // The fake reports a stop at once, from within the call, with false for speech that was cut
    // short.
    support.stopSpeaking();
    EXPECT_FALSE(support.isSpeaking());
    EXPECT_EQ(delegate.calls.last(), std::make_pair(static_cast<LWSpeechSynthesizer*>(&bottom), false));

    support.destroy();
    support.startSpeakingBottomText(QStringLiteral("again"));
    // The fake's finish reports an end whether or not it was speaking, so a connection left after
    // destroy would add a third call. It also requires that destroy leaves the synthesizer alive.
    bottom.finish();
    EXPECT_EQ(delegate.calls.size(), 2) << "no delegate call after destroy";
}

TEST(LWSpeechSupport, SpeaksNothingWithoutAVoiceAndSaysWhy)
{
    LWFakeVoiceProvider provider;
    // Only the reason is set. The fake's synthesizers would still speak, as speakingFailure is
    // empty, so the silence checked below has to come from LWSpeechSupport itself.
    provider.reason = QStringLiteral("No voices are installed.");
    LWSpeechSupport support(provider, {}, QStringLiteral("de_DE"), std::nullopt);
    EXPECT_FALSE(support.isAvailable());
    EXPECT_EQ(support.unavailableReason(), "No voices are installed.");
    support.startSpeakingTopText(QStringLiteral("Hallo"));
    EXPECT_FALSE(support.isSpeaking());
    EXPECT_TRUE(support.availableLanguagesForSpeech().isEmpty());
    // The name follows the voice and not the side's locale: de_DE was asked for, but without a
    // voice the result is the English fallback.
    EXPECT_EQ(support.localizedLanguageForTopVoice(), "English");
}

TEST(LWSpeechSupport, ListsEachNamedLocaleOnceSortedByNameWithTheSidesMarked)
{
    LWFakeVoiceProvider provider;
    provider.voices = machineVoices();
    LWSpeechSupport support(provider, {}, QStringLiteral("en_GB"), QStringLiteral("de_DE"));
    QStringList rows;
    for (const QVariant& entry : support.availableLanguagesForSpeech()) {
        const QVariantMap language = entry.toMap();
        // The keys are name, identifier and one flag for each side; the exact count makes a key
        // added later show up here.
        ASSERT_EQ(language.size(), 4);
        rows.append(QStringLiteral("%1|%2|%3|%4")
                        .arg(language["name"].toString(), language["identifier"].toString())
                        .arg(language["isCurrentForTop"].toBool())
                        .arg(language["isCurrentForBottom"].toBool()));
    }
    // No row for the voice without a locale nor for a locale without a name.
    EXPECT_EQ(rows,
        QStringList({ "English (United Kingdom)|en_GB|1|0", "French (France)|fr_FR|0|0", "German (Austria)|de_AT|0|0",
            "German (Germany)|de_DE|0|1" }));
}

} // namespace
