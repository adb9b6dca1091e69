// The editor's speech support: the language chosen for all questions or answers reaches the deck,
// the saved file and the voices; changed preferred voices remake the speech.

#include "../../speech/tests/LWFakeVoiceProvider.h"
#include "LWEditorTestSupport.h"
#include "LWSpeechPreferences.h"
#include "LWSpeechSupport.h"
#include "LWTableOfContentsViewController.h"
#include "UserDefaults.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the outline controller on a real document with fake voices. The fake provider is installed
// before the controller gets its deck, so the speech support finds the fake voices from the start.
// The document has its own defaults file in a temporary folder, while preferred voices live in the
// standard defaults and must be removed after each test. Members are destroyed in reverse order,
// so the controller goes before the document it points to.
class LWTableOfContentsSpeechTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        // Two voices share German so that a changed preference has another voice to switch to; the
        // three voices still make two languages.
        provider.voices = { LWFakeVoiceProvider::voice("anna", "de_DE"), LWFakeVoiceProvider::voice("yannick", "de_DE"),
            LWFakeVoiceProvider::voice("amelie", "fr_FR") };
        LWVoiceProvider::setSharedForTesting(&provider);
        auto deck = std::make_shared<LWDeck>();
        deck->setCards({ lwTestStudyCard("Hund", "dog") });
        document = std::make_unique<LWFlashcardsDocument>();
        document->setUserDefaults(&defaults);
        ASSERT_TRUE(document->initWithLegacyDeck(deck));
        toc.setFlashcardsDocument(document.get());
        toc.setDeck(document->deck());
    }
    void TearDown() override
    {
        // The controller lets go first, while its document is still open.
        toc.documentWindowWillClose();
        document->close();
        UserDefaults::standard().removeObjectForKey(LWSpeechPreferences::kPreferredVoicesKey);
        // The provider is a member of this fixture, so the shared pointer to it must be reset
        // before it is destroyed.
        LWVoiceProvider::setSharedForTesting(nullptr);
    }

    QTemporaryDir folder;
    // Built from the folder's path, so it has to be declared after folder.
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWFakeVoiceProvider provider;
    std::unique_ptr<LWFlashcardsDocument> document;
    LWTableOfContentsViewController toc;
};

TEST_F(LWTableOfContentsSpeechTest, AChosenLanguageReachesTheDeckTheFileAndTheVoice)
{
    ASSERT_TRUE(toc.speechSupport());
    const QVariantList languages = toc.speechSupport()->availableLanguagesForSpeech();
    ASSERT_EQ(languages.size(), 2); // French (France), German (Germany)

    // The list has the indexes 0 and 1, so -1 and 2 name no entry; both must leave the deck and
    // its edited state alone.
    toc.applySpeechLanguageChoice(false, -1, languages); // cancelled
    toc.applySpeechLanguageChoice(false, 2, languages); // the separator: no entry
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(document->deck()->bottomPreferredLocaleIdentifier(), std::nullopt);

    // Index 1 is German, and false chooses the answers. The language for questions has to stay
    // unset.
    toc.applySpeechLanguageChoice(false, 1, languages);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->deck()->bottomPreferredLocaleIdentifier(), "de_DE");
    EXPECT_EQ(document->deck()->topPreferredLocaleIdentifier(), std::nullopt);
    EXPECT_TRUE(toc.speechSupport()->bottomVoiceIsOfLocale("de_DE"));

    const QString path = folder.filePath(QStringLiteral("Deck.flashcards"));
    bool saved = false;
    document->saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&saved](const std::optional<Error>& error) {
        EXPECT_FALSE(error);
        saved = true;
    });
    // Saving finishes later through the callback, so the event loop has to run until then, for at
    // most 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&saved] { return saved; }, 20000));
    // A second document reads the file from scratch, so the language can't come from the deck
    // still in memory.
    LWFlashcardsDocument reopened;
    reopened.setUserDefaults(&defaults);
    ASSERT_TRUE(reopened.initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), nullptr));
    EXPECT_EQ(reopened.deck()->bottomPreferredLocaleIdentifier(), "de_DE");
    reopened.close();
}

TEST_F(LWTableOfContentsSpeechTest, ChangedPreferredVoicesRemakeTheSpeech)
{
    toc.applySpeechLanguageChoice(true, 1, toc.speechSupport()->availableLanguagesForSpeech());
    // No preference is set yet, so the first German voice listed is used.
    EXPECT_EQ(toc.speechSupport()->topSpeechSynthesizer().voice()->identifier, "anna");
    // Speech must be running, or there would be nothing for the change to stop.
    toc.speechSupport()->startSpeakingTopText(QStringLiteral("Hund"));
    ASSERT_TRUE(toc.speechSupport()->isSpeaking());

    // The preference is stored before the signal goes out, because listeners read it when told.
    // The checks follow without running the event loop, so the speech has to be remade during the
    // emit.
    UserDefaults::standard().setObject(LWSpeechPreferences::kPreferredVoicesKey, QVariantMap { { "de_DE", "yannick" } });
    emit LWSpeechNotifications::sharedInstance().preferredVoicesDidChange();
    EXPECT_EQ(provider.stops, 1) << "the old speech stops";
    EXPECT_EQ(toc.speechSupport()->topSpeechSynthesizer().voice()->identifier, "yannick");
}

} // namespace
