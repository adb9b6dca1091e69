#pragma once
// LWFindPanelController: the one find panel that all deck windows share (Edit ▸ Find). It searches
// the deck document that is current when the user asks, through that document's last window, which
// switches to the card editor and searches there; the answer comes back through a completion. A
// match shows its place among the deck's matches ("2 of 5") where the search knows it; nothing found
// (or no deck document current) flashes the search field.
//
// The panel: a tool window of the deck window it was shown for, at that window's top right and no
// wider than it, with the search field, a control of two segments (0 previous, 1 next) and the match
// count. Return in the field finds the next match, Shift+Return (Shift alone) the previous one; F3
// and Shift+F3 (and the desktop's Find Next and Find Previous keys) work in it as in the deck
// window, and Escape closes it.
//
// Lifetime: one shared instance, made on first use (sharedFindPanelController) and deleted when its
// window closes, so that the next use makes a new one. Closing it after it has searched clears the
// highlight in the current deck window (an empty search); closing it unused touches no window.
//
// Which deck is current is the application's to say (setCurrentDeckSearch, once at start-up); the
// panel stays free of windows and documents. LWSharedFindPanel puts the shared panel behind the deck
// windows' LWFindPanel. Main thread only.

#include "LWFindPanel.h"
#include "LWFindResult.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class LWSearchFieldWithFeedback;
class QButtonGroup;
class QLabel;

class LWFindPanelController : public QWidget {
    Q_OBJECT
public:
    // Searches one deck window: the text, forward or back, the answer.
    using DeckSearch = std::function<void(const QString& text, bool forward, LWFindCompletion completion)>;
    // The search of the current deck document's last window; empty when the current document is no
    // deck (or there is none).
    using CurrentDeckSearch = std::function<DeckSearch()>;

    // Who asked for a search (findNextOrPrevious).
    enum class Sender { SearchField, SegmentedControl, Other };

    static LWFindPanelController* sharedFindPanelController();
    // Whether the shared panel exists and its window shows.
    static bool isSharedFindPanelVisible();
    static void setCurrentDeckSearch(CurrentDeckSearch search);

    // Whether an action finds forward: the search field with Shift alone held (keypad and other
    // device bits left out) finds back, otherwise forward; the segmented control's segment 1 finds
    // forward, any other back; any other sender forward.
    static bool findsForward(Sender sender, Qt::KeyboardModifiers modifiers, int segment);

    LWFindPanelController();
    ~LWFindPanelController() override;

    void findNext();
    void findPrevious();
    // The action of the search field (with the keys held now) and of the segmented control.
    void findNextOrPrevious(Sender sender, int segment = -1);
    void findNextOrPrevious(Sender sender, Qt::KeyboardModifiers modifiers, int segment);

    // Makes the panel a tool window of `deckWindow`'s window, at its top right and no wider than
    // it; nothing without a window.
    void placeOver(QWidget* deckWindow);
    // Escape.
    void closePanel();

    bool didSearchAtLeastOnce() const { return m_didSearchAtLeastOnce; }
    LWSearchFieldWithFeedback* searchField() const { return m_searchField; }
    // "2 of 5", or what else the last answer said.
    QString matchCountText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _findForward(bool forward);
    void showResult(const LWFindResult& result);
    // Clears the highlight where the panel searched, and lets the next use make a new panel.
    void windowWillClose();

    LWSearchFieldWithFeedback* m_searchField;
    QButtonGroup* m_segments;
    QLabel* m_matchCount;
    bool m_didSearchAtLeastOnce = false;
};

// The deck windows' view of the shared panel: it makes the panel when it is to be shown and forwards
// to it while it exists.
class LWSharedFindPanel : public LWFindPanel {
public:
    bool isVisible() const override;
    void findNext() override;
    void findPrevious() override;
    void showWindow() override;
};
