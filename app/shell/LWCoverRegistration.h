#pragma once
// Wires the cover editor into the application:
// - the card editor registered with a deck view registry (LWRegisterCardEditor), each of its views
//   getting the button that opens the cover sheet in its cover sidebar page. The application, its
//   screenshot tool, the tests' start and the benchmarks register the editor this way, so every
//   deck window has the same editor;
// - the cover's developer tools for the debug menu: Produce Shadow Icons… (the cover icon files,
//   LWCoverProducerPanels), Produce Cover Stylesheet… (the card page's cover style sheet) and
//   Export Thumbnail Cover Images… (the deck file type's pictures, LWThumbnailCoverIconProducer),
//   each asking for a place over the menu's window.
// Main thread only.

#include <QList>

class LWDeckViewRegistry;
struct LWDeveloperCommand;

void LWRegisterCardEditorWithCover(LWDeckViewRegistry& registry);
QList<LWDeveloperCommand> LWCoverDeveloperCommands();
