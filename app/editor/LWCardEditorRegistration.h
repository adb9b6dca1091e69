#pragma once
// Wires the card editor into the application: registers LWTableOfContentsViewController as the view
// of its class name with a deck view registry, so that deck windows make it without the shell
// knowing the editor's classes (each editor view gets the button that opens the cover editor sheet
// in its cover sidebar page), and makes the shared find panel the deck windows' find panel,
// searching the current deck window. The application calls these once at start-up, before any deck
// window opens. Main thread only.

class LWCurrentDeckWindow;
class LWDeckViewRegistry;

void LWRegisterCardEditor(LWDeckViewRegistry& registry);
// `currentDeck` must outlive every use of the find panel.
void LWRegisterFindPanel(LWCurrentDeckWindow& currentDeck);
