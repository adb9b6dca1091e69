#pragma once
// Wires the find panel into the application: makes the shared find panel the deck windows' find
// panel, searching the current deck window (LWCurrentDeckWindow). The application calls it once at
// start-up, before any deck window opens. Main thread only.

class LWCurrentDeckWindow;

// `currentDeck` must outlive every use of the find panel.
void LWRegisterFindPanel(LWCurrentDeckWindow& currentDeck);
