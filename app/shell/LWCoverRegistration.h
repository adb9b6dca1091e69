#pragma once
// Wires the cover editor into the application: the card editor registered with a deck view
// registry (LWRegisterCardEditor), each of its views getting the button that opens the cover sheet
// in its cover sidebar page. The application, its screenshot tool, the tests' start and the
// benchmarks register the editor this way, so every deck window has the same editor. Main thread
// only.

class LWDeckViewRegistry;

void LWRegisterCardEditorWithCover(LWDeckViewRegistry& registry);
