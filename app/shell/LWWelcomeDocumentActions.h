#pragma once
// LWWelcomeDocumentActions: what the welcome page asks of the application's document handling. The
// page never opens documents itself; the application implements this over its document controller.
//
// Every call comes on the main thread after (or, for openDeckAtPath, just before) the page completed.
// Failures are the implementer's to report (the document framework's alerts); the page ignores them.

#include <QString>

class LWWelcomeDocumentActions {
public:
    virtual ~LWWelcomeDocumentActions() = default;
    // Opens the deck file at `path` and shows it.
    virtual void openDeckAtPath(const QString& path) = 0;
    // Shows the open panel for deck files.
    virtual void showOpenPanel() = 0;
    // Makes and shows a new untitled deck.
    virtual void makeNewDeck() = 0;
    // Opens the deck file at `path` as a new untitled document named `displayName`; the file itself
    // is neither changed nor kept open (the page hands over a copy of its own).
    virtual void openUntitledCopyOf(const QString& path, const QString& displayName) = 0;
};
