#pragma once
// LWDeckWindowServices: a deck window as the capabilities know it. The window controller
// (LWFlashcardsDocumentWindowController, in the shell) implements it, so that the imports, the
// exports, the views of the window and its toolbar items reach the window without the shell's
// classes. A document activity is handed it; a view of the window finds it as its icon delegate
// (dynamic_cast); whoever holds only a widget finds it through the widget's top-level window
// (LWDeckWindowFrame).
//
// The operations are the controller's; see it for what each does. Main thread only.

#include "LWCard.h"
#include "LWInterfacePointer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class LWFlashcardsDocument;
class PMMessageCenter;
class QAction;
class QWidget;

class LWDeckWindowServices {
public:
    virtual ~LWDeckWindowServices() = default;

    // The controller as a QObject: what LWDeckWindowServicesPointer follows.
    virtual QObject* deckWindowObject() = 0;
    // The deck window's document (held weakly: null once it is gone).
    virtual LWFlashcardsDocument* flashcardsDocument() const = 0;
    // The deck's window, made on first use: sheets, panels and progress windows go on it.
    virtual QWidget* deckWindow() = 0;

    virtual void switchToEditor() = 0;
    // Switches to the editor, which inserts the cards after the selection as one undoable step; a given
    // action name names that step.
    virtual void addExternalCards(
        const LWCardList& cards, const QMap<QString, QByteArray>& images, const std::optional<QString>& actionName)
        = 0;
    virtual void copyCardsToPasteboard(const LWCardList& cards) = 0;
    // Switch to the editor and begin editing a side of the card.
    virtual void beginEditingTopOfCard(const std::shared_ptr<LWCard>& card) = 0;
    virtual void beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card) = 0;
    // Studies the cards of a view's context menu; an absent list is ignored.
    virtual void startStudyingContextMenuCards(const std::optional<LWCardList>& cards) = 0;
    // The first due message of `center` as a sheet on the window, within an activity of the document;
    // nothing when none is due.
    virtual void showNextUnreadMessage(PMMessageCenter* center) = 0;
};

// A deck window held weakly: null once the window controller is destroyed.
class LWDeckWindowServicesPointer : public LWInterfacePointer<LWDeckWindowServices> {
public:
    LWDeckWindowServicesPointer(LWDeckWindowServices* services = nullptr)
        : LWInterfacePointer(services ? services->deckWindowObject() : nullptr, services)
    {
    }
};

// The window of a deck (LWFlashcardsDocumentWindow) as the capabilities know it: whoever holds a
// widget of the window finds it with dynamic_cast on the widget's window().
class LWDeckWindowFrame {
public:
    virtual ~LWDeckWindowFrame() = default;

    // The window's action for a command (LWDeckWindowAction) and tag, or nullptr.
    virtual QAction* actionForCommand(const QString& action, int tag = 0) const = 0;
    // The window's controller; null when the window has none.
    virtual LWDeckWindowServices* deckWindowServices() const = 0;
};
