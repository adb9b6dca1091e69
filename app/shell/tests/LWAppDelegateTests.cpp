/*
 * Drives whole launches of LWAppDelegate against a recording fake and a defaults file in a
 * temporary directory, then compares the recorded calls, canvas plans and stored values. Launch
 * ties the three together: run() takes the delegate through both launch steps, and tests that must
 * act between the steps call them directly. Launch objects made one after another on the same path
 * see each other's stored defaults, which is how a relaunch is played. Work that the delegate
 * leaves to the event loop happens in processEvents(), so expectations before and after that call
 * differ on purpose.
 */
#include "LWAppDelegate.h"
#include "LWApplicationFolders.h"
#include "LWAppDelegateUI.h"
#include "LWFlashcardsDocument.h"
#include "LWSessionTemporaryDirectory.h"
#include "LWUserDefaultsKeys.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// Records every request in order; canvases are plain objects without windows.
class FakeUI : public LWAppDelegateUI, public LWURLCommandDelegate {
public:
    // The hook runs inside the call, so a test can put on disk what an upgrade would leave behind
    // before the delegate carries on.
    void runDataStoreUpgrade_v1_to_v2(const QString& versionOne, const QString& versionTwo) override
    {
        calls << QStringLiteral("upgrade v1 %1 -> %2").arg(versionOne, versionTwo);
        if (duringVersionOneUpgrade)
            duringVersionOneUpgrade();
    }
    // Blocks only as long as the hook runs; the hook stands for everything that happens while the
    // modal canvas holds up the launch.
    void runCanvasModally(const LWCanvasPlan& plan) override
    {
        calls << QStringLiteral("modal canvas");
        modalPlans << plan;
        if (duringModalCanvas)
            duringModalCanvas();
    }
    // The callback is stored, not called, so the test decides when and how often a canvas reports
    // its closing. Both vectors grow together, so handler 0 belongs to canvas 0. Canvases live as
    // long as the fake, which keeps their pointers comparable after a reported closing.
    QObject* showCanvas(const LWCanvasPlan& plan, std::function<void()> didClose) override
    {
        calls << QStringLiteral("show canvas");
        shownPlans << plan;
        closeHandlers.push_back(std::move(didClose));
        canvases.push_back(std::make_unique<QObject>());
        return canvases.back().get();
    }
    void bringCanvasToFront(QObject* canvas) override
    {
        calls << QStringLiteral("front");
        broughtToFront = canvas;
    }
    void showDebugMenuItem() override { calls << QStringLiteral("debug menu"); }
    void createMessageCenter() override { calls << QStringLiteral("message centre"); }
    void bindUnreadMessagesCount() override { calls << QStringLiteral("bind unread"); }
    void openDocumentAtPath(const QString& path) override { calls << QStringLiteral("open ") + path; }

    void showSettingsCommandAlert(const QString& messageKey) override
    {
        calls << QStringLiteral("alert ") + messageKey;
    }
    // Agrees on the user's behalf, so a settings link goes on to make its change.
    bool askToChangeSetting(const QString& title, const QString& value) override
    {
        calls << QStringLiteral("ask ") + title + QStringLiteral(" = ") + value;
        return true;
    }
    // This and the next two leave no entry in calls, so comparing calls says nothing about them.
    Document* openUntitledDocumentAndDisplay(Error*) override { return nullptr; }
    void presentError(const Error&) override { }
    void beginImportingCardsFromSharedDeck(Document*, const QString&) override { }

    QStringList calls;
    QList<LWCanvasPlan> modalPlans;
    QList<LWCanvasPlan> shownPlans;
    std::vector<std::function<void()>> closeHandlers;
    std::vector<std::unique_ptr<QObject>> canvases;
    QObject* broughtToFront = nullptr;
    std::function<void()> duringModalCanvas;
    std::function<void()> duringVersionOneUpgrade;
};

// One launch of the application on the given defaults file: a delegate through both launch steps.
struct Launch {
    // The fake is passed twice because it plays both the user interface and the URL command
    // delegate.
    explicit Launch(const QString& defaultsPath, const QString& temporaryParent)
        : defaults(defaultsPath)
        , delegate(defaults, ui, ui, temporaryParent)
    {
        // Counting keeps the test process alive and tells one quit from two.
        delegate.setQuitHandler([this] { ++quits; });
    }
    void run()
    {
        delegate.applicationWillFinishLaunching();
        delegate.applicationDidFinishLaunching();
    }

    // Member order matters: defaults and ui are constructed before the delegate that is handed
    // both, and destroyed after it.
    UserDefaults defaults;
    FakeUI ui;
    LWAppDelegate delegate;
    int quits = 0;
};

class LWAppDelegateTest : public ::testing::Test {
protected:
    // The fixture and its directory are new for each test, so a test starts without stored
    // defaults while all launches within it share this file.
    QString defaultsPath() const { return m_dir.filePath(QStringLiteral("defaults.json")); }
    QString temporaryParent() const { return m_dir.filePath(QStringLiteral("tmp")); }
    static QString legacyFolder() { return LWApplicationFolders::legacyStudydecksDirectoryURL()->toLocalFile(); }

    // The data directory lies outside m_dir and needs its own removal. A legacy folder left there
    // would turn the next test's launch into an upgrade.
    void TearDown() override { QDir(LWApplicationFolders::applicationDataDirectoryURL()->toLocalFile()).removeRecursively(); }

private:
    QTemporaryDir m_dir;
};

TEST_F(LWAppDelegateTest, ThreeLaunchesKeepTheFirstLaunchBookkeeping)
{
    QDateTime firstLaunchTime;
    {
        // The braces end each launch before the next one opens the same file, so later launches
        // know only what was stored.
        Launch first(defaultsPath(), temporaryParent());
        const QDateTime before = QDateTime::currentDateTimeUtc();
        first.run();
        EXPECT_TRUE(first.delegate.isFirstLaunch());
        firstLaunchTime = first.defaults.dateForKey(LWUserDefaultsKeys::kFirstLaunchTime).value_or(QDateTime());
        // The second of slack accepts a time stored without its fraction: 12:00:00 for a launch at
        // 12:00:00.900 is 900 ms early and still passes.
        EXPECT_GE(firstLaunchTime.toMSecsSinceEpoch(), before.toMSecsSinceEpoch() - 1000);
        // Still absent once start-up is over; the second launch below finds it set.
        EXPECT_FALSE(first.defaults.hasPersistentValue(LWUserDefaultsKeys::kFirstLaunchDone));
        EXPECT_TRUE(first.defaults.boolForKey(LWUserDefaultsKeys::kDidShowWhatsNewIn20));
        EXPECT_EQ(first.ui.shownPlans, QList<LWCanvasPlan> { *LWStartupCanvasPlan({ false, true, false, true }) });
        EXPECT_EQ(first.ui.calls, QStringList({ QStringLiteral("show canvas"), QStringLiteral("message centre") }));
        EXPECT_EQ(first.delegate.welcomeRecentDecksController(), first.ui.canvases.front().get());
        // Registered, not stored.
        EXPECT_TRUE(first.defaults.boolForKey(LWUserDefaultsKeys::kStudyModeUseAnimations));
        EXPECT_TRUE(first.defaults.boolForKey(LWUserDefaultsKeys::kShowWelcomeRecentDecks));
        EXPECT_EQ(first.defaults.stringForKey(LWFlashcardsDocument::kPreferredTagForDecksWithUnstudiedCardsKey),
            QStringLiteral("Due cards"));
        // Compares the whole stored domain, so a default that start-up writes instead of
        // registering fails here.
        EXPECT_EQ(first.defaults.persistentDomain().keys(),
            QStringList({ LWUserDefaultsKeys::kDidShowWhatsNewIn20, LWUserDefaultsKeys::kFirstLaunchTime }));
        first.delegate.applicationWillTerminate();
    }
    {
        Launch second(defaultsPath(), temporaryParent());
        second.run();
        EXPECT_FALSE(second.delegate.isFirstLaunch());
        EXPECT_EQ(second.defaults.dateForKey(LWUserDefaultsKeys::kFirstLaunchTime), firstLaunchTime);
        EXPECT_EQ(second.defaults.objectForKey(LWUserDefaultsKeys::kFirstLaunchDone), QVariant(true));
        // What's new was shown by the first launch's decision already.
        EXPECT_EQ(second.ui.shownPlans, QList<LWCanvasPlan> { *LWStartupCanvasPlan({ false, false, true, true }) });
        // The user turns the welcome page off.
        second.defaults.setBool(LWUserDefaultsKeys::kShowWelcomeRecentDecks, false);
        second.delegate.applicationWillTerminate();
    }
    {
        Launch third(defaultsPath(), temporaryParent());
        // Without a delay the binding comes due in the processEvents() below.
        third.delegate.setUnreadMessagesBindingDelay(std::chrono::milliseconds(0));
        third.run();
        EXPECT_FALSE(third.delegate.isFirstLaunch());
        // Start-up itself shows nothing with the page turned off; the look for a visible window is
        // left to the event loop.
        EXPECT_TRUE(third.ui.shownPlans.isEmpty());
        EXPECT_EQ(third.delegate.welcomeRecentDecksController(), nullptr);
        EXPECT_EQ(third.defaults.objectForKey(LWUserDefaultsKeys::kFirstLaunchDone), QVariant(true));

        // With no window at all the welcome canvas comes up after all: on Linux nothing else would
        // be left to reach the application by.
        QCoreApplication::processEvents();
        EXPECT_EQ(third.ui.shownPlans,
            QList<LWCanvasPlan> {
                *LWCanvasPlanForMenuAction(LWCanvasMenuAction::ShowWelcomeRecentDecksWindow, false) });
        EXPECT_TRUE(third.ui.calls.contains(QStringLiteral("bind unread")));
        EXPECT_EQ(third.quits, 0);
        third.delegate.applicationWillTerminate();
    }
}

TEST_F(LWAppDelegateTest, ALaunchThatOpensDecksShowsThemWithoutTheWelcomeCanvas)
{
    struct Case {
        QStringList arguments;
        bool showsWelcome;
    };
    // The cases share one defaults file, so the first is a first launch, which would show its
    // canvas if no deck were opened.
    const Case cases[] = {
        { { QStringLiteral("deck.flashcards") }, false },
        // An address of the application's scheme opens no deck: the welcome canvas still shows.
        { { QStringLiteral("lernwick://settings/studymodeuseanimations/off") }, true },
        { {}, true },
    };
    for (const Case& c : cases) {
        Launch launch(defaultsPath(), temporaryParent());
        // The steps are called one by one because the arguments have to arrive between them,
        // before the second step decides about the welcome canvas.
        launch.delegate.applicationWillFinishLaunching();
        launch.delegate.handleOpenArguments(c.arguments, QStringLiteral("/decks"));
        launch.delegate.applicationDidFinishLaunching();
        EXPECT_EQ(launch.ui.calls.contains(QStringLiteral("show canvas")), c.showsWelcome)
            << c.arguments.join(' ').toStdString();
        EXPECT_EQ(launch.delegate.welcomeRecentDecksController() != nullptr, c.showsWelcome);
        if (!c.showsWelcome) {
            // The relative name is joined to the folder passed along with it: deck.flashcards and
            // /decks give /decks/deck.flashcards.
            EXPECT_TRUE(launch.ui.calls.contains(QStringLiteral("open /decks/deck.flashcards")));
        }
        launch.delegate.applicationWillTerminate();
    }
}

TEST_F(LWAppDelegateTest, WaitingLegacyDecksRunTheUpgradeCanvasModallyBeforeEverythingElse)
{
    // The folder stays empty; its existence is enough to send the launch down the upgrade path.
    ASSERT_TRUE(QDir().mkpath(legacyFolder()));
    Launch launch(defaultsPath(), temporaryParent());
    launch.ui.duringModalCanvas = [&] {
        // Arrives while the modal canvas runs: waits until start-up is over.
        launch.delegate.handleOpenArguments(
            { QStringLiteral("lernwick://settings/studymodeuseanimations/off"), QStringLiteral("deck.flashcards") },
            QStringLiteral("/decks"));
        // Its window closing leaves the application to the session, which ends it.
        launch.delegate.lastWindowClosed();
        // Lets anything the two calls may have posted run, so the unchanged list and count show
        // that the delegate held back, not that the loop never turned.
        QCoreApplication::processEvents();
        EXPECT_EQ(launch.ui.calls, QStringList { QStringLiteral("modal canvas") });
        EXPECT_EQ(launch.quits, 0);
    };
    // The first step already stores the toolbar flag, because the legacy folder exists by then.
    launch.delegate.applicationWillFinishLaunching();
    EXPECT_TRUE(launch.defaults.hasPersistentValue(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem));
    EXPECT_TRUE(launch.defaults.boolForKey(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem));
    launch.delegate.applicationDidFinishLaunching();

    EXPECT_EQ(launch.ui.modalPlans, QList<LWCanvasPlan> { *LWStartupCanvasPlan({ true, true, false, true }) });
    // The arguments held back are handled after the message centre and in the order they were
    // given: the link asks and reports, then the deck opens.
    EXPECT_EQ(launch.ui.calls,
        QStringList({ QStringLiteral("modal canvas"), QStringLiteral("message centre"),
            QStringLiteral("ask Animations while studying = Off"), QStringLiteral("alert SettingsCommandSettingsChanged"),
            QStringLiteral("open /decks/deck.flashcards") }));
    // The modal canvas is not remembered as the welcome canvas, and no other is shown after it.
    EXPECT_EQ(launch.delegate.welcomeRecentDecksController(), nullptr);
    EXPECT_FALSE(launch.defaults.boolForKey(LWUserDefaultsKeys::kStudyModeUseAnimations));
    launch.delegate.applicationWillTerminate();
}

TEST_F(LWAppDelegateTest, VersionOneStoreIsUpgradedFirstAndItsDecksFollowInTheSameLaunch)
{
    const QString dataFolder = LWApplicationFolders::applicationDataDirectoryURL()->toLocalFile();
    ASSERT_TRUE(QDir().mkpath(dataFolder + QStringLiteral("/DeckLibrary_v1")));
    Launch launch(defaultsPath(), temporaryParent());
    // Plays the upgrade's result. The legacy folder appears in mid-launch, so the delegate has to
    // look for it after this upgrade, or the modal canvas would not run.
    launch.ui.duringVersionOneUpgrade = [&] { QDir().mkpath(legacyFolder()); };
    launch.run();

    // The first path is the data folder itself, not DeckLibrary_v1 inside it: for /d the entry
    // reads "upgrade v1 /d -> /d/decks".
    EXPECT_EQ(launch.ui.calls,
        QStringList({ QStringLiteral("upgrade v1 %1 -> %1/decks").arg(dataFolder), QStringLiteral("modal canvas"),
            QStringLiteral("message centre") }));
    // The folder did not exist before launching finished.
    EXPECT_FALSE(launch.defaults.hasPersistentValue(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem));
    launch.delegate.applicationWillTerminate();
}

TEST_F(LWAppDelegateTest, MenuActionsReuseTheOpenCanvasAndForgetItWhenItCloses)
{
    Launch launch(defaultsPath(), temporaryParent());
    // These are the two keys a first launch leaves behind, so this one starts where a second
    // launch would.
    launch.defaults.setObject(LWUserDefaultsKeys::kFirstLaunchTime, QDateTime::currentDateTimeUtc());
    launch.defaults.setBool(LWUserDefaultsKeys::kDidShowWhatsNewIn20, true);
    launch.run();
    ASSERT_EQ(launch.ui.shownPlans.size(), 1);
    QObject* startupCanvas = launch.ui.canvases.front().get();

    // The start-up canvas is still open, so it is raised and no release notes plan is shown.
    launch.delegate.showReleaseNotes();
    EXPECT_EQ(launch.ui.shownPlans.size(), 1);
    EXPECT_EQ(launch.ui.broughtToFront, startupCanvas);

    // The canvas object goes on existing; this callback is all the delegate learns of the closing.
    launch.ui.closeHandlers[0]();
    EXPECT_EQ(launch.delegate.welcomeRecentDecksController(), nullptr);
    launch.delegate.showReleaseNotes();
    ASSERT_EQ(launch.ui.shownPlans.size(), 2);
    EXPECT_EQ(launch.ui.shownPlans[1], *LWCanvasPlanForMenuAction(LWCanvasMenuAction::ShowReleaseNotes, false));

    // A late report from the first canvas leaves the second one known.
    launch.ui.closeHandlers[0]();
    // Forgetting the canvas without checking which one closed would give null here.
    EXPECT_EQ(launch.delegate.welcomeRecentDecksController(), launch.ui.canvases[1].get());
    launch.delegate.applicationWillTerminate();
}

TEST_F(LWAppDelegateTest, LastWindowClosedShowsTheWelcomeCanvasOrQuits)
{
    Launch launch(defaultsPath(), temporaryParent());
    launch.defaults.setObject(LWUserDefaultsKeys::kFirstLaunchTime, QDateTime::currentDateTimeUtc());
    launch.defaults.setBool(LWUserDefaultsKeys::kDidShowWhatsNewIn20, true);
    launch.defaults.setBool(LWUserDefaultsKeys::kShowWelcomeRecentDecks, false);
    QWidget deckWindow;
    // A visible window keeps the check after start-up from bringing up the welcome canvas,
    // although the setting is off just as in the third launch of the bookkeeping test.
    deckWindow.show();
    launch.run();
    QCoreApplication::processEvents();
    EXPECT_TRUE(launch.ui.shownPlans.isEmpty());

    // The last deck window closes: back to the welcome canvas while the user keeps it enabled.
    launch.defaults.setBool(LWUserDefaultsKeys::kShowWelcomeRecentDecks, true);
    launch.delegate.lastWindowClosed(); // the signal can come while a window is still visible
    QCoreApplication::processEvents();
    EXPECT_TRUE(launch.ui.shownPlans.isEmpty());
    // Nothing else differs from the report before, so the hidden window is what lets the canvas
    // appear.
    deckWindow.hide();
    launch.delegate.lastWindowClosed();
    QCoreApplication::processEvents();
    ASSERT_EQ(launch.ui.shownPlans.size(), 1);
    EXPECT_EQ(launch.quits, 0);

    // Closing that canvas ends the application.
    launch.ui.closeHandlers[0]();
    // The welcome setting is still on, but the canvas was the last to close. Showing it again
    // would leave no way to quit by closing windows.
    launch.delegate.lastWindowClosed();
    QCoreApplication::processEvents();
    EXPECT_EQ(launch.quits, 1);
    EXPECT_EQ(launch.ui.shownPlans.size(), 1);
    launch.delegate.applicationWillTerminate();
}

TEST_F(LWAppDelegateTest, SessionFolderLivesFromLaunchUntilTermination)
{
    // Named the way a session folder is but with a process id that no running process has, so the
    // launch can tell that its owner is gone and delete it.
    const QString stale = QStringLiteral("%1/session-0A5F3D1E-1111-2222-3333-444455556666-%2")
                              .arg(temporaryParent())
                              .arg(INT32_MAX); // above any process id the kernel hands out
    ASSERT_TRUE(QDir().mkpath(stale));
    Launch launch(defaultsPath(), temporaryParent());
    // Constructing the delegate makes no folder yet; the first launch step does.
    EXPECT_EQ(LWSessionTemporaryDirectoryPath(), std::nullopt);

    launch.delegate.applicationWillFinishLaunching();
    const std::optional<QString> session = LWSessionTemporaryDirectoryPath();
    ASSERT_TRUE(session);
    EXPECT_EQ(*session,
        temporaryParent() + QStringLiteral("/session-") + LWSessionTemporaryDirectory::processGloballyUniqueString());
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(*session).constData(), &info), 0);
    // The mask drops the file type bits: a directory's 040700 becomes 0700, access for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, mode_t(0700));
    EXPECT_FALSE(QFileInfo::exists(stale));

    launch.delegate.applicationWillTerminate();
    // The path was copied before termination, because the function has nothing to return
    // afterwards.
    EXPECT_FALSE(QFileInfo::exists(*session));
    EXPECT_EQ(LWSessionTemporaryDirectoryPath(), std::nullopt);
}

} // namespace
