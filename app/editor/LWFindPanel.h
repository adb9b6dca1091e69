#pragma once
// LWFindPanel: the application's one find panel, as the deck windows use it (Edit ▸ Find, Find
// Next, Find Previous). The card editor's find panel implements it and registers its shared
// instance at start-up; until one is registered the windows' find commands are disabled.
//
// The panel searches the current deck window through the window controller's
// findAndHighlightNextText, whose answer comes back through a completion (the card page searches
// asynchronously). Main thread only; the registration does not own the panel.

class LWFindPanel {
public:
    virtual ~LWFindPanel() = default;

    // Whether the panel's window shows.
    virtual bool isVisible() const = 0;
    // Search the current deck window forward or backward for the panel's text.
    virtual void findNext() = 0;
    virtual void findPrevious() = 0;
    virtual void showWindow() = 0;

    static LWFindPanel* sharedFindPanel() { return sharedSlot(); }
    static void setSharedFindPanel(LWFindPanel* panel) { sharedSlot() = panel; }

private:
    static LWFindPanel*& sharedSlot()
    {
        static LWFindPanel* panel = nullptr;
        return panel;
    }
};
