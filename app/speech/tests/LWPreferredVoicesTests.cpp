// The preferred-voices sheet: rows grouped by locale, one ticked voice per locale, what OK and
// Cancel store and announce, and the sample.

#include "LWFakeVoiceProvider.h"
#include "LWPreferredVoicesWindowController.h"
#include "LWQtVoiceProvider.h"
#include "LWSpeechPreferences.h"
#include "UserDefaults.h"

#include <QImage>
#include <QListWidget>
#include <QSet>
#include <QTest>
#include <QVoice>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using F = LWFakeVoiceProvider;

// The list is unsorted, with zoe-gb ahead of amy-gb and the locales interleaved, so the sorted
// rows expected below can only come from the model.
QList<LWVoice> voices()
{
    return { F::voice("zoe-gb", "en_GB"), F::voice("anna-de", "de_DE"), F::voice("robot", "en_GB", true),
        F::voice("amy-gb", "en_GB"), F::voice("yannick-de", "de_DE"), F::voice("amelie-fr", "fr_FR") };
}

// Flattens the model to one string per row: "# name (count)" for a group, "name [x] < group" for a
// voice. Comparing the result checks order, ticks and parent links at once. Each voice row needs a
// parent, since the parent's name is read through the pointer.
QStringList describe(const LWPreferredVoicesModel& model)
{
    QStringList rows;
    for (const _LWVoiceEntry* row : model.voices()) {
        if (row->isGroup)
            rows.append(QStringLiteral("# %1 (%2)").arg(row->name).arg(row->voices.size()));
        else
            rows.append(row->name + (row->isSelected ? QStringLiteral(" [x]") : QString()) + " < " + row->parent->name);
    }
    return rows;
}

TEST(LWPreferredVoices, GroupsVoicesByLocaleAndKeepsOneTickPerLocale)
{
    LWSpeechPreferences preferences;
    preferences.preferredVoices = { { "en_GB", "zoe-gb" }, { "de_AT", "anna-de" } };
    LWPreferredVoicesModel model(voices(), preferences);
    // Neuter voices are not listed; a preference for another locale ticks nothing.
    EXPECT_EQ(describe(model),
        QStringList({ "# English (United Kingdom) (2)", "amy-gb < English (United Kingdom)",
            "zoe-gb [x] < English (United Kingdom)", "# French (France) (1)", "amelie-fr < French (France)",
            "# German (Germany) (2)", "anna-de < German (Germany)", "yannick-de < German (Germany)" }));

    // Row numbers count the headings too: 0 English, 1 amy, 2 zoe, 3 French, 4 amelie, 5 German, 6
    // anna, 7 yannick.
    model.setVoiceSelected(model.row(1), true); // amy ticks, zoe unticks
    model.setVoiceSelected(model.row(6), true);
    model.setVoiceSelected(model.row(7), true); // yannick replaces anna
    model.setVoiceSelected(model.row(0), true); // a group row: nothing
    // The de_AT entry from the preferences is absent here: it ticked no row, and the map holds
    // what is ticked.
    EXPECT_EQ(model.preferredVoices(), (QMap<QString, QString> { { "en_GB", "amy-gb" }, { "de_DE", "yannick-de" } }));
    model.setVoiceSelected(model.row(7), false); // unticking the only tick removes the locale
    EXPECT_EQ(model.preferredVoices(), (QMap<QString, QString> { { "en_GB", "amy-gb" } }));
}

// Voices the engine names no language for are grouped by the locale it listed them under, and those
// left without any locale share one titled group after the languages: no row is a nameless heading.
TEST(LWPreferredVoices, VoicesWithoutALanguageOfTheirOwnAreStillGroupedUnderATitle)
{
    const QVoice unnamed;
    // Fixes the premise of the cases below: a default-made QVoice has no language of its own, so
    // whatever identifier comes out must stem from the listed locale.
    ASSERT_EQ(unnamed.locale().language(), QLocale::C);
    const struct {
        QLocale listed;
        std::optional<QString> locale;
    } cases[] = { { QLocale(QStringLiteral("de_DE")), QStringLiteral("de_DE") }, { QLocale::c(), std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ(LWQtVoiceProvider::voiceFromQt(QStringLiteral("speechd"), c.listed, unnamed).localeIdentifier, c.locale)
            << c.listed.name().toStdString();

    LWPreferredVoicesModel model(
        { F::voice("variant-b", std::nullopt), F::voice("anna-de", "de_DE"), F::voice("variant-a", std::nullopt),
            F::voice("zz-unknown", "zz_ZZ") },
        LWSpeechPreferences {});
    // zz_ZZ names no known language, so its raw identifier serves as the title. "Other Voices"
    // would sort before "zz_ZZ" by name, yet it comes last. Within it the variants are sorted,
    // though variant-b was given first.
    EXPECT_EQ(describe(model),
        QStringList({ "# German (Germany) (1)", "anna-de < German (Germany)", "# zz_ZZ (1)", "zz-unknown < zz_ZZ",
            "# Other Voices (2)", "variant-a < Other Voices", "variant-b < Other Voices" }));
}

// Gives each test a defaults file in a folder of its own and a fake provider with the voices
// above. The tests make their sheets as locals, so a sheet is gone before the provider and the
// defaults it was made from.
class LWPreferredVoicesSheet : public testing::Test {
protected:
    void SetUp() override
    {
        // Points Qt's standard paths at test locations, so code that asks for them does not reach
        // the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        // A fatal failure in SetUp also keeps the test body from running, where defaults would
        // still be null.
        ASSERT_TRUE(m_folder.isValid());
        defaults = std::make_unique<UserDefaults>(m_folder.filePath("defaults.json"));
        // One entry matches a listed voice and one, it_IT, matches none; the OK test relies on
        // both.
        defaults->setObject(LWSpeechPreferences::kPreferredVoicesKey, QVariantMap { { "de_DE", "anna-de" }, { "it_IT", "x" } });
        provider.voices = voices();
    }

    // Declared before defaults and so destroyed after it: the folder still exists while
    // UserDefaults is torn down.
    QTemporaryDir m_folder;
    LWFakeVoiceProvider provider;
    std::unique_ptr<UserDefaults> defaults;
};

TEST_F(LWPreferredVoicesSheet, OkStoresTheTickedVoicesAndTheRateAndAnnouncesThem)
{
    // The notifier is shared by the whole process. The spy counts only what is emitted after its
    // creation, so it must exist before the sheet acts.
    QSignalSpy announced(&LWSpeechNotifications::sharedInstance(), &LWSpeechNotifications::preferredVoicesDidChange);
    LWPreferredVoicesWindowController sheet(provider, *defaults);
    // No rate was stored, so the sheet starts at 100 percent.
    EXPECT_EQ(sheet.relativeSpeakingRate(), 100);
    sheet.tableView()->item(1)->setCheckState(Qt::Checked); // amy-gb, through its check box
    sheet.setRelativeSpeakingRate(150);
    sheet.okAction();
    EXPECT_EQ(sheet.result(), 1);
    EXPECT_EQ(announced.size(), 1);
    // Read back from the defaults rather than from the sheet, which shows that OK really wrote.
    // anna-de was ticked from the stored preferences and is kept beside the new amy-gb.
    const LWSpeechPreferences stored = LWSpeechPreferences::fromUserDefaults(*defaults);
    // The stored map is replaced: the it_IT entry that no row shows is gone.
    EXPECT_EQ(stored.preferredVoices, (QMap<QString, QString> { { "en_GB", "amy-gb" }, { "de_DE", "anna-de" } }));
    EXPECT_EQ(stored.speakingRate, 150);
}

TEST_F(LWPreferredVoicesSheet, CancelStoresAndAnnouncesNothing)
{
    QSignalSpy announced(&LWSpeechNotifications::sharedInstance(), &LWSpeechNotifications::preferredVoicesDidChange);
    // The whole domain is compared, not just the speech keys, so even a default written under a
    // new key would show.
    const QVariantMap before = defaults->persistentDomain();
    LWPreferredVoicesWindowController sheet(provider, *defaults);
    sheet.didChangeVoiceSelection(1, true);
    sheet.setRelativeSpeakingRate(70);
    sheet.cancelAction();
    EXPECT_EQ(sheet.result(), 0);
    EXPECT_EQ(announced.size(), 0);
    EXPECT_EQ(defaults->persistentDomain(), before);
}

TEST_F(LWPreferredVoicesSheet, PlaysTheSelectedVoicesSampleAndRestartsItAtANewRate)
{
    LWPreferredVoicesWindowController sheet(provider, *defaults);
    // The caption is remembered instead of spelled out, so the test only asks that it changes
    // while playing and returns afterwards.
    const QString play = sheet.playPauseButton()->text();
    sheet.tableView()->setCurrentRow(0); // a group row
    EXPECT_FALSE(sheet.playPauseButton()->isEnabled());
    sheet.tableView()->setCurrentRow(2); // zoe-gb
    EXPECT_TRUE(sheet.playPauseButton()->isEnabled());

    sheet.toggleVoiceSample();
    // Exactly one synthesizer so far: neither opening the sheet nor selecting a row makes one,
    // only playing does.
    ASSERT_EQ(provider.made.size(), 1);
    // made holds plain pointers whose owners may delete the objects, so the first synthesizer is
    // examined here, before the rate change brings a second.
    EXPECT_EQ(provider.made[0]->spoken, QStringList { "Sample of zoe-gb" });
    EXPECT_NE(sheet.playPauseButton()->text(), play);

    sheet.setRelativeSpeakingRate(200);
    ASSERT_EQ(provider.made.size(), 2) << "a new sample at the new rate";
    // The new synthesizer starts from the fake's normal rate: 180 × 200 / 100 = 360.
    EXPECT_EQ(provider.made[1]->rate(), 360);
    EXPECT_EQ(provider.made[1]->voice()->identifier, "zoe-gb");

    // Ends the sample as if the text had been spoken to its end; the sheet must notice this
    // without any click.
    provider.made[1]->finish();
    EXPECT_FALSE(sheet.isPlayingSample());
    EXPECT_EQ(sheet.playPauseButton()->text(), play);
    sheet.setRelativeSpeakingRate(100); // nothing plays: nothing starts
    EXPECT_EQ(provider.made.size(), 2);
}

} // namespace

// On screen: each group heading is a drawn, bold, unselectable row with its title, above its voices.
TEST_F(LWPreferredVoicesSheet, ShowsEveryGroupUnderAVisibleHeading)
{
    // Added before the sheet is made, so that the group for voices without a locale is on screen
    // as well.
    provider.voices.append(F::voice("variant-a", std::nullopt));
    provider.voices.append(F::voice("variant-b", std::nullopt));
    LWPreferredVoicesWindowController sheet(provider, *defaults);
    sheet.resize(420, 520);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QListWidget* list = sheet.tableView();
    const QImage shot = list->viewport()->grab().toImage();
    // Item rectangles are in logical pixels, the grabbed image in device pixels. At a ratio of 2,
    // a row with top 10 and height 20 covers image rows 20 to 59.
    const qreal scale = shot.devicePixelRatio();
    QStringList headings;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (!sheet.model().row(row)->isGroup)
            continue;
        headings << item->text();
        EXPECT_TRUE(item->font().bold()) << row;
        EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable) << row;
        const QRect rect = list->visualItemRect(item);
        ASSERT_GT(rect.height(), 0) << row;
        QSet<QRgb> colours;
        // QRect's bottom and right are inclusive, hence the + 1. Only the left 200 logical pixels
        // are scanned, where the title begins.
        for (int y = int(rect.top() * scale); y < int((rect.bottom() + 1) * scale); ++y)
            for (int x = int(rect.left() * scale); x < int(std::min(rect.right() + 1, 200) * scale); ++x)
                colours.insert(shot.pixel(x, y));
        // A blank row would show little more than its background colour; the smoothed edges of
        // drawn letters add many shades.
        EXPECT_GT(colours.size(), 3) << "the heading's title is drawn: " << item->text().toStdString();
    }
    EXPECT_EQ(headings,
        QStringList({ "English (United Kingdom)", "French (France)", "German (Germany)", "Other Voices" }));
}
