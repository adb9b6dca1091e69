// The upgrade windows driven offscreen: the first-version upgrade window and the wizard page, with
// fixture libraries on disk.

#include "LWAppDelegate.h"
#include "LWApplicationFolders.h"
#include "LWDataStoreUpgrade_v1_to_v2_WindowController.h"
#include "LWDataStoreUpgrade_v2_to_g3_ViewController.h"
#include "LWDotsProgressView.h"
#include "LWLegacyAlerts.h"
#include "LWOldDeckLibraryImport.h"
#include "UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Upper limit for each wait on background work. The waits return as soon as their condition holds,
// so a passing run does not spend this time.
constexpr int kTimeoutMs = 20000;

// Creates the parent folders first, so fixtures can name deep paths directly. The assertion inside
// leaves only this helper: after a failed open the calling test still goes on, already marked as
// failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Writes one study deck as a package folder with a single card and the image that card refers to,
// plus a preview file beside the package. With withNestedImage a second image lies in a subfolder
// of "files", which is what makes the conversion of this deck fail.
void writePackage(const QString& decks, const QString& name, const QString& title, bool withNestedImage = false)
{
    const QString package = decks + QLatin1Char('/') + name + QStringLiteral(".studydeck");
    writeFile(package + "/version", "1");
    writeFile(package + "/title", title.toUtf8());
    writeFile(package + "/toc.json", R"([{"identifier":"c","type":"s"}])");
    // The card's image address names a.png, the file written next into "files", so the plain
    // package is complete and converts.
    writeFile(package + "/cards/c.card", R"({"type":"s","top":"<img src=\"card-attachment://a.png\">q","bottom":"a"})");
    writeFile(package + "/files/a.png", "image");
    if (withNestedImage)
        writeFile(package + "/files/nested/b.png", "image");
    writeFile(package + ".deckpreview", "{}");
}

// Finds the alert without a pointer from the code under test. A message box counts as a top-level
// widget even when it has a parent, so sheets are found too; null means that none is showing at
// this moment.
QMessageBox* visibleAlert()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// Matches the complete button text, and gives null when no button has it; callers assert on that
// before they click.
QAbstractButton* buttonNamed(QMessageBox* alert, const QString& text)
{
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Counts completions instead of setting a flag, so a page that reported its end twice would fail
// the tests that expect exactly 1.
class CompletionRecorder : public LWCanvasEmbeddedViewControllerDelegate {
public:
    void embeddedViewControllerDidComplete(LWCanvasEmbeddedViewController*) override { ++completions; }
    int completions = 0;
};

// One wizard page with its own data, output and settings folders, all temporary. A test writes its
// decks first, then calls open() for the scan and, where needed, convert() for the rest. The
// page's callbacks hold a pointer to this fixture, so it must stay in place while the page lives.
struct WizardFixture {
    QTemporaryDir appData;
    QTemporaryDir output;
    QTemporaryDir settings;
    // Must come after settings, because members are initialised in the order of declaration and
    // the file path is taken from that folder.
    UserDefaults defaults { settings.filePath(QStringLiteral("defaults.json")) };
    CompletionRecorder recorder;
    QStringList opened;
    QStringList recent;
    // Declared last so that it is destroyed first: the page keeps a reference to defaults and is
    // given a pointer to recorder.
    std::unique_ptr<LWDataStoreUpgrade_v2_to_g3_ViewController> page;

    QString decks() const { return appData.filePath(QStringLiteral("decks")); }

    // Shows the page and returns once the scan has ended, so the entries can be read right after
    // it.
    void open()
    {
        page = std::make_unique<LWDataStoreUpgrade_v2_to_g3_ViewController>(defaults, appData.path(), decks());
        // Nine dots before the wizard's own three steps give 12 in total, and the third step
        // selects index 9 + 2 = 11.
        page->setNumberOfPrefixDots(9);
        page->setDelegate(&recorder);
        const QString folder = output.path();
        // Answers the folder panel at once with the output folder, so no modal panel blocks the
        // test.
        page->setFolderChooser([folder](QWidget*, const QString&) { return std::optional<QString>(folder); });
        page->setFolderOpener([this](const QString& path) { opened << path; });
        page->setRecentDocumentNoter([this](const QString& path) { recent << path; });
        // The spy has to exist before show(), since showing the page is what starts the scan.
        QSignalSpy scanned(page.get(), &LWDataStoreUpgrade_v2_to_g3_ViewController::scanFinished);
        page->resize(600, 400);
        page->show();
        // wait() only notices a further emission, so a signal that has already arrived must be
        // checked through the count first, or the test would sit out the whole timeout.
        ASSERT_TRUE(scanned.count() > 0 || scanned.wait(kTimeoutMs));
    }

    // Clicks through all three steps and returns the failed flag of conversionFinished: true means
    // that at least one deck failed. Uses EXPECT throughout, because ASSERT cannot be used in a
    // function that returns a value.
    bool convert()
    {
        QSignalSpy finished(page.get(), &LWDataStoreUpgrade_v2_to_g3_ViewController::conversionFinished);
        page->stepOneActionButton()->click();
        EXPECT_EQ(page->tabView()->currentIndex(), 1);
        // With no folder remembered in the fresh settings, step two stays locked until one has
        // been chosen.
        EXPECT_FALSE(page->stepTwoActionButton()->isEnabled());
        page->chooseOutputFolderButton()->click();
        EXPECT_TRUE(page->stepTwoActionButton()->isEnabled());
        page->stepTwoActionButton()->click();
        EXPECT_EQ(page->tabView()->currentIndex(), 2);
        EXPECT_TRUE(finished.count() > 0 || finished.wait(kTimeoutMs));
        // After a timeout the spy is empty and this yields false, the same as a run without
        // failures; the expectation above has then already failed the test.
        return finished.value(0).value(0).toBool();
    }
};

} // namespace

// A mixed run: one deck converts and one fails. Checks the files, the table marks, the remembered
// folder and the alert, then ends the page with the last button.
TEST(LWUpgradeWizard, ConvertsTheReadableDecksAndNamesEachFailureWithItsReason)
{
    WizardFixture fixture;
    writePackage(fixture.decks(), "a", "Spanish");
    writePackage(fixture.decks(), "b", "Physics", true);
    fixture.open();
    ASSERT_EQ(fixture.page->stepOneTableEntries().size(), 2);
    EXPECT_EQ(fixture.page->dotProgress(0)->numberOfDots(), 12);
    EXPECT_EQ(fixture.page->dotProgress(2)->selectedDotIndex(), 11);

    EXPECT_TRUE(fixture.convert()) << "the run failed";
    EXPECT_TRUE(QFileInfo::exists(fixture.output.filePath("Spanish.flashcards")));
    EXPECT_FALSE(QFileInfo::exists(fixture.output.filePath("Physics.flashcards")));
    // Only the converted deck is noted as a recent document.
    EXPECT_EQ(fixture.recent, QStringList { fixture.output.filePath("Spanish.flashcards") });
    EXPECT_TRUE(QFileInfo(fixture.decks() + "/b.studydeck").isDir()) << "the failed deck stays";
    EXPECT_FALSE(QFileInfo::exists(fixture.decks() + "/a.studydeck")) << "the converted one went to the backup";
    EXPECT_TRUE(QFileInfo(fixture.decks()).isDir()) << "decks keeps its name while a deck failed";
    // The rows follow the order of the packages: row 0 is "a" (Spanish) with the check mark
    // U+2713, row 1 is "b" (Physics) with the cross U+2717.
    EXPECT_TRUE(fixture.page->stepThreeTableView()->item(0, 1)->text().startsWith(QString(QChar(0x2713))));
    EXPECT_TRUE(fixture.page->stepThreeTableView()->item(1, 1)->text().startsWith(QString(QChar(0x2717))));
    EXPECT_EQ(fixture.defaults.stringForKey(LWDataStoreUpgrade_v2_to_g3_ViewController::kLocalOutputFolderPathKey),
        fixture.output.path());

    QMessageBox* alert = nullptr;
    // Waits by running the event loop, and the lambda stores the alert it finds for the checks
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = visibleAlert()) != nullptr; }, kTimeoutMs));
    EXPECT_TRUE(alert->informativeText().contains("Physics: ")) << alert->informativeText().toStdString();
    // The reason has to name the subfolder that caused the failure, not just the deck.
    EXPECT_TRUE(alert->informativeText().contains("nested")) << alert->informativeText().toStdString();
    EXPECT_FALSE(alert->informativeText().contains("Spanish"));
    alert->buttons().value(0)->click();

    ASSERT_TRUE(fixture.page->stepThreeActionButton()->isEnabled());
    fixture.page->stepThreeActionButton()->click();
    EXPECT_EQ(fixture.opened, QStringList { fixture.output.path() });
    EXPECT_EQ(fixture.recorder.completions, 1);
}

// Two decks share one title. Neither may overwrite the other, so the second document gets the name
// "Spanish 2".
TEST(LWUpgradeWizard, AllConvertedRenamesTheDecksFolder)
{
    WizardFixture fixture;
    writePackage(fixture.decks(), "a", "Spanish");
    writePackage(fixture.decks(), "b", "Spanish");
    fixture.open();
    EXPECT_FALSE(fixture.convert());
    EXPECT_TRUE(QFileInfo::exists(fixture.output.filePath("Spanish.flashcards")));
    EXPECT_TRUE(QFileInfo::exists(fixture.output.filePath("Spanish 2.flashcards")));
    EXPECT_FALSE(QFileInfo::exists(fixture.decks()));
    // The pattern leaves the end of the folder name open; exactly one renamed folder may exist.
    EXPECT_EQ(QDir(fixture.appData.path()).entryList(QStringList { "decks_v2 to g3 upgraded *" }, QDir::Dirs).size(), 1);
    EXPECT_EQ(visibleAlert(), nullptr);
}

TEST(LWUpgradeWizard, SkipForNowAndDontAskAgainKeepTheDecks)
{
    // Each pass needs a fresh fixture, because either button ends the page and a stored refusal
    // would carry over to the next pass.
    for (const bool stop : { false, true }) {
        WizardFixture fixture;
        writePackage(fixture.decks(), "a", "Spanish");
        fixture.open();
        (stop ? fixture.page->stopAskingButton() : fixture.page->skipForNowButton())->click();
        EXPECT_EQ(fixture.recorder.completions, 1);
        EXPECT_TRUE(QFileInfo(fixture.decks() + "/a.studydeck").isDir());
        // Only "Don't Ask Again" may leave an entry in the declined list, so the expected value is
        // the loop variable itself.
        EXPECT_EQ(LWLegacyFolderIsDeclined(fixture.defaults,
                      LWDataStoreUpgrade_v2_to_g3_ViewController::kStopAskingFoldersKey, fixture.decks()),
            stop);
    }
}

// Here the "decks" folder exists but holds no packages. The page must say so, and its first button
// then ends the page instead of leading to step two.
TEST(LWUpgradeWizard, NothingFoundCompletesAtOnce)
{
    WizardFixture fixture;
    QDir().mkpath(fixture.decks());
    fixture.open();
    EXPECT_TRUE(fixture.page->stepOneTableEntries().isEmpty());
    bool explained = false;
    for (QLabel* label : fixture.page->findChildren<QLabel*>())
        explained = explained || (label->isVisible() && label->text().contains("No decks of the earlier version were found"));
    EXPECT_TRUE(explained) << "the empty page says why it is empty";
    fixture.page->stepOneActionButton()->click();
    EXPECT_EQ(fixture.recorder.completions, 1);
    EXPECT_FALSE(QFileInfo::exists(fixture.decks()));
    EXPECT_TRUE(QDir(fixture.appData.path()).entryList(QStringList { "decks_v2 to g3 upgraded *" }, QDir::Dirs).isEmpty())
        << "an empty folder is not kept under an upgraded name";
}

// Declines two folders one after the other in the same settings: first the fixture's, which must
// not affect the application's own, then the application's own.
TEST(LWUpgradeWizard, DontAskAgainOnAnImportedFolderStillOffersTheApplicationsOwnDecks)
{
    // Switches Qt's standard locations to their test variants for the whole process, so it has to
    // come before the application's folder is looked up and cleared.
    QStandardPaths::setTestModeEnabled(true);
    const QString own = LWApplicationFolders::legacyStudydecksDirectoryURL()->toLocalFile();
    QDir(own).removeRecursively();
    // An empty folder is enough here, because needsToUpgrade looks for the folder and not for
    // decks inside it.
    ASSERT_TRUE(QDir().mkpath(own));
    {
        WizardFixture imported;
        writePackage(imported.decks(), "a", "Spanish");
        imported.open();
        imported.page->stopAskingButton()->click();
        EXPECT_EQ(imported.recorder.completions, 1);
        EXPECT_TRUE(LWDataStoreUpgrade_v2_to_g3_ViewController::needsToUpgrade(imported.defaults))
            << "declining an imported folder does not hide the application's own decks";

        // Declining the application's own folder does.
        auto page = std::make_unique<LWDataStoreUpgrade_v2_to_g3_ViewController>(
            imported.defaults, QFileInfo(own).path(), own);
        // Called directly on a page that was never shown: declining does not depend on a finished
        // scan.
        page->stopAsking();
        EXPECT_FALSE(LWDataStoreUpgrade_v2_to_g3_ViewController::needsToUpgrade(imported.defaults));
    }
    // Leaves nothing behind for the other test that works with this same folder.
    QDir(own).removeRecursively();
}

// One good and one broken deck go through the first-version window. The good one must arrive, the
// broken one must be named by its title and stay where it was.
TEST(LWVersionOneUpgradeWindow, RunsOnceShownAndReportsFailedDecksByTitle)
{
    QTemporaryDir appData;
    const QString library = appData.filePath("DeckLibrary_v1");
    writeFile(library + "/good.deck/deckinfo", R"({"identifier":"good","title":"Good"})");
    writeFile(library + "/good.deck/cards", R"([{"type":"studycard","identifier":"c","top":"q","bottom":"a"}])");
    // This deck has its info but no "cards" file, and that is what makes it fail.
    writeFile(library + "/bad.deck/deckinfo", R"({"identifier":"bad","title":"Broken deck"})");

    LWDataStoreUpgrade_v1_to_v2_WindowController window;
    window.setVersionOneApplicationDataFolderPath(appData.path());
    window.setVersionTwoDeckDocumentsStorePath(appData.filePath("decks"));
    window.show();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = visibleAlert()) != nullptr; }, kTimeoutMs));
    EXPECT_TRUE(alert->informativeText().contains("Broken deck")) << alert->informativeText().toStdString();
    EXPECT_FALSE(alert->informativeText().contains("Good"));
    // Progress counts decks that were dealt with, so it reaches 100 although one of them failed.
    EXPECT_EQ(window.percentComplete(), 100);
    ASSERT_NE(buttonNamed(alert, "Skip for Now"), nullptr);
    buttonNamed(alert, "Skip for Now")->click();
    // The window closes by itself once the alert has been answered, which takes a turn of the
    // event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kTimeoutMs));
    EXPECT_TRUE(QFileInfo(appData.filePath("decks/good.studydeck")).isDir());
    EXPECT_TRUE(QFileInfo(library + "/bad.deck").isDir());

    // A second showing does not run the work again.
    window.show();
    // Gives the event loop a little time, so that an alert from a wrongly repeated run could
    // appear before the check.
    QTest::qWait(50);
    EXPECT_EQ(visibleAlert(), nullptr);
    window.hide();
}

// Presses Escape between the start of the work and its end. The window has to stay, since the
// failure alert is still to come and needs to reach the user.
TEST(LWVersionOneUpgradeWindow, EscapeWhileTheWorkRunsKeepsTheWindowAndTheFailureAlertComes)
{
    QTemporaryDir appData;
    const QString library = appData.filePath("DeckLibrary_v1");
    writeFile(library + "/bad.deck/deckinfo", R"({"identifier":"bad","title":"Broken deck"})");

    LWDataStoreUpgrade_v1_to_v2_WindowController window;
    window.setVersionOneApplicationDataFolderPath(appData.path());
    window.setVersionTwoDeckDocumentsStorePath(appData.filePath("decks"));
    window.show();
    // Keyboard focus depends on an active window, which an offscreen run does not reliably provide
    // by itself.
    QApplication::setActiveWindow(&window);
    // The work has started and cannot have ended: its end arrives through the event loop.
    ASSERT_FALSE(window.result().has_value());
    // Sends the key to the focused widget, as a real key press would go, and falls back to the
    // window when nothing has focus.
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible()) << "Escape ended the window under the work";

    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = visibleAlert()) != nullptr; }, kTimeoutMs));
    EXPECT_TRUE(alert->informativeText().contains("Broken deck"));
    EXPECT_TRUE(window.isVisible());
    ASSERT_NE(buttonNamed(alert, "Skip for Now"), nullptr);
    buttonNamed(alert, "Skip for Now")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kTimeoutMs));
}

// Checks the wording of the failure message and that "Don't Ask Again" is remembered for this data
// folder alone.
TEST(LWVersionOneUpgradeWindow, ADeckThatCannotBeConvertedIsExplainedAndCanBeLeftAlone)
{
    QTemporaryDir appData;
    QTemporaryDir settings;
    UserDefaults defaults { settings.filePath(QStringLiteral("defaults.json")) };
    const QString library = appData.filePath("DeckLibrary_v1");
    writeFile(library + "/bad.deck/deckinfo", R"({"identifier":"bad","title":"Broken deck"})");

    LWDataStoreUpgrade_v1_to_v2_WindowController window;
    // Directs the stored refusal into the temporary settings, where the isDeclined checks below
    // read it.
    window.setDefaults(&defaults);
    window.setVersionOneApplicationDataFolderPath(appData.path());
    window.setVersionTwoDeckDocumentsStorePath(appData.filePath("decks"));
    window.show();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = visibleAlert()) != nullptr; }, kTimeoutMs));
    const QString message = alert->informativeText();
    EXPECT_TRUE(message.contains("Broken deck: ")) << message.toStdString();
    // The missing "cards" file is the cause, so its name must appear in the message.
    EXPECT_TRUE(message.contains("cards")) << "names the cause: " << message.toStdString();
    EXPECT_FALSE(message.contains("ErrorDomain")) << "no error domain or code: " << message.toStdString();
    EXPECT_FALSE(message.contains(" -1")) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(appData.filePath("decks"))) << "no empty folder for the next step to offer";

    QAbstractButton* stop = nullptr;
    QStringList texts;
    // Collects all button texts along the way, so that a failed check can print what the alert
    // really offered.
    for (QAbstractButton* button : alert->buttons()) {
        texts << button->text();
        if (button->text() == "Don't Ask Again")
            stop = button;
    }
    EXPECT_TRUE(texts.contains("Skip for Now")) << texts.join(", ").toStdString();
    ASSERT_NE(stop, nullptr) << texts.join(", ").toStdString();
    EXPECT_FALSE(LWDataStoreUpgrade_v1_to_v2_WindowController::isDeclined(defaults, appData.path()));
    stop->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kTimeoutMs));
    EXPECT_TRUE(LWDataStoreUpgrade_v1_to_v2_WindowController::isDeclined(defaults, appData.path()));
    // Any other folder will do for this check; the settings folder was never declined.
    EXPECT_FALSE(LWDataStoreUpgrade_v1_to_v2_WindowController::isDeclined(defaults, settings.path()));
    EXPECT_TRUE(QFileInfo(library + "/bad.deck").isDir()) << "the old deck is kept";
}

// The data folder and both library folders inside it must all lead to the same location.
TEST(LWOldDeckLibraryImport, FindsTheDataFolderFromAnyOfItsFolders)
{
    QTemporaryDir appData;
    // Empty folders are enough, since the lookup does not require any decks in them.
    QDir().mkpath(appData.filePath("DeckLibrary_v1"));
    QDir().mkpath(appData.filePath("decks"));
    QDir().mkpath(appData.filePath("other"));
    for (const QString& chosen : { appData.path(), appData.filePath("DeckLibrary_v1"), appData.filePath("decks") }) {
        const auto location = LWLocateOldDeckLibrary(chosen);
        ASSERT_TRUE(location) << chosen.toStdString();
        EXPECT_EQ(location->applicationDataPath, QFileInfo(appData.path()).absoluteFilePath());
        EXPECT_TRUE(location->hasVersionOneLibrary);
        EXPECT_TRUE(location->hasStudyDecks);
    }
    // This folder lies right beside the libraries, yet the search only moves up from a library
    // folder, so it finds nothing.
    EXPECT_FALSE(LWLocateOldDeckLibrary(appData.filePath("other")));
    // A path that does not exist is turned away by the first directory check.
    EXPECT_FALSE(LWLocateOldDeckLibrary(appData.filePath("missing")));
}

// Follows the launch check through its states: no folder, folder present, then folder present with
// the older stop setting.
TEST(LWUpgradeWizard, LaunchesOfferItWhileTheDecksFolderExistsUnlessAskedToStop)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    UserDefaults defaults { settings.filePath(QStringLiteral("defaults.json")) };
    const QString decks = LWApplicationFolders::legacyStudydecksDirectoryURL()->toLocalFile();
    QDir(decks).removeRecursively();
    EXPECT_FALSE(LWDataStoreUpgrade_v2_to_g3_ViewController::needsToUpgrade(defaults));
    ASSERT_TRUE(QDir().mkpath(decks));
    EXPECT_TRUE(LWDataStoreUpgrade_v2_to_g3_ViewController::needsToUpgrade(defaults));
    // The older setting names no folder, but it still has to silence the offer for the
    // application's own decks.
    defaults.setBool(LWDataStoreUpgrade_v2_to_g3_ViewController::kStopAskingKey, true);
    EXPECT_FALSE(LWDataStoreUpgrade_v2_to_g3_ViewController::needsToUpgrade(defaults));
    QDir(decks).removeRecursively();
}
