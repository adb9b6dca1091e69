#pragma once
// What the application does when no window of it is visible any more.
//
// On Linux an application without a window has no menu bar left to reach it by: it would keep
// running unseen. So once nothing is visible, it either shows the welcome canvas again or quits.
// The start-up canvas's modal session is left alone: the session ends when its window closes and
// start-up goes on from there.
//
// Pure; any thread.

enum class LWNoVisibleWindowAction {
    KeepRunning,
    Quit,
    ShowWelcomeCanvas,
};

struct LWNoVisibleWindowSituation {
    // A modal canvas of start-up is running.
    bool startupModalSessionRunning = false;
    // Launching has just finished and no canvas, deck or alert is showing: a launch with nothing
    // to show (the welcome page turned off, no file given).
    bool launchFinishedWithoutWindow = false;
    // The window that closed last was a canvas (the user closed the welcome page, or its page
    // completed without opening anything).
    bool lastClosedWindowWasCanvas = false;
    // LWShowWelcomeRecentDecks.
    bool showWelcomeRecentDecks = true;
    // The user asked to quit (Quit closes every window first).
    bool quitRequested = false;
};

// Quit when the user asked to; keep running during the start-up modal session; show the welcome canvas at the end of a launch
// that would show nothing; quit when the canvas was the last window; after the last deck window,
// show the welcome canvas while the user keeps it enabled, else quit.
LWNoVisibleWindowAction LWActionWhenNoWindowIsVisible(const LWNoVisibleWindowSituation& situation);
