// The speech submenu of the card page's context menu: where it appears, what its items speak, and
// how it looks on a machine without voices.

#include "../../speech/tests/LWFakeVoiceProvider.h"
#include "LWEditorTestSupport.h"
#include "LWSpeechSupport.h"

#include <QMenu>

using LWDeckTreeControllerSpeechMenuTest = LWEditorFixture;

namespace {

// Returns the first submenu, or null if the menu has none, so tests assert the result before they
// use it.
QMenu* speechSubmenu(const QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        if (action->menu())
            return action->menu();
    }
    return nullptr;
}

// Writes a separator as "-" and marks disabled items with " (off)", so that one list comparison
// checks order, wording and state together.
QStringList describe(const QMenu& submenu)
{
    QStringList items;
    for (QAction* action : submenu.actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? "" : " (off)"));
    return items;
}

} // namespace

TEST_F(LWDeckTreeControllerSpeechMenuTest, SpeaksTheFocusedSideAndOffersItsLanguage)
{
    LWFakeVoiceProvider provider;
    provider.voices = { LWFakeVoiceProvider::voice("anna", "de_DE") };
    LWSpeechSupport speech(provider, {}, QStringLiteral("de_DE"), QStringLiteral("de_DE"));
    // The delegate belongs to the fixture and outlives this local object, so the pointer is set
    // back to null at the end of the test.
    delegate.speech = &speech;
    std::dynamic_pointer_cast<LWStudyCard>(cardWithKey(2))->setBottom(QStringLiteral("<b>der</b> Hund (m)"));

    QMenu outside;
    controller->addSpeechMenu(outside, true); // no editor has the focus
    EXPECT_TRUE(outside.isEmpty());
    controller->cardDidReceiveFocusIsInBottomEditor(QStringLiteral("c1"), false); // a topic's title
    controller->addSpeechMenu(outside, true);
    EXPECT_TRUE(outside.isEmpty());

    controller->cardDidReceiveFocusIsInBottomEditor(QStringLiteral("c2"), true);
    QMenu notEditable;
    // The card has the focus here, but the false passed for the menu is enough to keep the speech
    // items out.
    controller->addSpeechMenu(notEditable, false);
    EXPECT_TRUE(notEditable.isEmpty());

    QMenu menu;
    controller->addSpeechMenu(menu, true);
    QMenu* submenu = speechSubmenu(menu);
    ASSERT_TRUE(submenu);
    EXPECT_EQ(describe(*submenu), QStringList({ "Start Speaking", "Stop Speaking (off)", "-", "Choose Language…" }));
    submenu->actions()[0]->trigger();
    ASSERT_EQ(provider.made.size(), 1);
    // The focused answer is spoken, not the question. Its tags are gone and so is the "(m)", while
    // the space before the bracket stays.
    EXPECT_EQ(provider.made[0]->spoken, QStringList { "der Hund " });

    // Built anew because the items take their state when the menu is made: now that speech is
    // running, Start is off and Stop is on.
    QMenu whileSpeaking;
    controller->addSpeechMenu(whileSpeaking, true);
    EXPECT_EQ(describe(*speechSubmenu(whileSpeaking)),
        QStringList({ "Start Speaking (off)", "Stop Speaking", "-", "Choose Language…" }));
    speechSubmenu(whileSpeaking)->actions()[1]->trigger();
    EXPECT_FALSE(speech.isSpeaking());
    // The separator counts as an action as well, so the language item is number 3 and not 2.
    speechSubmenu(whileSpeaking)->actions()[3]->trigger();
    EXPECT_EQ(delegate.calls.last(), "chooseLanguageForCardEditor(0)");
    delegate.speech = nullptr;
}

TEST_F(LWDeckTreeControllerSpeechMenuTest, WithoutVoicesTheItemsAreOffAndSayWhy)
{
    LWFakeVoiceProvider provider;
    // The provider has no voices, only a reason, and that reason appears as a disabled item of its
    // own.
    provider.reason = QStringLiteral("No voices are installed.");
    LWSpeechSupport speech(provider, {}, std::nullopt, std::nullopt);
    delegate.speech = &speech;
    controller->cardDidReceiveFocusIsInBottomEditor(QStringLiteral("c2"), false);
    QMenu menu;
    controller->addSpeechMenu(menu, true);
    ASSERT_TRUE(speechSubmenu(menu));
    // Speaking is off, but choosing a language stays possible without any voice.
    EXPECT_EQ(describe(*speechSubmenu(menu)),
        QStringList({ "Start Speaking (off)", "Stop Speaking (off)", "No voices are installed. (off)", "-",
            "Choose Language…" }));
    delegate.speech = nullptr;
}
