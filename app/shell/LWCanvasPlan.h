#pragma once
// LWCanvasPlan: which canvas window the application delegate opens, as a value. The start-up
// decision and the canvas menu actions produce plans; whoever builds canvas windows turns a plan
// into an LWCanvasWindowController with one page per entry, in order.
//
// A plan says, per page, the kind and the settings the delegate gives it (closability, progress
// dots, custom title keys), and for the whole canvas whether it runs in a modal session, whether
// closing it ends that session, and whether the delegate keeps it as its welcome canvas (the one
// the menu actions bring to the front instead of opening another).
//
// Pure functions over values; any thread.

#include <QList>
#include <QString>
#include <optional>

enum class LWCanvasPageKind {
    WhatsNew, // LWWhatsNewViewController
    DataStoreUpgrade_v2_to_g3, // LWDataStoreUpgrade_v2_to_g3_ViewController
    Welcome, // LWWelcomeViewController
    FirstLaunchSlides, // LWFirstLaunchSlidesViewController
};

struct LWCanvasPagePlan {
    LWCanvasPageKind kind = LWCanvasPageKind::Welcome;
    bool canUserCloseWindow = false;
    // What's new: dots drawn after its own, for the upgrade page that follows it.
    qint64 numberOfFollowUpDots = 0;
    // Upgrade page: dots drawn before its own, for the what's-new slides before it.
    qint64 numberOfPrefixDots = 0;
    // Welcome page: string-table keys (main bundle, default table) of a title and subtitle that
    // replace its own; nothing keeps the page's own texts.
    std::optional<QString> customTitleKey;
    std::optional<QString> customSubtitleKey;

    bool operator==(const LWCanvasPagePlan&) const = default;
};

struct LWCanvasPlan {
    QList<LWCanvasPagePlan> pages; // never empty
    bool runsModally = false;
    bool stopModalSessionOnClose = false;
    bool keptAsWelcomeController = false;

    bool operator==(const LWCanvasPlan&) const = default;
};

// The number of what's-new slides; the upgrade page that follows continues their row of dots.
inline constexpr qint64 kLWWhatsNewNumberOfSlides = 9;
// The upgrade wizard's own steps, drawn after the what's-new dots.
inline constexpr qint64 kLWDataStoreUpgradeNumberOfSteps = 3;

// The canvas of what's new, the upgrade page and the welcome page, each when asked for, in that
// order; nothing when no page is asked for. Not modal and not kept: callers decide.
std::optional<LWCanvasPlan> LWCanvasPlanIncludeWhatsNewIn20(bool whatsNew, bool dataStoreUpgrade, bool recentDecks);

// The first-launch canvas: the slides, then the welcome page with the first-launch texts.
LWCanvasPlan LWFirstLaunchSlidesCanvasPlan();

// What start-up knows when it picks its canvas.
struct LWStartupCanvasInputs {
    bool needsToUpgrade = false; // version-2 study decks wait for their upgrade
    bool isFirstLaunch = false;
    bool didShowWhatsNewIn20 = false;
    bool showWelcomeRecentDecks = true;
};

// The start-up canvas: while decks wait for their upgrade, a modal canvas that ends its session
// on close and is not kept; otherwise the first-launch canvas on a first launch, else what's new
// (once) and the welcome page (while enabled), kept as the welcome canvas. Nothing when no page
// applies.
std::optional<LWCanvasPlan> LWStartupCanvasPlan(const LWStartupCanvasInputs& inputs);

// The menu actions that open a canvas.
enum class LWCanvasMenuAction {
    ShowWelcomeRecentDecksWindow,
    ShowReleaseNotes,
    StartUserInitiatedDataStoreUpgrade_v2_to_g3,
};

// The canvas a menu action opens, kept as the welcome canvas and never modal; nothing when a
// welcome canvas is open already (the action then only brings that one to the front).
std::optional<LWCanvasPlan> LWCanvasPlanForMenuAction(LWCanvasMenuAction action, bool welcomeCanvasIsOpen);
