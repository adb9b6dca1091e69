#pragma once
// LWDeckRepresentationViewController: the base of the top-level views of a deck window (the card
// editor, the ratings view, the study screen and the error view). The deck window controller
// creates each of them at most once per window, installs one at a time as the window content and
// drives them only through the operations below, besides a few operations of the editor and the
// study screen themselves. Every operation has a harmless default (nothing, no cards, no
// responder), so a view overrides only what it needs and a view that overrides nothing can still
// be switched to.
//
// The window controller sets flashcardsDocument, iconDelegate, deck and cards through the setters;
// subclasses override the setters to rebuild their content. All flags are false in a new view;
// subclasses set canZoom, canFind and hasRightSidebar in their constructors.
//
// Ownership: the document is held weakly (it may close first), the delegate is not owned, the deck
// and the card list are shared. Main thread only.

#include "LWCard.h"
#include "LWDeck.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class LWDeckRepresentationViewController;
class QMenu;

// Told by a view that it wants the study segment of the view picker to show its second icon (a
// stop sign while a study session runs). The deck window controller implements it.
class LWDeckRepresentationViewControllerDelegate {
public:
    virtual ~LWDeckRepresentationViewControllerDelegate() = default;
    virtual void deckRepresentationViewController(LWDeckRepresentationViewController* view, bool wantsSecondaryIcon)
        = 0;
};

class LWDeckRepresentationViewController : public QWidget {
    Q_OBJECT
public:
    explicit LWDeckRepresentationViewController(QWidget* parent = nullptr);
    ~LWDeckRepresentationViewController() override;

    // --- Properties

    LWFlashcardsDocument* flashcardsDocument() const { return m_flashcardsDocument; }
    virtual void setFlashcardsDocument(LWFlashcardsDocument* document);

    LWDeckRepresentationViewControllerDelegate* iconDelegate() const { return m_iconDelegate; }
    void setIconDelegate(LWDeckRepresentationViewControllerDelegate* delegate) { m_iconDelegate = delegate; }

    const std::shared_ptr<LWDeck>& deck() const { return m_deck; }
    virtual void setDeck(std::shared_ptr<LWDeck> deck);

    // The cards the view was opened with; absent until the window controller sets them.
    const std::optional<LWCardList>& cards() const { return m_cards; }
    virtual void setCards(std::optional<LWCardList> cards);

    bool canZoom() const { return m_canZoom; }
    void setCanZoom(bool canZoom) { m_canZoom = canZoom; }
    bool hasRightSidebar() const { return m_hasRightSidebar; }
    void setHasRightSidebar(bool hasRightSidebar) { m_hasRightSidebar = hasRightSidebar; }
    bool canFind() const { return m_canFind; }
    void setCanFind(bool canFind) { m_canFind = canFind; }

    // --- Operations the deck window controller calls (defaults in brackets)

    virtual bool isErrorState() const; // [false]
    // Zoom factor 0.5 ... 2.0: once when the view is created, then on every change. [nothing]
    virtual void setZoomLevel(double zoomLevel);
    // Sent to the previous view after another view was installed. [nothing]
    virtual void didSwitchToAnotherTopLevelView();
    // Sent to the previous view before the view picker and the window content change. [nothing]
    virtual void willSwitchToAnotherTopLevelView();
    // The cards of the study commands and of a switch to the study screen. [absent]
    virtual std::optional<LWCardList> cardsForStudyingStartingAtSelectedCard();
    virtual std::optional<LWCardList> cardsForStudyingSelectedCardsOnly();
    virtual std::optional<LWCardList> cardsForStudyingBasedOnSelection();
    // The selection, carried over to the next view; its count enables the "selected" commands. [absent]
    virtual std::optional<LWCardList> selectedCards();
    // Sent to the new view with the previous view's selection. [nothing]
    virtual void selectCards(const std::optional<LWCardList>& cards, bool animate);
    // Becomes the window's focus after a switch; nullptr leaves it to the window. [nullptr]
    virtual QWidget* preferredFirstResponder();
    // Sent to every view the window made, when the window closes; the view's last call. [nothing]
    virtual void documentWindowWillClose();
    // The window became or stopped being the active window (sent to the current view). [nothing]
    virtual void windowDidBecomeMain();
    virtual void windowDidResignMain();
    // Version browsing does not exist on Linux; these are never sent by the window there. [nothing]
    virtual void willEnterVersionBrowser();
    virtual void didExitVersionBrowser();
    // A menu of the view's own commands, which the window shows in its menu bar while the view is
    // current (the view keeps owning it). [nullptr]
    virtual QMenu* windowMenu();
    // The order of the cards to study. [LWDeck::arrangeStudyCards]
    virtual LWStudyCardList arrangeStudyCards(
        const LWStudyCardList& cards, const std::shared_ptr<LWStudyCard>& startingWith);

signals:
    // The selection changed (views with a selection emit it, so the window re-validates its
    // commands that depend on the selection).
    void selectionChanged();

private:
    QPointer<LWFlashcardsDocument> m_flashcardsDocument;
    LWDeckRepresentationViewControllerDelegate* m_iconDelegate = nullptr;
    std::shared_ptr<LWDeck> m_deck;
    std::optional<LWCardList> m_cards;
    bool m_canZoom = false;
    bool m_hasRightSidebar = false;
    bool m_canFind = false;
};
