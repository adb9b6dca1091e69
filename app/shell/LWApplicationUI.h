#pragma once
// LWApplicationUI: the application's windows behind the start-up logic. It joins the application
// delegate's needs (canvas windows, deck windows, URL commands, the welcome page's document actions)
// to the document windowing of the platform layer and to the canvas and deck windows.
//
// It registers the deck document type with the document controller, makes a deck window
// (LWDeckWindowHost) for every deck document shown, adds the application's own commands (New,
// Open, Save, Close, the welcome window, Quit) to every deck window's menu bar, gives each deck
// window the inbox and all-decks toolbar items, and builds canvas
// windows from LWCanvasPlan values. Canvas pages that this build does not have (what's new, the
// first-launch slides) are left out with a log line; a plan left without pages
// shows nothing.
//
// Ownership: owns the document windowing and the canvases it shows (each deleted after its
// completion handler ran). The document controller and the user defaults must outlive it. Main
// thread only; one per process.
#include "LWAppDelegateUI.h"
#include "LWURLCommandHandler.h"
#include "LWWelcomeDocumentActions.h"

#include <QObject>
#include <QPointer>
#include <memory>

class DocumentController;
class DocumentWindowing;
class LWAllDecksToolbarItem;
class LWAppDelegate;
class LWCanvasWindowController;
class LWInbox;
class QMenuBar;
class UserDefaults;

class LWApplicationUI : public QObject,
                        public LWAppDelegateUI,
                        public LWURLCommandDelegate,
                        public LWWelcomeDocumentActions {
    Q_OBJECT
public:
    LWApplicationUI(DocumentController& controller, UserDefaults& defaults, QObject* parent = nullptr);
    ~LWApplicationUI() override;

    DocumentWindowing& documentWindowing() const { return *m_windowing; }
    // The delegate whose menu actions the deck windows' menus call (not owned).
    void setAppDelegate(LWAppDelegate* delegate) { m_appDelegate = delegate; }

    // --- LWAppDelegateUI
    void runDataStoreUpgrade_v1_to_v2(
        const QString& versionOneApplicationDataFolderPath, const QString& versionTwoDeckDocumentsStorePath) override;
    void runCanvasModally(const LWCanvasPlan& plan) override;
    QObject* showCanvas(const LWCanvasPlan& plan, std::function<void()> didClose) override;
    void bringCanvasToFront(QObject* canvas) override;
    void showDebugMenuItem() override;
    bool hasAtLeastOneDocumentWindowInStudyMode() const override;
    void createMessageCenter() override;
    void bindUnreadMessagesCount() override;
    void openDocumentAtPath(const QString& path) override;

    // --- LWURLCommandDelegate
    void showSettingsCommandAlert(const QString& messageKey) override;
    bool askToChangeSetting(const QString& settingTitle, const QString& value) override;
    Document* openUntitledDocumentAndDisplay(Error* error) override;
    void presentError(const Error& error) override;
    void beginImportingCardsFromSharedDeck(Document* document, const QString& sharedDeckShortId) override;

    // --- LWWelcomeDocumentActions
    void openDeckAtPath(const QString& path) override;
    void showOpenPanel() override;
    void makeNewDeck() override;
    void openUntitledCopyOf(const QString& path, const QString& displayName) override;

    // File ▸ Import Old Deck Library…: asks for the data folder of an earlier version (copied from
    // another computer), runs the upgrade of its first-version library, then shows the upgrade of its
    // study decks; tells the user when the folder holds neither.
    void importOldDeckLibrary(QWidget* parent);
    // The message centre and the deck windows' inbox item.
    LWInbox& inbox() const { return *m_inbox; }

    // Raises the window of an open document, or else the most recent deck window; nothing when none.
    void raiseSomeWindow();

    // Opens, in a window each, the untitled decks whose autosaves a crashed run left behind (when
    // the document controller keeps untitled autosaves). They come back as unsaved untitled decks,
    // so nothing is lost and the user saves or discards them as any new deck. Answers how many.
    int reopenUntitledAutosaves();

private:
    // The canvas of `plan` with the pages this build has; nullptr when none is left.
    std::unique_ptr<LWCanvasWindowController> makeCanvas(const LWCanvasPlan& plan);
    void addApplicationMenus(QWidget& window, QMenuBar& menuBar);

    DocumentController& m_controller;
    bool m_showsDebugMenu = false;
    UserDefaults& m_defaults;
    std::unique_ptr<DocumentWindowing> m_windowing;
    std::unique_ptr<LWInbox> m_inbox;
    std::unique_ptr<LWAllDecksToolbarItem> m_allDecksItem;
    LWAppDelegate* m_appDelegate = nullptr;
};
