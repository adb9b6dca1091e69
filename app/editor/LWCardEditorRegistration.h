#pragma once
// Wires the card editor into the application: registers LWTableOfContentsViewController as the view
// of its class name with a deck view registry, so that deck windows make it without the shell
// knowing the editor's classes. Each new editor view goes through the hook given, where the
// application adds what other capabilities put on it, such as the cover sheet's opening button.
// The application calls it once at start-up, before any deck window opens. Main thread only.

#include <functional>

class LWDeckViewRegistry;
class LWTableOfContentsViewController;

// Runs on each new editor view, before the deck window gets it.
using LWCardEditorViewHook = std::function<void(LWTableOfContentsViewController& view)>;

void LWRegisterCardEditor(LWDeckViewRegistry& registry, LWCardEditorViewHook onEachView = {});
