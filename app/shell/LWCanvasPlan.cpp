/*
 * Three builders share one assembler: LWCanvasPlanIncludeWhatsNewIn20 appends the requested pages
 * in a fixed order and sets the dots and titles that depend on which pages appear together. The
 * start-up and menu functions choose its arguments, or build their pages directly, and then set
 * the canvas-wide flags on the result. There is no shared state, so a plan depends only on the
 * arguments.
 */
#include "LWCanvasPlan.h"

namespace {

LWCanvasPagePlan closablePage(LWCanvasPageKind kind)
{
    LWCanvasPagePlan page;
    page.kind = kind;
    page.canUserCloseWindow = true;
    return page;
}

} // namespace

std::optional<LWCanvasPlan> LWCanvasPlanIncludeWhatsNewIn20(bool whatsNew, bool dataStoreUpgrade, bool recentDecks)
{
    LWCanvasPlan plan;
    // The what's-new page and the upgrade page keep the window open until they complete.
    if (whatsNew) {
        LWCanvasPagePlan page;
        page.kind = LWCanvasPageKind::WhatsNew;
        // With both pages, what's new has 9 dots of its own plus 3 after, and the upgrade page 9
        // before plus its own 3, so the row stays at 12 across the page change.
        if (dataStoreUpgrade)
            page.numberOfFollowUpDots = kLWDataStoreUpgradeNumberOfSteps;
        plan.pages << page;
    }
    if (dataStoreUpgrade) {
        LWCanvasPagePlan page;
        page.kind = LWCanvasPageKind::DataStoreUpgrade_v2_to_g3;
        // Both pages then share one row of dots.
        if (whatsNew)
            page.numberOfPrefixDots = kLWWhatsNewNumberOfSlides;
        plan.pages << page;
    }
    if (recentDecks) {
        LWCanvasPagePlan page = closablePage(LWCanvasPageKind::Welcome);
        if (whatsNew) {
            page.customTitleKey = QStringLiteral("WelcomeTitleAfterShowingWhatsNewIn20");
            page.customSubtitleKey = QStringLiteral("WelcomeSubtitleAfterShowingWhatsNewIn20");
        }
        plan.pages << page;
    }
    // An empty plan becomes nullopt here, which keeps the rule that a plan's pages are never
    // empty.
    if (plan.pages.isEmpty())
        return std::nullopt;
    return plan;
}

LWCanvasPlan LWFirstLaunchSlidesCanvasPlan()
{
    LWCanvasPlan plan;
    plan.pages << closablePage(LWCanvasPageKind::FirstLaunchSlides);
    LWCanvasPagePlan welcome = closablePage(LWCanvasPageKind::Welcome);
    welcome.customTitleKey = QStringLiteral("FirstLaunchLastSlideTitle");
    welcome.customSubtitleKey = QStringLiteral("FirstLaunchLastSlideSubtitle");
    plan.pages << welcome;
    return plan;
}

std::optional<LWCanvasPlan> LWStartupCanvasPlan(const LWStartupCanvasInputs& inputs)
{
    // Tested before isFirstLaunch, so a pending upgrade wins and the first-launch slides are
    // skipped.
    if (inputs.needsToUpgrade) {
        // Always holds the upgrade page, so never nothing.
        std::optional<LWCanvasPlan> plan
            = LWCanvasPlanIncludeWhatsNewIn20(!inputs.didShowWhatsNewIn20, true, inputs.showWelcomeRecentDecks);
        plan->runsModally = true;
        plan->stopModalSessionOnClose = true;
        return plan;
    }
    // The welcome page belongs to the first launch whatever the welcome setting says.
    std::optional<LWCanvasPlan> plan = inputs.isFirstLaunch
        ? LWFirstLaunchSlidesCanvasPlan()
        : LWCanvasPlanIncludeWhatsNewIn20(!inputs.didShowWhatsNewIn20, false, inputs.showWelcomeRecentDecks);
    // Empty when, for example, what's new was already shown and the welcome page is switched off.
    if (plan)
        plan->keptAsWelcomeController = true;
    return plan;
}

std::optional<LWCanvasPlan> LWCanvasPlanForMenuAction(LWCanvasMenuAction action, bool welcomeCanvasIsOpen)
{
    if (welcomeCanvasIsOpen)
        return std::nullopt;
    LWCanvasPlan plan;
    switch (action) {
    case LWCanvasMenuAction::ShowWelcomeRecentDecksWindow:
        plan.pages << closablePage(LWCanvasPageKind::Welcome);
        break;
    case LWCanvasMenuAction::ShowReleaseNotes:
        plan.pages << closablePage(LWCanvasPageKind::WhatsNew);
        break;
    case LWCanvasMenuAction::StartUserInitiatedDataStoreUpgrade_v2_to_g3:
        // The dereference relies on the second argument being true, which guarantees one page.
        // That page keeps canUserCloseWindow false, unlike the two cases above.
        plan = *LWCanvasPlanIncludeWhatsNewIn20(false, true, false);
        break;
    }
    // Must follow the switch: the upgrade case assigns the whole plan and would overwrite a flag
    // set earlier.
    plan.keptAsWelcomeController = true;
    return plan;
}
