/*
 * Builds a deck window's toolbar, menus and view stack, and passes what the user does on to the
 * controller. Each command goes through addCommand, which records the action with its name and
 * tag; refreshActionStates later walks that list and applies the controller's menu state. View
 * switches run the other way: the controller decides, then calls the shell methods to change the
 * segment, the content and the focus. The picker's actions hold the checked state, and the tabs
 * merely mirror them. The constructor's order matters, since the menus reuse the picker's actions
 * and the hook needs the finished menu bar.
 */
#include "LWFlashcardsDocumentWindow.h"

#include "LWDeckRepresentationViewController.h"
#include "LWDeckWindowMenuValidation.h"
#include "LWDeckWindowZoom.h"
#include "LWSendCopyShareMenuDelegate.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWTabSegmentedControl.h"
#include "LWTOCSplitViewDelegate.h"
#include "LWTocSplitView.h"
#include "LWUndoTarget.h"
#include "StandardShortcuts.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>

namespace {

// A static inside the function is built on first use, so the hook can be set at any point of
// start-up without depending on the order in which globals are initialised.
LWFlashcardsDocumentWindow::ApplicationMenuHook& applicationMenuHook()
{
    static LWFlashcardsDocumentWindow::ApplicationMenuHook hook;
    return hook;
}

// The custom zoom sizes offered in View ▸ Zoom To, in percent (their tags).
constexpr int kCustomZoomSizes[] = { 50, 75, 100, 125, 150, 200 };

} // namespace

void LWFlashcardsDocumentWindow::setApplicationMenuHook(ApplicationMenuHook hook)
{
    applicationMenuHook() = std::move(hook);
}

// Runs while the controller is still inside window(), before its pointer to this window is set.
// Code here may ask the controller for its state, but a call to its window() would start building
// a second window.
LWFlashcardsDocumentWindow::LWFlashcardsDocumentWindow(
    LWFlashcardsDocumentWindowController* controller, QWidget* parent)
    : QMainWindow(parent)
    , m_controller(controller)
    , m_contentStack(new QStackedWidget(this))
    , m_viewPicker(new QActionGroup(this))
    , m_viewPickerTabs(new LWTabSegmentedControl)
{
    setCentralWidget(m_contentStack);
    // Room for the editor's outline, card page and sidebar side by side.
    setMinimumWidth(int(LWTOCSplitViewDelegate::minimumFullLayoutWidth(LWTocSplitView::kDividerThickness)));
    resize(1024, 720);
    buildViewPicker();
    buildMenus();
    // The hook may call addDocumentCommands, so it runs before the refresh at the end, which then
    // covers the commands it added as well.
    if (applicationMenuHook())
        applicationMenuHook()(*this, *menuBar());

    connect(controller, &LWFlashcardsDocumentWindowController::menuStateChanged, this,
        &LWFlashcardsDocumentWindow::refreshActionStates);
    if (LWFlashcardsDocument* document = controller->flashcardsDocument()) {
        connect(document, &Document::documentEditedChanged, this, &QWidget::setWindowModified);
        connect(document, &Document::saveFinished, this, &LWFlashcardsDocumentWindow::updateTitle);
    }
    updateTitle();
    refreshActionStates();
}

LWFlashcardsDocumentWindow::~LWFlashcardsDocumentWindow() = default;

// --- Building --------------------------------------------------------------------------------------

void LWFlashcardsDocumentWindow::buildViewPicker()
{
    // ExclusiveOptional allows no checked action at all, which setSelectedSegment(-1) needs for a
    // view without a segment, such as the error state.
    m_viewPicker->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QToolBar* toolBar = addToolBar(tr("View"));
    toolBar->setObjectName(QStringLiteral("viewPicker"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const struct {
        QString text;
        QString name;
    } segments[] = {
        { tr("Editor"), LWDeckWindowAction::kSwitchToEditor },
        { tr("Ratings"), LWDeckWindowAction::kSwitchToRatings },
        { tr("Study"), LWDeckWindowAction::kSwitchToStudyMode },
    };
    for (int segment = 0; segment < 3; ++segment) {
        // No menu is passed because buildMenus adds these same actions to the View menu later. The
        // shortcuts are Ctrl+1 to Ctrl+3: segment 2 gives Key_1 + 2, which is Key_3.
        QAction* action = addCommand(nullptr, segments[segment].text, segments[segment].name, 0,
            { QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + segment)) }, [this, segment] {
                m_controller->switchViews(segment);
                // A click on the checked segment unchecks it, and a switch may end early (the
                // study segment stops or restarts a session): show what the window shows.
                setSelectedSegment(
                    LWFlashcardsDocumentWindowController::_viewPickerSegmentFor(m_controller->currentViewClass()));
            });
        action->setCheckable(true);
        m_viewPicker->addAction(action);
        m_segments << action;
    }
    // The picker's tabs stand for the three actions: a click triggers one, and they show the
    // actions' checked, enabled and icon states as those change.
    m_viewPickerTabs->setObjectName(QStringLiteral("viewPickerTabs"));
    m_viewPickerTabs->setAccessibleName(tr("View"));
    m_viewPickerTabs->setLabels({ segments[0].text, segments[1].text, segments[2].text });
    m_viewPickerTabs->setMinimumWidth(300);
    m_viewPickerTabs->setFixedHeight(m_viewPickerTabs->sizeHint().height() + 4);
    connect(m_viewPickerTabs, &LWTabSegmentedControl::segmentClicked, this, [this](int segment) {
        // value() yields nullptr for an index outside the list, so a segment without an action is
        // ignored.
        if (QAction* action = m_segments.value(segment))
            action->trigger();
    });
    for (QAction* action : std::as_const(m_segments)) {
        // The update only reads the actions and writes to the tabs, so it sets off no further
        // change of an action.
        connect(action, &QAction::changed, this, &LWFlashcardsDocumentWindow::updateViewPickerTabs);
        connect(action, &QAction::toggled, this, &LWFlashcardsDocumentWindow::updateViewPickerTabs);
    }
    toolBar->addWidget(m_viewPickerTabs);
    setStudySegmentShowsSecondaryIcon(false);
    // Brings the tabs in line with the actions once, whether or not a signal has come by now.
    updateViewPickerTabs();
}

void LWFlashcardsDocumentWindow::buildMenus()
{
    namespace A = LWDeckWindowAction;
    // The lambdas copy this pointer. The controller owns the window and destroys it in its own
    // destructor, so the pointer holds for as long as the actions exist.
    LWFlashcardsDocumentWindowController* c = m_controller;

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // The undo target is fetched when the command runs, not when the menu is built, because it
    // changes with the view that shows.
    addCommand(edit, tr("Undo"), A::kUndo, 0, standardShortcuts(QKeySequence::Undo), [c] { c->windowWillReturnUndoManager()->undo(); });
    addCommand(edit, tr("Redo"), A::kRedo, 0, standardShortcuts(QKeySequence::Redo), [c] { c->windowWillReturnUndoManager()->redo(); });
    edit->addSeparator();
    // The three find commands share one name and differ by tag alone: 0 opens the panel, 1 finds
    // the next match and 2 the previous one. Both validation and actionForCommand need the tag to
    // tell them apart.
    addCommand(edit, tr("Find…"), A::kShowFindPanel, 0, standardShortcuts(QKeySequence::Find), [c] { c->showFindPanel(0); });
    addCommand(edit, tr("Find Next"), A::kShowFindPanel, 1, standardShortcuts(QKeySequence::FindNext), [c] { c->showFindPanel(1); });
    addCommand(
        edit, tr("Find Previous"), A::kShowFindPanel, 2, standardShortcuts(QKeySequence::FindPrevious), [c] { c->showFindPanel(2); });

    QMenu* view = menuBar()->addMenu(tr("&View"));
    m_viewMenu = view;
    // These are the picker's own action objects, so checks, icons and enabled states in the menu
    // follow the toolbar without extra code. buildViewPicker must have run by now, or the menu
    // would lack them.
    view->addActions(m_segments);
    view->addSeparator();
    addCommand(view, tr("Zoom In"), A::kZoomIn, 0, standardShortcuts(QKeySequence::ZoomIn), [c] { c->zoomIn(); });
    addCommand(view, tr("Zoom Out"), A::kZoomOut, 0, standardShortcuts(QKeySequence::ZoomOut), [c] { c->zoomOut(); });
    addCommand(view, tr("Actual Size"), A::kZoomImageToActualSize, 0, { QKeySequence(Qt::CTRL | Qt::Key_0) },
        [c] { c->zoomImageToActualSize(); });
    QMenu* sizes = view->addMenu(tr("Zoom To"));
    for (const int percent : kCustomZoomSizes) {
        // The percentage serves as label, tag and argument: 150 shows as "150 %", is recorded with
        // tag 150 and asks the controller for size 150.
        QAction* size = addCommand(sizes, QStringLiteral("%1 %").arg(percent), A::kZoomToCustomSize, percent, {},
            [c, percent] { c->zoomToCustomSize(percent); });
        // Checkable so that refreshActionStates can mark the size that matches the current zoom.
        size->setCheckable(true);
    }

    QMenu* study = menuBar()->addMenu(tr("&Study"));
    addCommand(study, tr("Study Deck"), A::kStudyDeck, 0, {}, [c] { c->studyDeck(); });
    addCommand(study, tr("Study Selected Cards"), A::kStudySelectedCards, 0, {}, [c] { c->studySelectedCards(); });
    addCommand(study, tr("Study Starting at Selected Card"), A::kStudyStartingAtSelectedCard, 0, {},
        [c] { c->studyStartingAtSelectedCard(); });
    addCommand(study, tr("Study Cards in Current Topic"), A::kStudyCardsInCurrentTopic, 0, {},
        [c] { c->studyCardsInCurrentTopic(); });
    study->addSeparator();
    addCommand(study, tr("Show Selected Cards in Ratings"), A::kOpenSelectedCardsInProgressView, 0, {},
        [c] { c->openSelectedCardsInProgressView(); });
    study->addSeparator();
    addCommand(study, tr("Preferred Voices…"), A::kChoosePreferredVoices, 0, {}, [c] { c->choosePreferredVoices(); });
}

// Meant to run once per window: a second call would add the menus again and record each command
// twice, and actionForCommand would go on returning the first set.
void LWFlashcardsDocumentWindow::addDocumentCommands(QMenu* fileMenu)
{
    namespace A = LWDeckWindowAction;
    LWFlashcardsDocumentWindowController* c = m_controller;
    QMenu* import = fileMenu->addMenu(tr("&Import"));
    addCommand(import, tr("Text File (CSV, TSV)…"), A::kImportCardsFromCSVFile, 0, {},
        [c] { c->importCardsFromCSVFile(); });
    addCommand(import, tr("Cram Set…"), A::kImportCardsFromCram, 0, {}, [c] { c->importCardsFromCram(); });
    addCommand(import, tr("Quizlet Set…"), A::kImportCardsFromQuizlet, 0, {}, [c] { c->importCardsFromQuizlet(); });
    addCommand(import, tr("Shared Deck…"), A::kImportCardsFromSharedDeck, 0, {},
        [c] { c->importCardsFromSharedDeck(); });
    QMenu* exportMenu = fileMenu->addMenu(tr("&Export"));
    addCommand(exportMenu, tr("Tab-Separated Text…"), A::kExportAllCardsAsTSV, 0, {}, [c] { c->exportAllCardsAsTSV(); });
    addCommand(exportMenu, tr("PDF Cards…"), A::kExportCardsAsPDF, 0, {}, [c] { c->exportCardsAsPDF(); });
    addCommand(exportMenu, tr("PDF Lecture Notes…"), A::kExportCardsAsLectureNotesPDF, 0, {},
        [c] { c->exportCardsAsLectureNotesPDF(); });
    m_sendCopyMenu = fileMenu->addMenu(tr("Send a &Copy"));
    new LWSendCopyShareMenuDelegate(c, m_sendCopyMenu);
    addCommand(fileMenu, tr("&Upload Deck and Copy Link…"), A::kUploadDeckAndCopyLink, 0, {},
        [c] { c->uploadDeckAndCopyLink(); });
    fileMenu->addSeparator();
    addCommand(fileMenu, tr("&Print…"), A::kPrintDocument, 0, standardShortcuts(QKeySequence::Print), [c] { c->printDocument(); });
    // The commands added above have not been validated yet; this sets their states even when the
    // call comes after the constructor's own refresh.
    refreshActionStates();
}

// Makes the action, hooks up its trigger and records it in m_commands, the list that
// refreshActionStates and actionForCommand search. An action made without this method would not be
// validated. A null menu leaves the placing to the caller.
QAction* LWFlashcardsDocumentWindow::addCommand(QMenu* menu, const QString& text, const QString& name, int tag,
    const QList<QKeySequence>& shortcuts, std::function<void()> trigger)
{
    // The window is the parent and deletes the action, so the raw pointers in m_commands and
    // m_segments stay good while the window lives.
    auto* action = new QAction(text, this);
    action->setShortcuts(shortcuts);
    action->setData(tag);
    connect(action, &QAction::triggered, this, std::move(trigger));
    // Shortcuts work without the menu bar too (say, where a desktop shows menus elsewhere).
    addAction(action);
    if (menu)
        menu->addAction(action);
    m_commands.append({ action, name, tag });
    return action;
}

// --- Shell -----------------------------------------------------------------------------------------

void LWFlashcardsDocumentWindow::setSelectedSegment(int segment)
{
    // setChecked emits toggled but not triggered, so this shows a switch without starting one.
    // Going from 0 to 2, action 0 is unchecked first and 2 checked after it; going from 2 to 0,
    // checking 0 makes the group uncheck 2. With -1 no index matches and all end up unchecked.
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == segment);
}

void LWFlashcardsDocumentWindow::updateViewPickerTabs()
{
    // Stays -1 when nothing is checked. That also happens briefly inside setSelectedSegment,
    // between unchecking one action and checking the next; the later signal puts it right.
    int selected = -1;
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i]->isChecked())
            selected = i;
        m_viewPickerTabs->setSegmentEnabled(i, m_segments[i]->isEnabled());
        m_viewPickerTabs->setSegmentIcon(i, m_segments[i]->icon());
    }
    m_viewPickerTabs->setSelectedSegment(selected);
}

int LWFlashcardsDocumentWindow::selectedSegment() const
{
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i]->isChecked())
            return i;
    }
    return -1;
}

void LWFlashcardsDocumentWindow::setContentView(LWDeckRepresentationViewController* view)
{
    // A negative index means the view is shown for the first time. Doing this once per view keeps
    // its menu from being inserted again on each switch.
    if (m_contentStack->indexOf(view) < 0) {
        // The stack becomes the view's parent, so a view still in it is destroyed together with
        // the window.
        m_contentStack->addWidget(view);
        // A view's own menu goes before the View menu (after Edit) and stays while the view lives.
        if (QMenu* menu = view->windowMenu())
            menuBar()->insertMenu(m_viewMenu ? m_viewMenu->menuAction() : nullptr, menu);
    }
    m_contentStack->setCurrentWidget(view);
    // The menus of all views stay in the menu bar, and just the current view's is made visible.
    // Each switch goes through the whole stack, so the menu of the view being left is hidden here
    // too.
    for (int i = 0; i < m_contentStack->count(); ++i) {
        // The cast gives null for a page that is no deck view, and such a page is skipped.
        auto* shown = qobject_cast<LWDeckRepresentationViewController*>(m_contentStack->widget(i));
        if (QMenu* menu = shown ? shown->windowMenu() : nullptr)
            menu->menuAction()->setVisible(shown == view);
    }
}

void LWFlashcardsDocumentWindow::makeFirstResponder(QWidget* responder)
{
    if (responder) {
        responder->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focused = focusWidget()) {
        // Without a responder the child that has the focus gives it up, so that keys do not go on
        // to a widget of the view being left.
        focused->clearFocus();
    }
}

void LWFlashcardsDocumentWindow::setStudySegmentShowsSecondaryIcon(bool secondary)
{
    // Segment 2 exists only once buildViewPicker has filled the list.
    if (m_segments.size() < 3)
        return;
    // The theme icon is preferred; the style's standard icon stands in where the theme has none.
    // The new icon reaches the tab through the action's changed signal.
    m_segments[2]->setIcon(secondary
            ? QIcon::fromTheme(QStringLiteral("media-playback-stop"), style()->standardIcon(QStyle::SP_MediaStop))
            : QIcon::fromTheme(QStringLiteral("media-playback-start"), style()->standardIcon(QStyle::SP_MediaPlay)));
}

LWDeckWindowServices* LWFlashcardsDocumentWindow::deckWindowServices() const
{
    return m_controller;
}

QAction* LWFlashcardsDocumentWindow::actionForCommand(const QString& action, int tag) const
{
    // Name and tag must both match, and the first hit wins. The tag defaults to 0, so a command
    // with another tag, such as a zoom size, has to be asked for with it.
    for (const Command& command : m_commands) {
        if (command.name == action && command.tag == tag)
            return command.action;
    }
    return nullptr;
}

// --- State -----------------------------------------------------------------------------------------

void LWFlashcardsDocumentWindow::refreshActionStates()
{
    // Comes first so that the window listens to the undo target whose state is read below, even if
    // the view has just changed.
    bindUndoTarget();
    // One snapshot serves all commands, so they are judged by the same state.
    const LWDeckWindowMenuState state = m_controller->menuState();
    for (const Command& command : std::as_const(m_commands)) {
        const LWMenuItemValidation validation = LWValidateDeckWindowMenuItem(command.name, command.tag, state);
        command.action->setEnabled(validation.enabled);
        // An empty value means the check mark is not the validation's business, and it is left as
        // it is.
        if (validation.checked)
            command.action->setChecked(*validation.checked);
    }
    // Joins verb and step, so "Undo" and "Typing" become "Undo Typing", while an empty step leaves
    // the bare verb. Passing both to one arg call keeps a "%1" inside the step's name from being
    // replaced.
    const auto named = [](const QString& verb, const QString& step) {
        return step.isEmpty() ? verb : QStringLiteral("%1 %2").arg(verb, step);
    };
    LWUndoTarget* target = m_controller->windowWillReturnUndoManager();
    // Used without a null check: buildMenus records both commands before the first refresh, and
    // they are not removed. The target is not null either, as the controller falls back to an
    // inert one.
    actionForCommand(LWDeckWindowAction::kUndo)->setText(named(tr("Undo"), target->undoActionName()));
    actionForCommand(LWDeckWindowAction::kRedo)->setText(named(tr("Redo"), target->redoActionName()));
}

void LWFlashcardsDocumentWindow::bindUndoTarget()
{
    LWUndoTarget* target = m_controller->windowWillReturnUndoManager();
    // m_boundUndoTarget is a QPointer and turns null when its target is destroyed, so a new target
    // at the same address is not mistaken for the old one.
    if (target == m_boundUndoTarget)
        return;
    // Drops the old target first, or its changes would still refresh this window. On the first
    // call the connection is empty and disconnecting does nothing.
    disconnect(m_undoTargetConnection);
    m_boundUndoTarget = target;
    m_undoTargetConnection
        = connect(target, &LWUndoTarget::changed, this, &LWFlashcardsDocumentWindow::refreshActionStates);
}

void LWFlashcardsDocumentWindow::updateTitle()
{
    LWFlashcardsDocument* document = m_controller->flashcardsDocument();
    // Qt replaces "[*]" with the modified mark or removes it. The title is set before the modified
    // flag because Qt expects the placeholder to be there by then.
    setWindowTitle((document ? document->displayName() : QString()) + QStringLiteral("[*]"));
    setWindowModified(document && document->isDocumentEdited());
}

void LWFlashcardsDocumentWindow::closeEvent(QCloseEvent* event)
{
    // The controller hears of it while the window and its views still exist, since the views must
    // end their work first. The close is then accepted without asking; nothing here can refuse it.
    m_controller->windowWillClose();
    event->accept();
}

void LWFlashcardsDocumentWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Compared with the remembered state so that the controller hears each real change once, even
    // if Qt sends the event again with the same activation.
    if (event->type() != QEvent::ActivationChange || isActiveWindow() == m_isActive)
        return;
    m_isActive = isActiveWindow();
    if (m_isActive)
        m_controller->windowDidBecomeMain();
    else
        m_controller->windowDidResignMain();
}
