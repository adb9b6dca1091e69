#pragma once
// LWAppDelegateUI: the windows and services that start-up drives but does not build itself: canvas
// windows, the version-1 upgrade window, the debug menu item, the message centre, deck windows.
// The application's wiring implements it over the real windows; tests implement it with fakes.
//
// Held by reference by LWAppDelegate, never owned. Main thread only.

#include "LWCanvasPlan.h"

#include <QString>
#include <functional>

class QObject;

class LWAppDelegateUI {
public:
    virtual ~LWAppDelegateUI() = default;

    // Runs the version-1 upgrade window (LWDataStoreUpgrade_v1_to_v2_WindowController with the
    // version-1 data folder and the target folder "decks") in a modal session and returns when the
    // window has ended it.
    virtual void runDataStoreUpgrade_v1_to_v2(
        const QString& versionOneApplicationDataFolderPath, const QString& versionTwoDeckDocumentsStorePath)
        = 0;

    // Builds the canvas of `plan` (plan.runsModally is true) and runs its window in a modal session
    // until the window has closed.
    virtual void runCanvasModally(const LWCanvasPlan& plan) = 0;

    // Builds the canvas of `plan` and shows it without a modal session (showWindowWithCompletion-
    // Handler). Answers its controller, or nullptr when nothing could be shown. `didClose` must be
    // called once, when its window has closed: the delegate then forgets the canvas, so a menu
    // action right after never brings back a closed window.
    virtual QObject* showCanvas(const LWCanvasPlan& plan, std::function<void()> didClose) = 0;

    // Brings the canvas that showCanvas answered to the front (showWindow:).
    virtual void bringCanvasToFront(QObject* canvas) = 0;

    // Unhides the debug menu's item.
    virtual void showDebugMenuItem() = 0;

    // Whether a deck window of an open document shows its study screen (none without windows).
    virtual bool hasAtLeastOneDocumentWindowInStudyMode() const { return false; }

    // Creates the message centre on the configured message list and starts loading it.
    virtual void createMessageCenter() = 0;
    // Makes the unread count of the inbox item follow the message centre's due messages from now
    // on. Called once, some seconds after launching (LWAppDelegate::kUnreadMessagesBindingDelay).
    virtual void bindUnreadMessagesCount() = 0;

    // Opens the deck file at `path` (an absolute path) and shows its window; failures are reported
    // to the user by the implementation.
    virtual void openDocumentAtPath(const QString& path) = 0;
};
