/*
 * Decides which view a deck window shows and keeps each view, once made, for later switches. Every
 * switch runs through _switchToTopLevelViewOfClass, which finds or makes the view, fills it,
 * updates the shell and moves the selection over. The window is built on first request, and
 * windowDidLoad then picks the first view and prepares the study screen. The current view and its
 * class name are set together and drive the undo target, study mode and menu state;
 * menuStateChanged tells the window to read them again. The zoom setting last saved is remembered
 * so that closing can tell whether it changed.
 */
#include "LWFlashcardsDocumentWindowController.h"

#include "Alert.h"
#include "DocumentSheet.h"
#include "LWDeckEditorOperations.h"
#include "LWDeckWindowShell.h"
#include "LWDeckWindowZoom.h"
#include "LWExchangeServices.h"
#include "LWFindPanel.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWStudyScreenOperations.h"
#include "LWUndoTarget.h"
#include "PMLogger.h"

#include <QTimer>

using Registry = LWDeckViewRegistry;

LWFlashcardsDocumentWindowController::LWFlashcardsDocumentWindowController(
    LWFlashcardsDocument* document, const LWDeckViewRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_registry(registry)
    , m_documentUndoTarget(new LWUndoManagerUndoTarget(document ? document->undoManager() : nullptr, this))
    , m_dummyUndoManager(new LWInertUndoTarget(this))
{
    // Must come before the setting is read: a document without a stored zoom then yields the
    // registered 10000, which is a factor of 1.0.
    LWDeckWindowZoom::registerDefaultSetting();
    m_topLevelViewControllersByClassName.reserve(3);
    m_zoomLevel = LWDeckWindowZoom::zoomLevelForSetting(zoomSetting());
    // The zoom the document opened with is the first baseline for markZoomChangeForSaving.
    noteSavedZoomSetting();
    if (!document)
        return;
    // A failed save leaves the baseline alone, so the zoom still counts as unsaved when the window
    // closes.
    connect(document, &Document::saveFinished, this, [this](const QString&, const std::optional<Error>& error) {
        if (!error)
            noteSavedZoomSetting();
    });
    // A read replaces the settings with those of the file, so they become the new baseline. After
    // a failed read, or in the error state, the old one stands.
    connect(document, &Document::readFinished, this, [this](const QString&, const std::optional<Error>& error) {
        if (!error && m_document && !m_document->isErrorState())
            noteSavedZoomSetting();
    });
    // Without a window there is nothing to put the sheet on; windowDidLoad reports the entries
    // once there is one.
    connect(document, &LWFlashcardsDocument::skippedEntriesFound, this, [this] {
        if (m_window)
            tellOfSkippedEntries();
    });
}

LWFlashcardsDocumentWindowController::~LWFlashcardsDocumentWindowController()
{
    // Sheets of a running activity go with the window and end the activity from here on.
    m_tearingDown = true;
    // The delegate is cleared only if it is still this controller, so another one that has taken
    // over is left in place.
    if (m_document && m_document->delegate() == this)
        m_document->setDelegate(nullptr);
    // A view that was made but not yet shown is not in the window's stack, and resetting the
    // window might not free it. Views already gone read as null, which delete ignores.
    for (const QPointer<LWDeckRepresentationViewController>& view : std::as_const(m_topLevelViewControllersByClassName))
        delete view.data();
    m_window.reset();
}

// --- Window ----------------------------------------------------------------------------------------

LWFlashcardsDocumentWindow* LWFlashcardsDocumentWindowController::window()
{
    // Building is split in two: m_window is set before windowDidLoad runs, so a call to window()
    // during the first view switch returns this window rather than making another.
    if (!m_window) {
        m_window = std::make_unique<LWFlashcardsDocumentWindow>(this);
        windowDidLoad(m_window.get());
    }
    return m_window.get();
}

QWidget* LWFlashcardsDocumentWindowController::deckWindow()
{
    return window();
}

void LWFlashcardsDocumentWindowController::showWindow()
{
    LWFlashcardsDocumentWindow* shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void LWFlashcardsDocumentWindowController::windowDidLoad(LWDeckWindowShell* shell)
{
    // Set first because the switch below returns at once while there is no shell. Without a
    // document the window stays empty and no view is made.
    m_shell = shell;
    if (!m_document)
        return;
    m_document->setDelegate(this);
    if (m_document->isErrorState())
        _switchToErrorState();
    else
        switchToEditor();
    // Once the window shows, so that the sheet has a window to cover.
    QTimer::singleShot(0, this, [this] {
        tellOfSkippedEntries();
        // The study screen needs the whole deck: made once the cards of the open are all there, so
        // that the editor's first cards never wait for the rest.
        if (m_document && m_document->isLoadingCards())
            connect(m_document, &LWFlashcardsDocument::cardLoadingFinished, this,
                &LWFlashcardsDocumentWindowController::preloadStudyScreen, Qt::SingleShotConnection);
        else
            preloadStudyScreen();
    });
}

void LWFlashcardsDocumentWindowController::preloadStudyScreen()
{
    // Does nothing when the study screen is not registered or already exists, so it can be called
    // again without making a second one.
    if (!m_document || m_document->isErrorState()
        || !m_registry.hasViewClass(Registry::kBetterStudyViewControllerClassName)
        || topLevelViewControllerForClass(Registry::kBetterStudyViewControllerClassName))
        return;
    // The view is cached but not made current. The first real switch finds it, and hands it the
    // deck again together with the cards to study.
    if (LWDeckRepresentationViewController* view = makeTopLevelView(Registry::kBetterStudyViewControllerClassName))
        view->setDeck(m_document->deck());
}

void LWFlashcardsDocumentWindowController::tellOfSkippedEntries()
{
    // Tests m_window rather than calling window(), which would create a window just to show the
    // sheet.
    if (!m_document || !m_window)
        return;
    const QStringList names = m_document->takeSkippedEntryNamesToReport();
    if (names.isEmpty())
        return;
    constexpr qsizetype kNamesShown = 10;
    // The minimum keeps first() within the list. With 12 names, 10 are listed and a line with "…"
    // follows; with exactly 10 there is no such line.
    QString list = names.first(std::min(names.size(), kNamesShown)).join(QStringLiteral("\n"));
    if (names.size() > kNamesShown)
        list += QStringLiteral("\n…");
    AlertContent content;
    content.messageText
        = tr("Some files in the deck “%1” could not be read and were left out.").arg(m_document->displayName());
    content.informativeText = tr("The deck is saved without them:\n%1").arg(list);
    DocumentSheet::begin(*m_document, makeAlert(content, m_window.get()));
}

void LWFlashcardsDocumentWindowController::windowWillClose()
{
    // From here on the window counts as studying no more: its study screen, stopping now, asks
    // whether any other window still studies.
    m_windowWillClose = true;
    // Goes through all cached views, not just the current one, since a view left earlier may still
    // have work to end.
    for (const QPointer<LWDeckRepresentationViewController>& view :
        std::as_const(m_topLevelViewControllersByClassName)) {
        if (view)
            view->documentWindowWillClose();
    }
    // Comes after the views have closed, so a change they made to the document already counts as
    // an edit, and before windowClosed, so whoever listens finds the document marked.
    markZoomChangeForSaving();
    emit windowClosed();
}

// Marks the document only if it has a path, is readable, has no other edits and its zoom differs
// from the baseline. With 10000 saved and 12500 now it is marked; zoomed back to 10000 before
// closing, it is not. A document already edited needs no second mark.
void LWFlashcardsDocumentWindowController::markZoomChangeForSaving()
{
    // The document saves on closing only what is marked changed; a zoom change is not marked.
    if (m_document && m_document->filePath() && !m_document->isErrorState() && !m_document->isDocumentEdited()
        && zoomSetting() != m_savedZoomSetting)
        m_document->updateChangeCount(DocumentChangeType::ChangeDone);
}

void LWFlashcardsDocumentWindowController::windowDidBecomeMain()
{
    // There is no current view before the first switch, and the pointer is tested for that here
    // and in the three methods below.
    if (m_currentViewController)
        m_currentViewController->windowDidBecomeMain();
}

void LWFlashcardsDocumentWindowController::windowDidResignMain()
{
    if (m_currentViewController)
        m_currentViewController->windowDidResignMain();
}

void LWFlashcardsDocumentWindowController::windowWillEnterVersionBrowser()
{
    if (m_currentViewController)
        m_currentViewController->willEnterVersionBrowser();
}

void LWFlashcardsDocumentWindowController::windowDidExitVersionBrowser()
{
    if (m_currentViewController)
        m_currentViewController->didExitVersionBrowser();
}

// Does not return null, and callers rely on that. The study screen offers its own target if it has
// one, the editor uses the document's, and in every other case the inert target answers.
LWUndoTarget* LWFlashcardsDocumentWindowController::windowWillReturnUndoManager() const
{
    if (isInStudyMode()) {
        // The study operations are an interface beside the view class, so the cast may fail; the
        // result is then the inert target, as when the view has no target to give.
        auto* study = dynamic_cast<LWStudyScreenOperations*>(m_currentViewController.data());
        if (LWUndoTarget* target = study ? study->webViewUndoManager() : nullptr)
            return target;
        return m_dummyUndoManager;
    }
    // Only the editor reaches the document's undo stack, so Undo in the ratings view cannot change
    // cards behind the user's back.
    if (m_currentViewController && m_currentViewClass == Registry::kTableOfContentsViewControllerClassName)
        return m_documentUndoTarget;
    return m_dummyUndoManager;
}

// --- Delegates -------------------------------------------------------------------------------------

void LWFlashcardsDocumentWindowController::documentContentsReloadedFromDisk(LWFlashcardsDocument* document)
{
    PMLOG_DEBUG(QStringLiteral("Document contents reloaded from disk: %1").arg(document->displayName()));
    // The editor is forced to reload because it keeps its content otherwise, and an editor already
    // showing would end the switch at step 4. The error state has no deck content to refresh and
    // is not forced.
    if (document->isErrorState())
        _switchToErrorState();
    else
        _switchToTopLevelViewOfClass(Registry::kTableOfContentsViewControllerClassName, std::nullopt, true);
    // A switch that ends early does not emit this itself, yet the reload may have changed what the
    // menus depend on.
    emit menuStateChanged();
}

void LWFlashcardsDocumentWindowController::deckRepresentationViewController(
    LWDeckRepresentationViewController*, bool wantsSecondaryIcon)
{
    if (m_shell)
        m_shell->setStudySegmentShowsSecondaryIcon(wantsSecondaryIcon);
}

// --- Views -----------------------------------------------------------------------------------------

void LWFlashcardsDocumentWindowController::switchViews(int segment)
{
    // The segment numbers must match those of _viewPickerSegmentFor. Any other number, -1
    // included, changes nothing.
    if (segment == 2)
        switchToStudyMode();
    else if (segment == 1)
        switchToRatings();
    else if (segment == 0)
        switchToEditor();
}

void LWFlashcardsDocumentWindowController::switchToStudyMode()
{
    _switchToTopLevelViewOfClass(Registry::kBetterStudyViewControllerClassName, std::nullopt);
}

void LWFlashcardsDocumentWindowController::switchToEditor()
{
    _switchToTopLevelViewOfClass(Registry::kTableOfContentsViewControllerClassName, std::nullopt);
}

void LWFlashcardsDocumentWindowController::switchToRatings()
{
    _switchToTopLevelViewOfClass(Registry::kRatingsOutlineViewControllerClassName, std::nullopt);
}

void LWFlashcardsDocumentWindowController::_switchToErrorState()
{
    _switchToTopLevelViewOfClass(Registry::kErrorStateViewControllerClassName, std::nullopt);
}

// `cards` are the cards to show; without a value they come from the selection or the whole deck.
// `forceReload` fills the view anew even if it is current. Nothing is changed on the shell until
// the view is known to exist.
void LWFlashcardsDocumentWindowController::_switchToTopLevelViewOfClass(
    const QString& viewClass, std::optional<LWCardList> cards, bool forceReload)
{
    if (!m_shell)
        return;
    const bool toStudyScreen = viewClass == Registry::kBetterStudyViewControllerClassName;
    // The editor takes the deck while its cards still load, and follows them as they come; every
    // other view gets the whole deck.
    const bool toEditor = viewClass == Registry::kTableOfContentsViewControllerClassName;
    // The deck is looked up at each use rather than held, and is null without a document, so steps
    // 3 and 7 must cope with that.
    const auto currentDeck = [&]() -> std::shared_ptr<LWDeck> {
        if (!m_document)
            return nullptr;
        return toEditor ? m_document->deckWhileCardsLoad() : m_document->deck();
    };

    // 1. Asking for the study screen while it shows: a summary starts a new session; a running
    // session stops and shows its summary (and without a forced reload, step 4 ends the switch).
    if (isInStudyMode() && toStudyScreen) {
        if (auto* study = dynamic_cast<LWStudyScreenOperations*>(m_currentViewController.data())) {
            // Decides between the two meanings of a repeated request. From a summary the new
            // session starts in the view already showing, so no switch is needed and the method
            // returns.
            if (study->isShowingSessionSummary()) {
                study->restartStudySession();
                return;
            }
            study->stopAndShowSessionSummary();
        }
    }
    // 2. To the study screen from another view: study what the selection suggests...
    if (!isInStudyMode() && !cards && toStudyScreen && m_currentViewController)
        cards = m_currentViewController->cardsForStudyingBasedOnSelection();
    // 3. ... or else the whole deck.
    if (!cards && currentDeck())
        cards = currentDeck()->cards();
    // 4. Already showing it.
    if (!forceReload && m_currentViewController && m_currentViewClass == viewClass)
        return;
    // 5. The view of the class, made on first use.
    LWDeckRepresentationViewController* view = topLevelViewControllerForClass(viewClass);
    // Also covers a view that was cached and then destroyed, since its pointer reads as null; it
    // is simply made again.
    if (!view)
        view = makeTopLevelView(viewClass);
    // Leaves before any state changes, so the window goes on showing the previous view.
    if (!view)
        return;
    // 6.
    const QPointer<LWDeckRepresentationViewController> previous = m_currentViewController;
    // Set before the view is filled: filling may change the selection, which makes the window read
    // the menu state at once, and that must describe the new view. `previous` keeps hold of the
    // old one for the steps below.
    m_currentViewController = view;
    m_currentViewClass = viewClass;
    // 7. The editor keeps its content between switches; it is filled on first showing and on a
    // forced reload only.
    const bool editorKeepsContent
        = viewClass == Registry::kTableOfContentsViewControllerClassName && !forceReload && view->cards();
    // Going from editor to ratings and back leaves the editor's cards as they were, whereas
    // ratings and study are filled again on each switch. An editor without cards yet is filled
    // too.
    if (!editorKeepsContent) {
        view->setDeck(currentDeck());
        view->setCards(cards);
    }
    // 8.
    if (previous && previous != view)
        previous->willSwitchToAnotherTopLevelView();
    // 9. - 11.
    m_shell->setSelectedSegment(_viewPickerSegmentFor(viewClass));
    m_shell->setContentView(view);
    // Follows setContentView because a widget on a hidden page of the stack cannot take the focus.
    m_shell->makeFirstResponder(view->preferredFirstResponder());
    // 12. The selection moves over.
    view->selectCards(previous ? previous->selectedCards() : std::nullopt, false);
    // 13.
    if (previous && previous != view)
        previous->didSwitchToAnotherTopLevelView();
    // Emitted last, when view, content and selection are all in place, so the menus are validated
    // against the finished switch.
    emit menuStateChanged();
}

// Makes and caches a view but does not show it, which lets preloadStudyScreen use it too. Callers
// look in the cache first; a second view of the same class would push the first out of it, and the
// destructor would no longer find that one.
LWDeckRepresentationViewController* LWFlashcardsDocumentWindowController::makeTopLevelView(const QString& viewClass)
{
    LWDeckRepresentationViewController* view = m_registry.makeView(viewClass);
    if (!view) {
        PMLOG_WARN(QStringLiteral("No view of class %1 in this build").arg(viewClass));
        return nullptr;
    }
    view->setFlashcardsDocument(m_document);
    view->setIconDelegate(this);
    // A view made after the user has zoomed starts at the window's present factor, not at 100 %.
    view->setZoomLevel(m_zoomLevel);
    // Signal to signal: a new selection makes the window validate its menus again, as commands
    // depend on the number of selected cards.
    connect(view, &LWDeckRepresentationViewController::selectionChanged, this,
        &LWFlashcardsDocumentWindowController::menuStateChanged);
    m_topLevelViewControllersByClassName.insert(viewClass, view);
    return view;
}

LWDeckRepresentationViewController* LWFlashcardsDocumentWindowController::topLevelViewControllerForClass(
    const QString& viewClass) const
{
    // Gives null both for a class not made yet and for a view that has been destroyed.
    return m_topLevelViewControllersByClassName.value(viewClass);
}

LWDeckEditorOperations* LWFlashcardsDocumentWindowController::_tableOfContentsViewController() const
{
    // Null while the editor has not been made, or if the registered view lacks these operations;
    // callers have to test for it.
    return dynamic_cast<LWDeckEditorOperations*>(
        topLevelViewControllerForClass(Registry::kTableOfContentsViewControllerClassName));
}

int LWFlashcardsDocumentWindowController::_viewPickerSegmentFor(const QString& viewClass)
{
    if (viewClass == Registry::kTableOfContentsViewControllerClassName)
        return 0;
    if (viewClass == Registry::kRatingsOutlineViewControllerClassName)
        return 1;
    if (viewClass == Registry::kBetterStudyViewControllerClassName)
        return 2;
    // The error state has no segment, so the picker then shows none as selected.
    return -1;
}

bool LWFlashcardsDocumentWindowController::isInStudyMode() const
{
    // A closing window no longer counts as studying, even though the study screen is still its
    // current view.
    return !m_windowWillClose && m_currentViewController
        && m_currentViewClass == Registry::kBetterStudyViewControllerClassName;
}

// --- Menu validation -------------------------------------------------------------------------------

LWDeckWindowMenuState LWFlashcardsDocumentWindowController::menuState() const
{
    LWDeckWindowMenuState state;
    LWDeckRepresentationViewController* current = m_currentViewController;
    // A missing document counts as an error state, so validation has one flag to test for having
    // no usable deck.
    state.isErrorState = !m_document || m_document->isErrorState() || (current && current->isErrorState());
    state.currentIsEditor = current && m_currentViewClass == Registry::kTableOfContentsViewControllerClassName;
    state.currentIsStudyScreen = isInStudyMode();
    state.currentCanZoom = current && current->canZoom();
    // A view that reports no selection counts as zero selected cards, the same as an empty
    // selection.
    state.selectedCardsCount = current ? current->selectedCards().value_or(LWCardList()).size() : 0;
    state.zoomLevel = m_zoomLevel;
    // These flags tell whether a view can be made at all, not whether it exists yet.
    state.hasEditor = m_registry.hasViewClass(Registry::kTableOfContentsViewControllerClassName);
    state.hasRatingsView = m_registry.hasViewClass(Registry::kRatingsOutlineViewControllerClassName);
    state.hasStudyScreen = m_registry.hasViewClass(Registry::kBetterStudyViewControllerClassName);
    state.hasFindPanel = LWFindPanel::sharedFindPanel() != nullptr;
    LWUndoTarget* undoTarget = windowWillReturnUndoManager();
    state.canUndo = undoTarget->canUndo();
    state.canRedo = undoTarget->canRedo();
    const LWExchangeServices& services = LWExchangeServices::shared();
    // A service that has not been set converts to false, and the matching commands are validated
    // as unavailable.
    state.hasWebImports = bool(services.makeCramOrQuizletImportActivity);
    state.hasSharedDeckImport = bool(services.makeSharedDeckImportActivity);
    state.hasUpload = bool(services.makeUploadActivity);
    state.hasPrinting = bool(services.printDeck);
    state.hasPDFExport = bool(services.saveDeckAsPDF);
    return state;
}

LWMenuItemValidation LWFlashcardsDocumentWindowController::validateMenuItem(const QString& action, int tag) const
{
    // Uses the same rules and a fresh state, so the answer agrees with what the window's
    // refreshActionStates would set now.
    return LWValidateDeckWindowMenuItem(action, tag, menuState());
}

// --- Zoom setting ----------------------------------------------------------------------------------

qint64 LWFlashcardsDocumentWindowController::zoomSetting() const
{
    // Without a document the default setting stands in, so the zoom factor comes out as 1.0.
    if (!m_document)
        return qint64(LWDeckWindowZoom::kDefaultZoomLevelSetting);
    return m_document->userDocumentSettings()->integerSettingForKey(LWDeckWindowZoom::kZoomLevelSettingKey);
}

void LWFlashcardsDocumentWindowController::noteSavedZoomSetting()
{
    // Takes the setting as the document has it now, in its integer form, so the later comparison
    // is exact and free of rounding.
    m_savedZoomSetting = zoomSetting();
}
