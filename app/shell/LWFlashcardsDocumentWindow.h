#pragma once
// LWFlashcardsDocumentWindow: the window of a deck document. It holds a toolbar with the view
// picker (three checkable actions, at most one checked), the top-level views in a stack (each view
// is added once and stays there while the window lives, since views are kept between switches), and
// a menu bar with the window's commands: View (the three views, zoom), Study, Edit (undo, redo,
// find), and the menu of the view that shows, when it has one (windowMenu). Every action's enabled
// and checked state comes from its controller's menu validation and is recomputed whenever the
// controller says it may have changed, and when the undo target changes; a view's menu keeps its
// own states.
//
// The application adds its own application-wide commands (new, open, close, quit, ...) to every
// deck window's menu bar through the application menu hook, called once per window after the
// window's own menus exist.
//
// The window is made and owned by its LWFlashcardsDocumentWindowController and tells it when it
// closes and when it becomes or stops being the active window. The capabilities know it only as
// LWDeckWindowFrame. Main thread only.

#include "LWDeckWindowServices.h"
#include "LWDeckWindowShell.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

class LWFlashcardsDocumentWindowController;
class LWTabSegmentedControl;
class LWUndoTarget;
class QActionGroup;
class QMenu;
class QMenuBar;
class QStackedWidget;

class LWFlashcardsDocumentWindow : public QMainWindow, public LWDeckWindowShell, public LWDeckWindowFrame {
    Q_OBJECT
public:
    using ApplicationMenuHook = std::function<void(LWFlashcardsDocumentWindow& window, QMenuBar& menuBar)>;
    // Applies to windows made afterwards.
    static void setApplicationMenuHook(ApplicationMenuHook hook);

    explicit LWFlashcardsDocumentWindow(LWFlashcardsDocumentWindowController* controller, QWidget* parent = nullptr);
    ~LWFlashcardsDocumentWindow() override;

    LWFlashcardsDocumentWindowController* windowController() const { return m_controller; }
    LWDeckWindowServices* deckWindowServices() const override;

    // --- Shell
    void setSelectedSegment(int segment) override;
    void setContentView(LWDeckRepresentationViewController* view) override;
    void makeFirstResponder(QWidget* responder) override;
    void setStudySegmentShowsSecondaryIcon(bool secondary) override;
    // The tabs that show the view picker's actions (clicking one triggers its action).
    LWTabSegmentedControl* viewPickerTabs() const { return m_viewPickerTabs; }

    // The checked segment of the view picker, -1 for none.
    int selectedSegment() const;
    QStackedWidget* contentStack() const { return m_contentStack; }
    // The window's action for a command (and tag), or nullptr.
    QAction* actionForCommand(const QString& action, int tag = 0) const override;
    // Re-validates every action.
    void refreshActionStates();
    // Adds the deck's import, export, sharing and print commands to the application's File menu
    // (called by the application menu hook).
    void addDocumentCommands(QMenu* fileMenu);
    // File ▸ Send a Copy, once the document commands are there.
    QMenu* sendCopyMenu() const { return m_sendCopyMenu; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Command {
        QAction* action;
        QString name;
        int tag;
    };

    void buildViewPicker();
    void updateViewPickerTabs();
    void buildMenus();
    QAction* addCommand(QMenu* menu, const QString& text, const QString& name, int tag, const QList<QKeySequence>& shortcuts,
        std::function<void()> trigger);
    void bindUndoTarget();
    void updateTitle();

    LWFlashcardsDocumentWindowController* m_controller;
    QStackedWidget* m_contentStack;
    QActionGroup* m_viewPicker;
    LWTabSegmentedControl* m_viewPickerTabs;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_sendCopyMenu = nullptr;
    QList<QAction*> m_segments;
    QList<Command> m_commands;
    QPointer<LWUndoTarget> m_boundUndoTarget;
    QMetaObject::Connection m_undoTargetConnection;
    bool m_isActive = false;
};
