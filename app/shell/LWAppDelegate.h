#pragma once
// LWAppDelegate: how the application starts and ends; the application's context for the other parts
// (LWApplicationContext).
//
// Launch order (main() drives it):
//  - initialize(), once, before the QApplication: the log folder, and standard error appended to
//    the application log file when it is not a terminal;
//  - applicationWillFinishLaunching(): stale session folders of crashed launches swept, this
//    launch's session temporary folder made, the legacy toolbar flag, registered defaults,
//    first-launch bookkeeping, main-window tracking;
//  - applicationDidFinishLaunching(), inside the event loop: the version-1 store upgrade (modal),
//    the start-up canvas (modal while decks wait for their upgrade), the debug menu item, the
//    message centre and, some seconds later, the unread-count binding; then the files and scheme
//    addresses that arrived meanwhile are opened;
//  - applicationWillTerminate(): the session folder is removed.
// Addresses and files that arrive before launching has finished, or while a start-up canvas runs
// modally, wait and are opened afterwards, in order.
//
// With no window visible any more the delegate shows the welcome canvas again or quits
// (LWActionWhenNoWindowIsVisible): main() connects QGuiApplication::lastWindowClosed to
// lastWindowClosed() and turns Qt's own quitting off.
//
// The windows themselves come through LWAppDelegateUI, the URL commands' needs through
// LWURLCommandDelegate; both are held by reference and must outlive the delegate. The user
// defaults too. Main thread only, except the class operations and sessionTemporaryDirectoryURL(),
// which any thread may call.

#include "LWApplicationContext.h"
#include "LWCanvasPlan.h"
#include "LWOpenRequests.h"
#include "LWURLCommandHandler.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class LWAppDelegateUI;
class QWindow;
class UserDefaults;

class LWAppDelegate : public QObject, public LWApplicationContext {
    Q_OBJECT
public:
    // The unread-count binding waits this long after launching, so the first load of the messages
    // does not compete with opening windows.
    static constexpr std::chrono::milliseconds kUnreadMessagesBindingDelay { 4000 };

    // `temporaryParentFolder` holds the session temporary folder (the system's temporary folder by
    // default).
    LWAppDelegate(UserDefaults& defaults, LWAppDelegateUI& ui, LWURLCommandDelegate& urlCommandDelegate,
        QString temporaryParentFolder = QDir::tempPath(), QObject* parent = nullptr);
    ~LWAppDelegate() override;

    // The application's delegate: the living one that is the shared application context, or nullptr.
    static LWAppDelegate* sharedDelegate();

    // --- Class initialisation (any thread)

    // Once per process, before the QApplication exists; later calls do nothing.
    static void initialize();
    // Version-2 study decks wait for their upgrade: the legacy study-deck folder exists. The upgrade
    // wizard's needsToUpgrade answers this.
    static bool needsToUpgrade_v2_to_g3();

    // --- Launch and termination

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    bool isFirstLaunch() const { return m_isFirstLaunch; }
    // --- LWApplicationContext
    // This launch's session temporary folder; nothing before launching or when it could not be
    // made. Any thread.
    std::optional<QUrl> sessionTemporaryDirectoryURL() const override;
    // The window that last became active, while it exists.
    QWidget* mainDocumentWindow() const override { return m_mainDocumentWindow; }
    // Whether some open document's deck window shows its study screen (asked by the study screen
    // when it stops studying, to know whether the remote control is still needed).
    bool hasAtLeastOneDocumentWindowInStudyMode() const override;
    // The canvas open without a modal session, or nullptr.
    QObject* welcomeRecentDecksController() const { return m_welcomeRecentDecksController; }
    // There are no cloud containers on Linux: always nothing.
    std::optional<QUrl> debugOldiCloudContainerURL() const { return std::nullopt; }

    // --- Opening files and addresses

    // An address of the application's scheme, as it was opened.
    void handleURLEvent(const QString& text);
    // Launch arguments, or those forwarded by a later launch (see LWOpenRequestsFromArguments).
    void handleOpenArguments(const QStringList& arguments, const QString& workingFolder = QDir::currentPath());

    // --- Menu actions that open a canvas (or bring the open one to the front)

    void showWelcomeRecentDecksWindow();
    void showReleaseNotes();
    void startUserInitiatedDataStoreUpgrade_v2_to_g3();

    // --- Lifetime

    // Connected to QGuiApplication::lastWindowClosed. Decides on the next pass of the event loop, so
    // that a window opened right after (a deck opened from the welcome page) counts.
    void lastWindowClosed();
    // Quit: closes every window (deck windows save their documents as they close) and quits once
    // none is left. A window that stays open (the user cancelled) keeps the application running.
    void terminate();
    // A window that quitting (or the user) closed stayed open after all: the user cancelled its
    // unsaved-changes question or save panel, or its save failed. Quitting is over; closing the
    // last window later does what it does without a quit.
    void quitCancelled();

    // Tests: the binding delay, and what quitting does (QCoreApplication::quit by default).
    void setUnreadMessagesBindingDelay(std::chrono::milliseconds delay) { m_unreadMessagesBindingDelay = delay; }
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }

private:
    void _ifNeededUpgradeDeckStoreFrom_v1_to_v2_orExit();
    void _show_v2_to_g3_UpgradeOrWelcomeWindowAsNeeded();
    void _initializeiCloudDriveAccess();
    void _handleWindowDidBecomeMainNotification(QWindow* window);

    void registerDefaultsAndRecordLaunch();
    void performCanvasMenuAction(LWCanvasMenuAction action);
    void showKeptCanvas(const LWCanvasPlan& plan);
    void open(const LWOpenRequest& request);
    void openPendingRequests();
    void scheduleNoVisibleWindowCheck(bool launchFinished);
    void checkForVisibleWindows(bool launchFinished);

    UserDefaults& m_defaults;
    LWAppDelegateUI& m_ui;
    LWURLCommandHandler m_urlCommands;
    QString m_temporaryParentFolder;

    bool m_isFirstLaunch = false;
    mutable std::mutex m_sessionFolderMutex;
    std::optional<QString> m_sessionTemporaryDirectoryPath;

    QPointer<QWidget> m_mainDocumentWindow;
    QPointer<QObject> m_welcomeRecentDecksController;
    quint64 m_keptCanvasGeneration = 0;

    bool m_launchFinished = false;
    bool m_startupModalSessionRunning = false;
    bool m_canvasShownDuringLaunch = false;
    bool m_lastClosedWindowWasCanvas = false;
    bool m_quitRequested = false;
    bool m_noVisibleWindowCheckPending = false;
    QList<LWOpenRequest> m_pendingOpenRequests;

    std::chrono::milliseconds m_unreadMessagesBindingDelay = kUnreadMessagesBindingDelay;
    std::function<void()> m_quit;
};
