/*
 * Takes the application from launch to quit. Launching first prepares the session folder and the
 * defaults, then runs the store upgrade and the start-up canvas; requests to open decks or
 * addresses are queued until that is done and then opened in order. After the launch, a closed
 * last window or a request to quit, a check is posted to the event loop. If no window is visible,
 * it weighs the flags that the other methods have set and keeps running, shows the welcome canvas
 * or quits.
 */
#include "LWAppDelegate.h"

#include "BundleInfo.h"
#include "LWAppDelegateUI.h"
#include "LWApplicationFolders.h"
#include "LWApplicationLifetime.h"
#include "LWDataStoreUpgrade_v1_to_v2_WindowController.h"
#include "LWFlashcardsDocument.h"
#include "LWMainBundleStrings.h"
#include "LWServiceEndpoints.h"
#include "LWSessionTemporaryDirectory.h"
#include "LWUserDefaultsKeys.h"
#include "PMFileSystem.h"
#include "PMLogger.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {

// Without a QGuiApplication there are no windows to ask for. Popups and tooltips do not count, so
// an open menu or hint alone does not keep the application from quitting.
bool anyWindowVisible()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow* window : windows) {
        const Qt::WindowType type = window->type();
        if (window->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
            return true;
    }
    return false;
}

} // namespace

LWAppDelegate::LWAppDelegate(UserDefaults& defaults, LWAppDelegateUI& ui, LWURLCommandDelegate& urlCommandDelegate,
    QString temporaryParentFolder, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_ui(ui)
    , m_urlCommands(defaults, urlCommandDelegate)
    , m_temporaryParentFolder(std::move(temporaryParentFolder))
    , m_quit([] { QCoreApplication::quit(); })
{
    becomeShared();
}

LWAppDelegate::~LWAppDelegate()
{
    resignShared();
}

LWAppDelegate* LWAppDelegate::sharedDelegate()
{
    // Null when there is no shared context or when it is of another type.
    return dynamic_cast<LWAppDelegate*>(LWApplicationContext::shared());
}

void LWAppDelegate::applicationWillFinishLaunching()
{
    // Scheme addresses reach handleURLEvent() and handleOpenArguments() through main() and the
    // single-instance channel; they wait in m_pendingOpenRequests until launching has finished.

    LWSessionTemporaryDirectory::removeStaleSessionFolders(m_temporaryParentFolder);
    Error error;
    // A failure is logged and launching goes on. The stored path is then nothing, and
    // applicationWillTerminate() has no folder to remove.
    const std::optional<QString> session = LWSessionTemporaryDirectory::create(
        m_temporaryParentFolder, LWSessionTemporaryDirectory::processGloballyUniqueString(), &error);
    if (!session)
        PMLOG_ERROR(QStringLiteral("Could not create the session temporary folder: %1").arg(error.toString()));
    {
        std::lock_guard lock(m_sessionFolderMutex);
        m_sessionTemporaryDirectoryPath = session;
    }

    // Stored before the defaults are registered, so it wins over the registered NO.
    if (needsToUpgrade_v2_to_g3())
        m_defaults.setBool(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem, true);

    registerDefaultsAndRecordLaunch();

    // Under a plain QCoreApplication there is no focus window to follow, so the connection is
    // skipped.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(
            app, &QGuiApplication::focusWindowChanged, this, &LWAppDelegate::_handleWindowDidBecomeMainNotification);
}

void LWAppDelegate::registerDefaultsAndRecordLaunch()
{
    m_defaults.registerDefaults({
        { LWUserDefaultsKeys::kStudyModeUseAnimations, true },
        { LWUserDefaultsKeys::kShowWelcomeRecentDecks, true },
        { LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem, false },
        { LWFlashcardsDocument::kPreferredTagForDecksWithUnstudiedCardsKey,
            LWMainBundleLocalizedString(QStringLiteral("DueCardsDefaultTagName")) },
    });

    LWServiceEndpoints::registerDefaults(m_defaults);

    // The stored time marks every launch after the first. Launch 1 finds none, stores it and sets
    // m_isFirstLaunch; launch 2 finds it and writes kFirstLaunchDone; from launch 3 on nothing is
    // written. The done flag therefore means that a later launch has taken place, not that the
    // first one ran to its end.
    if (m_defaults.objectForKey(LWUserDefaultsKeys::kFirstLaunchTime)) {
        m_isFirstLaunch = false;
        if (!m_defaults.boolForKey(LWUserDefaultsKeys::kFirstLaunchDone))
            m_defaults.setBool(LWUserDefaultsKeys::kFirstLaunchDone, true);
    } else {
        m_defaults.setObject(LWUserDefaultsKeys::kFirstLaunchTime, QDateTime::currentDateTimeUtc());
        m_isFirstLaunch = true;
    }
}

bool LWAppDelegate::hasAtLeastOneDocumentWindowInStudyMode() const
{
    return m_ui.hasAtLeastOneDocumentWindowInStudyMode();
}

void LWAppDelegate::applicationDidFinishLaunching()
{
    // Each of the first two steps may run a modal session; the later steps wait for it to end.
    _ifNeededUpgradeDeckStoreFrom_v1_to_v2_orExit();
    _show_v2_to_g3_UpgradeOrWelcomeWindowAsNeeded();

    if (m_defaults.boolForKey(LWUserDefaultsKeys::kShowDebugMenu))
        m_ui.showDebugMenuItem();

    m_ui.createMessageCenter();
    // The timer has this object as its context, so it does not fire after the delegate has been
    // destroyed.
    QTimer::singleShot(m_unreadMessagesBindingDelay, this, [this] { m_ui.bindUnreadMessagesCount(); });

    _initializeiCloudDriveAccess();

    // Must be set before the next call, or open() would put every request back into the queue.
    m_launchFinished = true;
    openPendingRequests();
    scheduleNoVisibleWindowCheck(true);
}

// Does nothing if no version 1 store folder exists or its upgrade was declined. Otherwise it
// returns only after the upgrade session has ended, so the welcome step that follows sees the
// folders as the upgrade left them.
void LWAppDelegate::_ifNeededUpgradeDeckStoreFrom_v1_to_v2_orExit()
{
    const std::optional<QString> storePath = LWApplicationFolders::deckStoreV1Path();
    if (!storePath || !PMFileSystem::isDirectoryAtPath(*storePath))
        return;
    const QString versionOneFolder = LWApplicationFolders::versionOneAppDataDirectoryURL()->toLocalFile();
    if (LWDataStoreUpgrade_v1_to_v2_WindowController::isDeclined(m_defaults, versionOneFolder)) {
        PMLOG_INFO(QStringLiteral("Store version 1 left as it is: its upgrade is not to be offered again."));
        return;
    }
    PMLOG_INFO(QStringLiteral("Upgrading store version 1 to store version 2 (document based)."));
    // The modal session runs an event loop of its own, in which a check for visible windows can
    // come due. The flag tells that check that start-up is still busy.
    m_startupModalSessionRunning = true;
    m_ui.runDataStoreUpgrade_v1_to_v2(
        versionOneFolder, LWApplicationFolders::legacyStudydecksDirectoryURL()->toLocalFile());
    m_startupModalSessionRunning = false;
    PMLOG_INFO(QStringLiteral("Done upgrading data store."));
}

void LWAppDelegate::_show_v2_to_g3_UpgradeOrWelcomeWindowAsNeeded()
{
    LWStartupCanvasInputs inputs;
    inputs.didShowWhatsNewIn20 = m_defaults.boolForKey(LWUserDefaultsKeys::kDidShowWhatsNewIn20);
    inputs.showWelcomeRecentDecks = m_defaults.boolForKey(LWUserDefaultsKeys::kShowWelcomeRecentDecks);
    // Asked again: the version-1 upgrade may just have filled the legacy folder.
    inputs.needsToUpgrade = needsToUpgrade_v2_to_g3();
    inputs.isFirstLaunch = m_isFirstLaunch;
    if (inputs.needsToUpgrade)
        PMLOG_INFO(QStringLiteral("g3: Upgrading studydecks to flashcards documents."));
    // A launch that opens decks shows them, not the welcome canvas as well (what's new stays due);
    // the upgrade still runs first, since the decks may wait for it.
    const bool opensDocuments = std::any_of(m_pendingOpenRequests.cbegin(), m_pendingOpenRequests.cend(),
        [](const LWOpenRequest& request) { return request.kind == LWOpenRequest::Kind::Document; });
    // Returning here also skips the last line of this method, and that keeps the news due for
    // another launch. Only waiting decks count: an address command leaves the canvas as it is.
    if (opensDocuments && !inputs.needsToUpgrade)
        return;

    if (const std::optional<LWCanvasPlan> plan = LWStartupCanvasPlan(inputs)) {
        // Remembered even after the canvas closes, so the check at the end of launching does not
        // take this for a launch that showed nothing.
        m_canvasShownDuringLaunch = true;
        if (plan->runsModally) {
            m_startupModalSessionRunning = true;
            m_ui.runCanvasModally(*plan);
            m_startupModalSessionRunning = false;
            // A modal canvas does not go through the close callback of showKeptCanvas(), so its
            // closing is recorded here.
            m_lastClosedWindowWasCanvas = true;
        } else {
            showKeptCanvas(*plan);
        }
    }
    m_defaults.setBool(LWUserDefaultsKeys::kDidShowWhatsNewIn20, true);
}

void LWAppDelegate::_initializeiCloudDriveAccess()
{
    // Linux has no cloud containers: both stay nothing, and the lines say so.
    PMLOG_DEBUG(QStringLiteral("New iCloud container: (null)"));
    PMLOG_DEBUG(QStringLiteral("Old iCloud container: (null)"));
}

void LWAppDelegate::applicationWillTerminate()
{
    std::optional<QString> session;
    {
        std::lock_guard lock(m_sessionFolderMutex);
        // The path is taken out under the lock and the folder is deleted after it, so the mutex is
        // not held during file work. A second call finds nothing to remove.
        session.swap(m_sessionTemporaryDirectoryPath);
    }
    if (session)
        LWSessionTemporaryDirectory::remove(*session);
}

// A null window means that the focus has left the application, and the last main window is then
// kept. Any other focus change clears the note that a canvas closed last; a canvas sets it again
// when it closes. A window that belongs to no top-level widget leaves m_mainDocumentWindow
// unchanged.
void LWAppDelegate::_handleWindowDidBecomeMainNotification(QWindow* window)
{
    if (!window)
        return;
    m_lastClosedWindowWasCanvas = false;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (widget->windowHandle() == window) {
            m_mainDocumentWindow = widget;
            return;
        }
    }
}

// --- Opening files and addresses

void LWAppDelegate::handleURLEvent(const QString& text)
{
    open(LWOpenRequest { LWOpenRequest::Kind::URLCommand, text });
}

void LWAppDelegate::handleOpenArguments(const QStringList& arguments, const QString& workingFolder)
{
    const QString scheme = BundleInfo::string(QStringLiteral("CFBundleURLSchemes")).value_or(QString());
    // Each request goes through open() on its own, so arguments that arrive during launching wait
    // in their order.
    for (const LWOpenRequest& request : LWOpenRequestsFromArguments(arguments, scheme, workingFolder))
        open(request);
}

void LWAppDelegate::open(const LWOpenRequest& request)
{
    // Until launching has finished, which includes the modal start-up canvas: a command or a deck
    // window must not appear under it, or before the decks it upgrades exist.
    if (!m_launchFinished) {
        m_pendingOpenRequests << request;
        return;
    }
    if (request.kind == LWOpenRequest::Kind::URLCommand)
        m_urlCommands.handleURLEvent(request.text);
    else
        m_ui.openDocumentAtPath(request.text);
}

void LWAppDelegate::openPendingRequests()
{
    // Takes the whole list out first, so a request queued while these are being opened cannot
    // change the list being walked.
    const QList<LWOpenRequest> pending = std::exchange(m_pendingOpenRequests, {});
    for (const LWOpenRequest& request : pending)
        open(request);
}

// --- Canvas menu actions

void LWAppDelegate::showWelcomeRecentDecksWindow()
{
    performCanvasMenuAction(LWCanvasMenuAction::ShowWelcomeRecentDecksWindow);
}

void LWAppDelegate::showReleaseNotes()
{
    performCanvasMenuAction(LWCanvasMenuAction::ShowReleaseNotes);
}

void LWAppDelegate::startUserInitiatedDataStoreUpgrade_v2_to_g3()
{
    performCanvasMenuAction(LWCanvasMenuAction::StartUserInitiatedDataStoreUpgrade_v2_to_g3);
}

void LWAppDelegate::performCanvasMenuAction(LWCanvasMenuAction action)
{
    // The plan depends on whether a kept canvas is already open. No plan means there is nothing
    // new to show, and the existing canvas is brought to the front.
    const std::optional<LWCanvasPlan> plan
        = LWCanvasPlanForMenuAction(action, !m_welcomeRecentDecksController.isNull());
    if (plan)
        showKeptCanvas(*plan);
    else
        m_ui.bringCanvasToFront(m_welcomeRecentDecksController);
}

void LWAppDelegate::showKeptCanvas(const LWCanvasPlan& plan)
{
    // Numbers the canvases so that a late close can be told apart. If canvas 2 replaces canvas 1
    // and canvas 1 closes afterwards, its callback compares 1 with 2 and leaves the pointer to
    // canvas 2 alone.
    const quint64 generation = ++m_keptCanvasGeneration;
    // The callback is handed to the UI and may be called after this delegate is gone, so it holds
    // a guarded pointer.
    QPointer<LWAppDelegate> self(this);
    m_welcomeRecentDecksController = m_ui.showCanvas(plan, [self, generation] {
        if (!self)
            return;
        self->m_lastClosedWindowWasCanvas = true;
        // A canvas closed after another replaced it must not clear the newer one.
        if (generation == self->m_keptCanvasGeneration)
            self->m_welcomeRecentDecksController = nullptr;
    });
}

// --- Lifetime

void LWAppDelegate::lastWindowClosed()
{
    scheduleNoVisibleWindowCheck(false);
}

void LWAppDelegate::terminate()
{
    // Set before any window is asked to close, so a check that runs in the meantime already knows
    // of the request.
    m_quitRequested = true;
    // Every window is asked once. QApplication::closeAllWindows() would stop at the first window
    // that stays open for now, and a deck window always does: it closes once its document has
    // saved, on a later pass of the event loop.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Closing one window can destroy others in the list. The guarded pointers turn null then, and
    // the loop below skips them.
    QList<QPointer<QWidget>> open;
    for (QWidget* window : windows) {
        const Qt::WindowType type = window->windowType();
        if (window->isVisible() && type != Qt::Desktop && type != Qt::Popup && type != Qt::ToolTip)
            open.append(window);
    }
    for (const QPointer<QWidget>& window : std::as_const(open)) {
        if (window && window->isVisible())
            window->close();
    }
    // Covers the case in which no window was open or all closed at once. If one is still saving,
    // this check finds it visible and does nothing, and lastWindowClosed() schedules the next.
    scheduleNoVisibleWindowCheck(false);
}

void LWAppDelegate::quitCancelled()
{
    // Otherwise the request would stay in force, and the check after some later closing of the
    // last window would still be told that quitting was asked for.
    m_quitRequested = false;
}

void LWAppDelegate::scheduleNoVisibleWindowCheck(bool launchFinished)
{
    // Several closes in one pass of the event loop share a single check. The check after launching
    // is posted even when another is pending, because it carries a different flag and can lead to
    // a different decision.
    if (m_noVisibleWindowCheckPending && !launchFinished)
        return;
    m_noVisibleWindowCheckPending = true;
    // A zero timer waits until the current events are handled. By then a closing window is really
    // gone, and a window opened in the same pass is counted.
    QTimer::singleShot(0, this, [this, launchFinished] {
        m_noVisibleWindowCheckPending = false;
        checkForVisibleWindows(launchFinished);
    });
}

void LWAppDelegate::checkForVisibleWindows(bool launchFinished)
{
    if (anyWindowVisible())
        return;
    // A kept canvas whose window is gone has closed, whether or not its close was reported yet.
    if (m_welcomeRecentDecksController) {
        m_welcomeRecentDecksController = nullptr;
        m_lastClosedWindowWasCanvas = true;
    }
    LWNoVisibleWindowSituation situation;
    situation.startupModalSessionRunning = m_startupModalSessionRunning;
    // True only in the check posted at the end of launching, and only if no canvas was shown. A
    // launch whose deck failed to open gets here with true; one whose welcome canvas has already
    // been closed gets here with false.
    situation.launchFinishedWithoutWindow = launchFinished && !m_canvasShownDuringLaunch;
    situation.lastClosedWindowWasCanvas = m_lastClosedWindowWasCanvas;
    situation.showWelcomeRecentDecks = m_defaults.boolForKey(LWUserDefaultsKeys::kShowWelcomeRecentDecks);
    situation.quitRequested = m_quitRequested;

    switch (LWActionWhenNoWindowIsVisible(situation)) {
    case LWNoVisibleWindowAction::KeepRunning:
        return;
    case LWNoVisibleWindowAction::ShowWelcomeCanvas:
        showWelcomeRecentDecksWindow();
        // Nothing could be shown: quitting is the only way left to end the process.
        if (!m_welcomeRecentDecksController)
            m_quit();
        return;
    case LWNoVisibleWindowAction::Quit:
        m_quit();
        return;
    }
}
