#pragma once
// LWFlashcardsDocumentWindowController: runs the window of one deck document. The window shows one
// top-level view at a time (the card editor, the ratings view, the study screen, or the error view
// while the document cannot be read), picked with a three-segment view picker (0 editor, 1 ratings,
// 2 study; the error view selects none).
//
// Views are made through a registry (LWDeckViewRegistry) the first time they are needed and kept
// until the window closes. Switching follows one fixed sequence (_switchToTopLevelViewOfClass) that
// hands the selection from one view to the next; it drives the window only through a
// LWDeckWindowShell, the real window or a stand-in. The controller keeps one zoom factor for all
// views and stores it in the document's setting LWZoomLevel, routes Edit ▸ Undo to the right undo
// target, forwards commands to the editor, answers find, validates its commands
// (LWDeckWindowMenuValidation) and follows re-reads of the document from disk. The capabilities
// know it only as LWDeckWindowServices.
//
// A zoom change does not mark the document changed; it is saved with the next save. So that a
// change of the zoom alone is not lost, closing the window marks a document that has a file and
// nothing else unsaved as changed when its zoom differs from what was last read or saved; the
// document's close then saves it.
//
// Ownership: the controller owns its window and its views (deleting them when it is destroyed);
// the document is held weakly and must outlive the window's use of it; the registry must outlive
// the controller. The controller becomes the document's delegate when the window is set up. Main
// thread only.

#include "LWDeckRepresentationViewController.h"
#include "LWDeckViewRegistry.h"
#include "LWDeckWindowMenuValidation.h"
#include "LWDeckWindowServices.h"
#include "LWFindResult.h"
#include "LWFlashcardsDocument.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class LWDeckWindowShell;
class LWDocumentModalActivity;
class LWFlashcardsDocumentWindow;
class LWDeckEditorOperations;
class LWUndoTarget;
class PMMessageCenter;
class QMessageBox;

class LWFlashcardsDocumentWindowController : public QObject,
                                             public LWFlashcardsDocumentDelegate,
                                             public LWDeckRepresentationViewControllerDelegate,
                                             public LWDeckWindowServices {
    Q_OBJECT
public:
    // Registers the zoom setting's default and takes the zoom from the document's settings.
    explicit LWFlashcardsDocumentWindowController(LWFlashcardsDocument* document,
        const LWDeckViewRegistry& registry = LWDeckViewRegistry::sharedRegistry(), QObject* parent = nullptr);
    ~LWFlashcardsDocumentWindowController() override;

    LWFlashcardsDocument* flashcardsDocument() const override { return m_document; }
    const LWDeckViewRegistry& viewRegistry() const { return m_registry; }

    // --- Window

    // The window, made and set up (windowDidLoad) on first use.
    LWFlashcardsDocumentWindow* window();
    QObject* deckWindowObject() override { return this; }
    QWidget* deckWindow() override;
    void showWindow();
    // Set-up over `shell` (the real window, or a stand-in in tests): become the document's delegate
    // and show the error view or the editor.
    void windowDidLoad(LWDeckWindowShell* shell);
    // Tells the user once, in a sheet, which files of the deck could not be read and are left out of
    // its saves (unsafe names, links, unreadable compression).
    void tellOfSkippedEntries();
    // Makes the study screen ahead of time with the deck, so that its page loads while the user reads
    // the deck and the first session starts without waiting for it.
    void preloadStudyScreen();
    // The window closes: every view made gets documentWindowWillClose; a zoom-only change is marked
    // for the document's close to save (see above). Emits windowClosed.
    void windowWillClose();
    // Marks a document with a file, nothing else unsaved and a changed zoom as changed, so that the
    // save that closing the document runs keeps the zoom (see above). Called before that save.
    void markZoomChangeForSaving();
    void windowDidBecomeMain();
    void windowDidResignMain();
    void windowWillEnterVersionBrowser();
    void windowDidExitVersionBrowser();
    // The study page's undo while the study screen shows, the document's for the editor, an inert
    // target for every other view. Never null.
    LWUndoTarget* windowWillReturnUndoManager() const;

    // --- Delegates

    void documentContentsReloadedFromDisk(LWFlashcardsDocument* document) override;
    void deckRepresentationViewController(LWDeckRepresentationViewController* view, bool wantsSecondaryIcon) override;

    // --- Views

    // The view picker: 2 study, 1 ratings, 0 editor, anything else nothing.
    void switchViews(int segment);
    void switchToStudyMode();
    void switchToEditor() override;
    void switchToRatings();
    void _switchToErrorState();
    // The switch: see the implementation for its thirteen steps.
    void _switchToTopLevelViewOfClass(
        const QString& viewClass, std::optional<LWCardList> cards, bool forceReload = false);
    // The editor view, if made, through the operations the window uses.
    LWDeckEditorOperations* _tableOfContentsViewController() const;
    static int _viewPickerSegmentFor(const QString& viewClass);
    // The window shows its study screen (never once it is closing).
    bool isInStudyMode() const;

    LWDeckRepresentationViewController* currentViewController() const { return m_currentViewController; }
    const QString& currentViewClass() const { return m_currentViewClass; }
    LWDeckRepresentationViewController* topLevelViewControllerForClass(const QString& viewClass) const;

    // --- Study commands

    void studyDeck();
    void studySelectedCards();
    void studyStartingAtSelectedCard();
    void studyCardsInCurrentTopic();
    // Sent with a list of cards by the ratings view's context menu; an absent list is ignored.
    void startStudyingContextMenuCards(const std::optional<LWCardList>& cards) override;
    void openSelectedCardsInProgressView();
    // The preferred-voices sheet on the deck window, as an activity of the document.
    void choosePreferredVoices();
    // The sheet that tells where the decks of earlier versions went, on the deck window, as an
    // activity of the document that ends when the sheet ends (the all-decks toolbar item's action).
    void legacyShowAllDecksHint();
    void _startStudyingCurrentDeckWithCards(std::optional<LWCardList> cards);

    // --- Editor commands (switch to the editor where said, then the editor's operation)

    void beginEditingTopOfCard(const std::shared_ptr<LWCard>& card) override; // switches
    void beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card) override; // switches
    void editCoverCard(); // switches
    void copyCardsToPasteboard(const LWCardList& cards) override;
    void toggleRightSidebar();
    // Switches; a given action name names the document's undo step.
    void addExternalCards(
        const LWCardList& cards, const QMap<QString, QByteArray>& images, const std::optional<QString>& actionName)
        override;
    // Switches; `completion` gets the editor's answer (false when there is no editor).
    void findAndHighlightNextText(const QString& text, bool direction, const LWFindCompletion& completion);

    // --- Imports, exports, the upload and other activities (LWFlashcardsDocumentWindowControllerActivities)

    // Runs `activity` for this window unless one runs already (then a beep): inside an activity of the
    // document, so it waits for saves and earlier sheets; its completion frees the place.
    void _performModalActivty(std::shared_ptr<LWDocumentModalActivity> activity);
    const std::shared_ptr<LWDocumentModalActivity>& modalActivity() const { return m_modalActivity; }
    void importCardsFromCSVFile();
    void importCardsFromCram();
    void importCardsFromQuizlet();
    void importCardsFromSharedDeck();
    // The "downloaddeck" command: nothing for an absent identifier.
    void beginImportingCardsFromSharedDeck(const std::optional<QString>& sharedDeckShortId);
    // Saves first, then uploads with the names of the images the cards use. A deck that was never
    // saved goes through the save panel first (the untitled-save hook); whatever the panel's outcome,
    // the upload follows, and refuses a deck that still has no file.
    void uploadDeckAndCopyLink();
    // How a deck without a file is saved: the application's save panel and save. `completion` gets
    // whether it was saved. Without a hook such a deck is not saved here.
    using UntitledSaveHook = std::function<void(LWFlashcardsDocument& document, std::function<void(bool)> completion)>;
    static void setUntitledSaveHook(UntitledSaveHook hook);
    // Not under the one-activity rule: a document activity of its own.
    void exportAllCardsAsTSV();
    void exportCardsAsPDF();
    void exportCardsAsLectureNotesPDF();
    bool isExportingPDF() const { return m_exportingPDF; }
    // The document's print command: a beep while a print job of this window runs.
    void printDocument();
    bool isPrinting() const { return m_printing; }
    // An error alert with the title and message as a sheet, within an activity of the document; the
    // error is logged through the document's willPresentError.
    void presentGeneralErrorAsActivity(const QString& title, const QString& message);
    // `alert` (owned from now on) as a sheet within an activity of the document; `handler`, when
    // given, gets the response before the activity ends.
    void presentGeneralAlert(QMessageBox* alert, std::function<void(int response)> handler = {});

    // The first due message of `center` as a sheet on the window, within an activity of the document
    // (the inbox item's command); nothing when none is due.
    void showNextUnreadMessage(PMMessageCenter* center) override;

    // --- Find: tag 1 find next, 2 find previous (a beep while the panel is hidden), else show it.

    void showFindPanel(int tag);

    // --- Zoom

    double zoomLevel() const { return m_zoomLevel; }
    // Stores the zoom, writes it into the document's settings and tells every view made.
    void setZoomLevel(double zoomLevel);
    void zoomIn();
    void zoomOut();
    void zoomImageToActualSize();
    void zoomToCustomSize(int tag);

    // --- Menu validation

    LWDeckWindowMenuState menuState() const;
    LWMenuItemValidation validateMenuItem(const QString& action, int tag = 0) const;

signals:
    // Something the menu validation reads may have changed: re-validate.
    void menuStateChanged();
    // The window closed (after windowWillClose).
    void windowClosed();

private:
    static UntitledSaveHook& untitledSaveHook();
    LWDeckRepresentationViewController* makeTopLevelView(const QString& viewClass);
    void noteSavedZoomSetting();
    qint64 zoomSetting() const;

    QPointer<LWFlashcardsDocument> m_document;
    const LWDeckViewRegistry& m_registry;
    LWDeckWindowShell* m_shell = nullptr;
    std::unique_ptr<LWFlashcardsDocumentWindow> m_window;

    QHash<QString, QPointer<LWDeckRepresentationViewController>> m_topLevelViewControllersByClassName;
    QPointer<LWDeckRepresentationViewController> m_currentViewController;
    QString m_currentViewClass;
    bool m_windowWillClose = false;
    double m_zoomLevel = 1.0;
    // The zoom setting as last read or saved, to tell whether the zoom alone changed.
    qint64 m_savedZoomSetting = 0;

    void exportPDF(bool lectureNotes);

    std::shared_ptr<LWDocumentModalActivity> m_modalActivity;
    bool m_exportingPDF = false;
    bool m_printing = false;
    bool m_tearingDown = false;

    LWUndoTarget* m_documentUndoTarget;
    LWUndoTarget* m_dummyUndoManager;
};
