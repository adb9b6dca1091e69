/*
 * Turns the canvas plans of start-up into windows, and passes document work to DocumentWindowing
 * (windows, panels, errors) and DocumentController (open and recent documents). The constructor
 * registers the deck type, the factory for its windows and static hooks; from then on a deck
 * window calls back here for its menus, whose actions end in the methods below. The application
 * delegate is looked up when an action runs and may be null. Canvases shown without a modal
 * session delete themselves after closing, so no member here owns them.
 */
#include "LWApplicationUI.h"

#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWAllDecksToolbarItem.h"
#include "LWAppDelegate.h"
#include "LWApplicationFolders.h"
#include "LWCanvasWindowController.h"
#include "LWCoverRegistration.h"
#include "LWDebugMenuDelegate.h"
#include "LWDataStoreUpgrade_v1_to_v2_WindowController.h"
#include "LWDataStoreUpgrade_v2_to_g3_ViewController.h"
#include "LWDeckWindowHost.h"
#include "LWExchangeServices.h"
#include "LWFlashcardsDocument.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWFirstLaunchSlidesViewController.h"
#include "LWInbox.h"
#include "LWWhatsNewViewController.h"
#include "LWApplicationHelpActions.h"
#include "LWMainBundleStrings.h"
#include "LWWebExchangeRegistration.h"
#include "LWOldDeckLibraryImport.h"
#include "LWWelcomeViewController.h"
#include "PMLogger.h"
#include "StandardShortcuts.h"
#include "WindowController.h"
#include "Alert.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>

namespace {

// Used for the log line in makeCanvas. The switch has no default, so compilers can warn when a
// page kind is added without a name; a value outside the enum gives an empty string.
QString pageName(LWCanvasPageKind kind)
{
    switch (kind) {
    case LWCanvasPageKind::WhatsNew:
        return QStringLiteral("what's new");
    case LWCanvasPageKind::DataStoreUpgrade_v2_to_g3:
        return QStringLiteral("deck upgrade");
    case LWCanvasPageKind::Welcome:
        return QStringLiteral("welcome");
    case LWCanvasPageKind::FirstLaunchSlides:
        return QStringLiteral("first-launch slides");
    }
    return QString();
}

// An absent key stays absent instead of becoming an empty text, so the welcome page can tell "no
// custom title" from a title.
std::optional<QString> localized(const std::optional<QString>& key)
{
    if (!key)
        return std::nullopt;
    return LWMainBundleLocalizedString(*key);
}

// Answers nullptr for a window that is not a deck window and for one that has no window
// controller. The menu actions take nullptr as "nothing to do".
LWFlashcardsDocument* documentOfWindow(QWidget& window)
{
    auto* deckWindow = qobject_cast<LWFlashcardsDocumentWindow*>(&window);
    if (!deckWindow || !deckWindow->windowController())
        return nullptr;
    return deckWindow->windowController()->flashcardsDocument();
}

} // namespace

LWApplicationUI::LWApplicationUI(DocumentController& controller, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_defaults(defaults)
    , m_windowing(std::make_unique<DocumentWindowing>(controller))
    , m_inbox(std::make_unique<LWInbox>(defaults))
    , m_allDecksItem(std::make_unique<LWAllDecksToolbarItem>(defaults))
{
    LWInbox::registerDefaults(defaults);
    LWFirstLaunchSlidesViewController::registerDefaults(defaults);
    LWFlashcardsDocument::registerFlashcardsDocumentType(controller);
    // The deck windows' web imports, upload, printing and PDF exports.
    LWRegisterWebExchangeServices(LWExchangeServices::shared(), defaults);
    // Deck windows are created through this factory, so their controllers are LWDeckWindowHost
    // objects. The study-mode, shared-deck import and new-deck code further down casts back to
    // that type and passes over any other controller.
    m_windowing->registerWindowFactory(LWFlashcardsDocument::flashcardsDocumentUTI(), tr("Flashcards"),
        [](Document& document) -> std::unique_ptr<WindowController> {
            return std::make_unique<LWDeckWindowHost>(qobject_cast<LWFlashcardsDocument*>(&document));
        });
    // The hook belongs to the window class, not to one window, and it captures this object. It
    // therefore has to be set before the first deck window builds its menu bar, and cleared before
    // this object goes.
    LWFlashcardsDocumentWindow::setApplicationMenuHook(
        [this](LWFlashcardsDocumentWindow& window, QMenuBar& menuBar) { addApplicationMenus(window, menuBar); });
    // Sharing a deck that was never saved shows the save panel first.
    LWFlashcardsDocumentWindowController::setUntitledSaveHook(
        [this](LWFlashcardsDocument& document, std::function<void(bool)> completion) {
            m_windowing->saveDocument(&document, std::move(completion));
        });
    // A close can be cancelled during a quit. Without this report the delegate would still believe
    // it is quitting, and closing the last window later would end the application instead of
    // showing the welcome canvas. The delegate is read when the signal arrives, so it may be set
    // after construction.
    connect(m_windowing.get(), &DocumentWindowing::windowCloseCancelled, this, [this] {
        if (m_appDelegate)
            m_appDelegate->quitCancelled();
    });
}

// Both hooks are static and hold a pointer to this object; emptying them keeps a window that
// outlives it from calling into freed memory.
LWApplicationUI::~LWApplicationUI()
{
    LWFlashcardsDocumentWindow::setApplicationMenuHook({});
    LWFlashcardsDocumentWindowController::setUntitledSaveHook({});
}

// --- Canvas windows ------------------------------------------------------------------------------

std::unique_ptr<LWCanvasWindowController> LWApplicationUI::makeCanvas(const LWCanvasPlan& plan)
{
    // Pages keep the order of the plan, and a page that cannot be built is left out without
    // failing the canvas. For example, a plan of upgrade and welcome whose deck folder cannot be
    // determined gives a canvas with the welcome page alone.
    LWCanvasWindowController::Pages pages;
    for (const LWCanvasPagePlan& pagePlan : plan.pages) {
        if (pagePlan.kind == LWCanvasPageKind::DataStoreUpgrade_v2_to_g3) {
            const std::optional<QUrl> appData = LWApplicationFolders::applicationDataDirectoryURL();
            const std::optional<QUrl> decks = LWApplicationFolders::legacyStudydecksDirectoryURL();
            if (!appData || !decks)
                continue;
            auto upgrade = std::make_unique<LWDataStoreUpgrade_v2_to_g3_ViewController>(
                m_defaults, appData->toLocalFile(), decks->toLocalFile());
            upgrade->setNumberOfPrefixDots(pagePlan.numberOfPrefixDots);
            upgrade->setCanUserCloseWindow(pagePlan.canUserCloseWindow);
            // The paths the upgrade page reports go into the controller's recent documents, the
            // list the Open Recent menu is filled from.
            upgrade->setRecentDocumentNoter([this](const QString& path) { m_controller.noteNewRecentDocumentURL(path); });
            pages.push_back(std::move(upgrade));
            continue;
        }
        if (pagePlan.kind == LWCanvasPageKind::FirstLaunchSlides) {
            auto slides = std::make_unique<LWFirstLaunchSlidesViewController>(m_defaults);
            slides->setCanUserCloseWindow(pagePlan.canUserCloseWindow);
            pages.push_back(std::move(slides));
            continue;
        }
        if (pagePlan.kind == LWCanvasPageKind::WhatsNew) {
            auto whatsNew = std::make_unique<LWWhatsNewViewController>();
            whatsNew->setCanUserCloseWindow(pagePlan.canUserCloseWindow);
            whatsNew->setNumberOfFollowUpDots(pagePlan.numberOfFollowUpDots);
            pages.push_back(std::move(whatsNew));
            continue;
        }
        // Only the welcome page may pass this point, because the code below builds one
        // unconditionally. A page kind added to the enum without a branch above is logged and
        // skipped here rather than shown as a second welcome page.
        if (pagePlan.kind != LWCanvasPageKind::Welcome) {
            PMLOG_INFO(QStringLiteral("The %1 page is not part of this build; the canvas goes on without it.")
                           .arg(pageName(pagePlan.kind)));
            continue;
        }
        auto welcome = std::make_unique<LWWelcomeViewController>(this, m_defaults);
        welcome->setCanUserCloseWindow(pagePlan.canUserCloseWindow);
        welcome->setCustomTitle(localized(pagePlan.customTitleKey));
        welcome->setCustomSubtitle(localized(pagePlan.customSubtitleKey));
        // There is no session folder before launching or when it could not be made; the page's
        // copy folder is then left unset.
        if (const std::optional<QString> session = LWSessionTemporaryDirectoryPath())
            welcome->setSampleCopyFolder(*session);
        pages.push_back(std::move(welcome));
    }
    // An empty canvas is never created. Both callers test for nullptr: the modal run returns at
    // once, and showCanvas answers nullptr without ever calling didClose.
    if (pages.empty())
        return nullptr;
    return LWCanvasWindowController::initWithContentViewControllers(std::move(pages));
}

void LWApplicationUI::runCanvasModally(const LWCanvasPlan& plan)
{
    std::unique_ptr<LWCanvasWindowController> canvas = makeCanvas(plan);
    if (!canvas)
        return;
    // Must be set before runModal(), which returns only after the session is over.
    canvas->setStopModalSessionOnClose(plan.stopModalSessionOnClose);
    canvas->runModal();
    // A page's action may still be on the way out (opening a deck): let the event loop finish it.
    canvas.release()->deleteLater();
}

QObject* LWApplicationUI::showCanvas(const LWCanvasPlan& plan, std::function<void()> didClose)
{
    std::unique_ptr<LWCanvasWindowController> made = makeCanvas(plan);
    if (!made)
        return nullptr;
    made->setStopModalSessionOnClose(plan.stopModalSessionOnClose);
    // Ownership leaves the unique_ptr here: the canvas now lives until the completion handler
    // below schedules its deletion. The caller gets a plain pointer and must hold it weakly, as
    // the delegate does with a QPointer.
    LWCanvasWindowController* canvas = made.release();
    // Connected before the window is shown, so that no close can be missed. The delegate hears of
    // it through didClose and drops the canvas, even though the object itself is deleted later.
    connect(canvas, &LWCanvasWindowController::windowDidClose, this, [didClose = std::move(didClose)] {
        if (didClose)
            didClose();
    });
    // The handler is called from the canvas's own code, so deletion waits for the event loop
    // instead of happening underneath it.
    canvas->showWindowWithCompletionHandler([canvas] { canvas->deleteLater(); });
    return canvas;
}

void LWApplicationUI::bringCanvasToFront(QObject* canvas)
{
    // The cast gives nullptr for a null pointer or a foreign object, and the call then does
    // nothing.
    if (auto* controller = qobject_cast<LWCanvasWindowController*>(canvas))
        controller->showWindow();
}

// --- Services that come with later parts of the application ------------------------------------------

void LWApplicationUI::runDataStoreUpgrade_v1_to_v2(
    const QString& versionOneApplicationDataFolderPath, const QString& versionTwoDeckDocumentsStorePath)
{
    // The window lives on the stack, which works because exec() blocks until the upgrade window is
    // done. Both start-up and the import of an old library rely on that: they go on to the next
    // upgrade stage right after this call.
    LWDataStoreUpgrade_v1_to_v2_WindowController window;
    window.setDefaults(&m_defaults);
    window.setVersionOneApplicationDataFolderPath(versionOneApplicationDataFolderPath);
    window.setVersionTwoDeckDocumentsStorePath(versionTwoDeckDocumentsStorePath);
    window.exec();
}

// Runs up to two stages on a folder the user picks: the version-1 upgrade, which blocks and has
// the "decks" path as its target, then the version-2 upgrade as a canvas without a modal session,
// which reads that same path. An empty folder name means the panel was cancelled.
void LWApplicationUI::importOldDeckLibrary(QWidget* parent)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, tr("Import Old Deck Library"), QDir::homePath());
    if (folder.isEmpty())
        return;
    const std::optional<LWOldDeckLibraryLocation> location = LWLocateOldDeckLibrary(folder);
    if (!location) {
        AlertContent content;
        content.messageText = tr("No decks of an earlier version were found there.");
        content.informativeText = tr("Choose the folder that holds “DeckLibrary_v1” or “decks”, the data folder of the "
                                     "earlier version copied from the other computer.");
        beginAlertSheet(makeAlert(content, parent));
        return;
    }
    if (location->hasVersionOneLibrary)
        runDataStoreUpgrade_v1_to_v2(location->applicationDataPath, location->decksPath);
    // Checked after the first stage on purpose, since that stage may be what creates the folder.
    // With a version-1 library and no "decks" folder yet, an earlier check would stop before the
    // freshly upgraded decks were handled. If there is still no folder, nothing is left to
    // upgrade.
    if (!QFileInfo(location->decksPath).isDir())
        return;
    LWCanvasWindowController::Pages pages;
    auto upgrade = std::make_unique<LWDataStoreUpgrade_v2_to_g3_ViewController>(
        m_defaults, location->applicationDataPath, location->decksPath);
    upgrade->setCanUserCloseWindow(true);
    upgrade->setRecentDocumentNoter([this](const QString& path) { m_controller.noteNewRecentDocumentURL(path); });
    pages.push_back(std::move(upgrade));
    LWCanvasWindowController* canvas = LWCanvasWindowController::initWithContentViewControllers(std::move(pages)).release();
    // This canvas does not go through showCanvas, so the delegate does not know it: the menu
    // actions that bring the kept canvas to the front will not find this one.
    canvas->showWindowWithCompletionHandler([canvas] { canvas->deleteLater(); });
}

// Stops at the first deck window that is studying. Controllers of another type and hosts without a
// deck window controller count as not studying.
bool LWApplicationUI::hasAtLeastOneDocumentWindowInStudyMode() const
{
    for (const Document* document : m_controller.documents()) {
        for (WindowController* controller : m_windowing->windowControllers(document)) {
            const auto* host = qobject_cast<LWDeckWindowHost*>(controller);
            if (host && host->deckWindowController() && host->deckWindowController()->isInStudyMode())
                return true;
        }
    }
    return false;
}

void LWApplicationUI::showDebugMenuItem()
{
    // Two halves are needed: the flag makes windows built later show the menu, while the loop
    // reaches those already open. The loop finds menus by the object name "debugMenu", so renaming
    // the menu would leave open windows unchanged.
    m_showsDebugMenu = true;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (QMenu* menu : window->findChildren<QMenu*>(QStringLiteral("debugMenu")))
            menu->menuAction()->setVisible(true);
}

void LWApplicationUI::createMessageCenter()
{
    m_inbox->createMessageCenter();
}

void LWApplicationUI::bindUnreadMessagesCount()
{
    m_inbox->bindUnreadMessagesCount();
}

// --- Documents -----------------------------------------------------------------------------------------

void LWApplicationUI::openDocumentAtPath(const QString& path)
{
    // The window is shown as part of opening (the true argument); a failure goes to the user here,
    // so callers get no result to check.
    m_windowing->openDocumentWithContentsOfURL(path, true, [this](Document*, const std::optional<Error>& error) {
        if (error)
            presentError(*error);
    });
}

void LWApplicationUI::showSettingsCommandAlert(const QString& messageKey)
{
    LWRunSettingsCommandAlert(messageKey);
}

bool LWApplicationUI::askToChangeSetting(const QString& settingTitle, const QString& value)
{
    return LWRunSettingsCommandQuestion(settingTitle, value);
}

// Unlike makeNewDeck(), this shows no error itself: it is handed back through `error`, and the
// caller decides whether to present it.
Document* LWApplicationUI::openUntitledDocumentAndDisplay(Error* error)
{
    return m_windowing->openUntitledDocumentAndDisplay(true, error);
}

void LWApplicationUI::presentError(const Error& error)
{
    m_windowing->presentError(error);
}

void LWApplicationUI::beginImportingCardsFromSharedDeck(Document* document, const QString& sharedDeckShortId)
{
    // The deck window runs the import as its activity; it asks the user before anything is imported.
    for (WindowController* controller : m_windowing->windowControllers(document)) {
        if (auto* host = qobject_cast<LWDeckWindowHost*>(controller)) {
            host->deckWindowController()->beginImportingCardsFromSharedDeck(sharedDeckShortId);
            return;
        }
    }
}

void LWApplicationUI::openDeckAtPath(const QString& path)
{
    openDocumentAtPath(path);
}

void LWApplicationUI::showOpenPanel()
{
    m_windowing->openDocument();
}

void LWApplicationUI::makeNewDeck()
{
    Error error;
    Document* document = m_windowing->openUntitledDocumentAndDisplay(true, &error);
    if (!document) {
        presentError(error);
        return;
    }
    // Typing goes into the new deck's first card at once: its question takes the caret (once the card
    // page has loaded) and the keyboard, instead of the outline.
    auto* deck = qobject_cast<LWFlashcardsDocument*>(document);
    // A new document without a deck or without cards has nothing to edit; its window simply stays
    // as it opened. The check also guards first(), which must not be called on an empty list.
    if (!deck || !deck->deck() || deck->deck()->cards().isEmpty())
        return;
    for (WindowController* controller : m_windowing->windowControllers(document)) {
        if (auto* host = qobject_cast<LWDeckWindowHost*>(controller))
            host->deckWindowController()->beginEditingTopOfCard(deck->deck()->cards().first());
    }
}

void LWApplicationUI::openUntitledCopyOf(const QString& path, const QString& displayName)
{
    Error error;
    if (!m_windowing->duplicateDocumentWithContentsOfURL(path, displayName, &error))
        presentError(error);
}

int LWApplicationUI::reopenUntitledAutosaves()
{
    // The controller only brings the documents back; without showDocument() they would be open but
    // have no window. The count tells the caller whether anything was restored, 0 meaning nothing
    // was.
    const QList<Document*> reopened = m_controller.reopenUntitledAutosaves();
    for (Document* document : reopened)
        m_windowing->showDocument(document);
    return int(reopened.size());
}

void LWApplicationUI::raiseSomeWindow()
{
    const QList<WindowController*> windows = m_windowing->allWindowControllers();
    if (!windows.isEmpty())
        windows.last()->showWindow();
}

// --- Menus of every deck window --------------------------------------------------------------------

void LWApplicationUI::addApplicationMenus(QWidget& window, QMenuBar& menuBar)
{
    // The actions use this object as their context, not the window, so they keep a weak pointer
    // and test it before touching the window.
    QPointer<QWidget> target(&window);
    QMenu* file = new QMenu(tr("&File"), &menuBar);
    // The File menu goes in front of whatever the window has already added. On an empty menu bar
    // value(0) gives nullptr, and insertMenu() then appends.
    menuBar.insertMenu(menuBar.actions().value(0), file);

    withStandardShortcuts(QKeySequence::New, file->addAction(tr("&New Deck"), this, [this] { makeNewDeck(); }));
    withStandardShortcuts(QKeySequence::Open, file->addAction(tr("&Open…"), this, [this] { m_windowing->openDocument(); }));
    QMenu* recent = file->addMenu(tr("Open &Recent"));
    // Rebuilt each time it opens, because other windows change the recent list too and files may
    // have vanished meanwhile. A missing file stays listed but disabled; clear() first removes the
    // items of the previous opening.
    connect(recent, &QMenu::aboutToShow, recent, [this, recent] {
        recent->clear();
        const QStringList paths = m_controller.recentDocumentURLs();
        for (const QString& path : paths) {
            QAction* item = recent->addAction(QFileInfo(path).fileName(), this, [this, path] { openDocumentAtPath(path); });
            item->setToolTip(path);
            item->setEnabled(QFileInfo::exists(path));
        }
        if (paths.isEmpty())
            recent->addAction(tr("No Recent Decks"))->setEnabled(false);
    });
    file->addSeparator();
    withStandardShortcuts(QKeySequence::Close, file->addAction(tr("&Close"), this, [target] {
        if (target)
            target->close();
    }));
    withStandardShortcuts(QKeySequence::Save, file->addAction(tr("&Save"), this, [this, target] {
        if (LWFlashcardsDocument* document = target ? documentOfWindow(*target) : nullptr)
            m_windowing->saveDocument(document);
    }));
    withStandardShortcuts(QKeySequence::SaveAs, file->addAction(tr("Save &As…"), this, [this, target] {
        if (LWFlashcardsDocument* document = target ? documentOfWindow(*target) : nullptr)
            m_windowing->saveDocumentAs(document);
    }));
    QAction* revert = file->addAction(tr("Re&vert to Saved"), this, [this, target] {
        LWFlashcardsDocument* document = target ? documentOfWindow(*target) : nullptr;
        // Asked again although the item is greyed out when not allowed: the enabled state is only
        // refreshed when the menu opens, and the document may have changed since then.
        if (document && m_windowing->canRevertDocumentToSaved(document, document->isErrorState()))
            m_windowing->revertDocumentToSaved(document);
    });
    revert->setObjectName(QStringLiteral("revertDocumentToSaved"));
    connect(file, &QMenu::aboutToShow, revert, [this, target, revert] {
        LWFlashcardsDocument* document = target ? documentOfWindow(*target) : nullptr;
        revert->setEnabled(document && m_windowing->canRevertDocumentToSaved(document, document->isErrorState()));
    });
    file->addSeparator();
    if (auto* deckWindow = qobject_cast<LWFlashcardsDocumentWindow*>(&window)) {
        deckWindow->addDocumentCommands(file);
        file->addSeparator();
    }
    // If the window is gone the pointer converts to nullptr, and the folder panel opens without a
    // parent.
    file->addAction(tr("&Import Old Deck Library…"), this, [this, target] { importOldDeckLibrary(target); });
    file->addSeparator();
    file->addAction(tr("&Welcome Window"), this, [this] {
        if (m_appDelegate)
            m_appDelegate->showWelcomeRecentDecksWindow();
    });
    file->addSeparator();
    // The delegate's terminate() also records that the user asked to quit. Without a delegate the
    // windows are just closed, with no such record.
    QAction* quit = withStandardShortcuts(QKeySequence::Quit, file->addAction(tr("&Quit"), this, [this] {
        if (m_appDelegate)
            m_appDelegate->terminate();
        else
            QApplication::closeAllWindows();
    }));
    quit->setMenuRole(QAction::QuitRole);

    // The developers' menu, there in every window but shown only when the user turned it on.
    QMenu* debug = LWDebugMenuDelegate::makeDebugMenu(
        &window, m_defaults, [inbox = m_inbox.get()] { return inbox->messageCenter(); }, &menuBar,
        LWCoverDeveloperCommands());
    menuBar.addMenu(debug);
    // Covers windows created after showDebugMenuItem() ran; those created before are switched by
    // that method.
    debug->menuAction()->setVisible(m_showsDebugMenu);

    QMenu* help = menuBar.addMenu(tr("&Help"));
    LWAddHelpActions(*help, m_controller, m_defaults, &window, [this] {
        if (m_appDelegate)
            m_appDelegate->showReleaseNotes();
    });

    if (auto* deckWindow = qobject_cast<QMainWindow*>(&window))
        m_inbox->addToWindow(*deckWindow);
    if (auto* deckWindow = qobject_cast<LWFlashcardsDocumentWindow*>(&window)) {
        // The window's controller is held weakly, so a hint requested after it is gone, or for a
        // window that never had one, does nothing.
        m_allDecksItem->addToWindow(*deckWindow, [controller = QPointer(deckWindow->windowController())] {
            if (controller)
                controller->legacyShowAllDecksHint();
        });
    }
}
