/*
 * Turns each canvas plan into one line of text and compares it with the line expected for a launch
 * situation or a menu action. The startup plan depends on four flags, the menu plan on the action
 * and on whether a canvas is already open. Both may give no plan at all, which has its own word.
 * Because the text holds the run flags, the page order and the page settings together, a change to
 * one of them breaks the comparison.
 */
#include "LWCanvasPlan.h"

#include <gtest/gtest.h>

namespace {

// One line per plan: "modal stop|kept: page page ...", each page as kind, then its settings.
std::string describe(const std::optional<LWCanvasPlan>& plan)
{
    // An absent plan reads "none", while a plan without run flags still begins with a colon, so
    // the two cannot be mixed up.
    if (!plan)
        return "none";
    QStringList words;
    if (plan->runsModally)
        words << QStringLiteral("modal");
    if (plan->stopModalSessionOnClose)
        words << QStringLiteral("stop");
    if (plan->keptAsWelcomeController)
        words << QStringLiteral("kept");
    QString text = words.join(QLatin1Char(' ')) + QLatin1Char(':');
    for (const LWCanvasPagePlan& page : plan->pages) {
        // There is no default case: a page kind without a word here would add nothing to the text
        // and could be told only by its settings.
        switch (page.kind) {
        case LWCanvasPageKind::WhatsNew:
            text += QStringLiteral(" whatsnew");
            break;
        case LWCanvasPageKind::DataStoreUpgrade_v2_to_g3:
            text += QStringLiteral(" upgrade");
            break;
        case LWCanvasPageKind::Welcome:
            text += QStringLiteral(" welcome");
            break;
        case LWCanvasPageKind::FirstLaunchSlides:
            text += QStringLiteral(" slides");
            break;
        }
        if (page.canUserCloseWindow)
            text += QStringLiteral("(closable)");
        // Dot counts of zero are left out, so a page without extra dots reads as its bare kind.
        if (page.numberOfFollowUpDots)
            text += QStringLiteral("(+%1)").arg(page.numberOfFollowUpDots);
        if (page.numberOfPrefixDots)
            text += QStringLiteral("(%1+)").arg(page.numberOfPrefixDots);
        // The subtitle is printed only along with a title. A title without one ends in a bare
        // slash, as in "(Title/)".
        if (page.customTitleKey)
            text += QStringLiteral("(%1/%2)").arg(*page.customTitleKey, page.customSubtitleKey.value_or(QString()));
    }
    return text.toStdString();
}

TEST(LWCanvasPlanTests, StartupCanvasOverEveryLaunchSituation)
{
    const std::string firstLaunch
        = "kept: slides(closable) welcome(closable)(FirstLaunchLastSlideTitle/FirstLaunchLastSlideSubtitle)";
    const std::string welcomeAfterWhatsNew
        = "welcome(closable)(WelcomeTitleAfterShowingWhatsNewIn20/WelcomeSubtitleAfterShowingWhatsNewIn20)";
    // The flags stand in the order in which the plan function takes them. All four are bool, so
    // two swapped columns would compile and only show up as wrong plans.
    struct Case {
        bool upgrade, first, shown, welcome;
        std::string plan;
    };
    // Where the what's-new page still has to be shown before an upgrade, it carries 3 dots for
    // what follows and the upgrade page 9 for what came before. Once it has been shown, the
    // upgrade comes first and has neither count.
    const Case cases[] = {
        // Decks waiting for their upgrade: modal, whatever the first-launch state.
        { true, false, false, true, "modal stop: whatsnew(+3) upgrade(9+) " + welcomeAfterWhatsNew },
        { true, false, false, false, "modal stop: whatsnew(+3) upgrade(9+)" },
        { true, false, true, true, "modal stop: upgrade welcome(closable)" },
        { true, false, true, false, "modal stop: upgrade" },
        { true, true, false, true, "modal stop: whatsnew(+3) upgrade(9+) " + welcomeAfterWhatsNew },
        { true, true, true, false, "modal stop: upgrade" },
        // First launch: the slides and the welcome page, even with the welcome page turned off.
        { false, true, false, true, firstLaunch },
        { false, true, false, false, firstLaunch },
        { false, true, true, false, firstLaunch },
        // Later launches.
        { false, false, false, true, "kept: whatsnew " + welcomeAfterWhatsNew },
        { false, false, false, false, "kept: whatsnew" },
        { false, false, true, true, "kept: welcome(closable)" },
        { false, false, true, false, "none" },
    };
    for (const Case& c : cases) {
        // Puts the four flags into a failure message, since the rows share one comparison and
        // would otherwise look alike.
        SCOPED_TRACE(testing::Message() << "upgrade " << c.upgrade << " first " << c.first << " shown " << c.shown
                                        << " welcome " << c.welcome);
        EXPECT_EQ(describe(LWStartupCanvasPlan({ c.upgrade, c.first, c.shown, c.welcome })), c.plan);
    }
}

TEST(LWCanvasPlanTests, MenuActionsOpenTheirCanvasOnlyWhenNoneIsOpen)
{
    using A = LWCanvasMenuAction;
    // The plans from the menu are kept and not modal, the upgrade included, unlike the upgrade at
    // startup, which is "modal stop". The upgrade page is also the one here that the user can't
    // close.
    EXPECT_EQ(describe(LWCanvasPlanForMenuAction(A::ShowWelcomeRecentDecksWindow, false)), "kept: welcome(closable)");
    EXPECT_EQ(describe(LWCanvasPlanForMenuAction(A::ShowReleaseNotes, false)), "kept: whatsnew(closable)");
    EXPECT_EQ(
        describe(LWCanvasPlanForMenuAction(A::StartUserInitiatedDataStoreUpgrade_v2_to_g3, false)), "kept: upgrade");
    for (A action :
        { A::ShowWelcomeRecentDecksWindow, A::ShowReleaseNotes, A::StartUserInitiatedDataStoreUpgrade_v2_to_g3 })
        EXPECT_EQ(LWCanvasPlanForMenuAction(action, true), std::nullopt);
}

} // namespace
