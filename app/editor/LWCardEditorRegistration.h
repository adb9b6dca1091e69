#pragma once
// Wires the card editor into the application: registers LWTableOfContentsViewController as the view
// of its class name with a deck view registry, so that deck windows make it without the shell
// knowing the editor's classes (each editor view gets the button that opens the cover editor sheet
// in its cover sidebar page). The application calls it once at start-up, before any deck window
// opens. Main thread only.

class LWDeckViewRegistry;

void LWRegisterCardEditor(LWDeckViewRegistry& registry);
