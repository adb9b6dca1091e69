#include "LWApplicationLifetime.h"

LWNoVisibleWindowAction LWActionWhenNoWindowIsVisible(const LWNoVisibleWindowSituation& situation)
{
    if (situation.quitRequested)
        return LWNoVisibleWindowAction::Quit;
    if (situation.startupModalSessionRunning)
        return LWNoVisibleWindowAction::KeepRunning;
    // Otherwise a launch without a file and with the welcome page turned off would show nothing at
    // all; the welcome canvas is what the menu bar offers on a desktop that keeps one.
    if (situation.launchFinishedWithoutWindow)
        return LWNoVisibleWindowAction::ShowWelcomeCanvas;
    if (situation.lastClosedWindowWasCanvas)
        return LWNoVisibleWindowAction::Quit;
    return situation.showWelcomeRecentDecks ? LWNoVisibleWindowAction::ShowWelcomeCanvas
                                            : LWNoVisibleWindowAction::Quit;
}
