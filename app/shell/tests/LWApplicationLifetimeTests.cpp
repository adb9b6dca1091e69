/*
 * Runs a table of situations through LWActionWhenNoWindowIsVisible and compares the action chosen
 * for each.
 */
#include "LWApplicationLifetime.h"

#include <gtest/gtest.h>

namespace {

TEST(LWApplicationLifetimeTests, WhatHappensWhenNoWindowIsVisible)
{
    using Action = LWNoVisibleWindowAction;
    struct Case {
        bool modal, launchWithoutWindow, canvasClosedLast, welcomeEnabled;
        Action action;
    };
    // A modal canvas keeps the application running whatever the setting says. A launch without a
    // window shows the canvas even with the page disabled, and a canvas closed last quits even
    // with it enabled. The setting decides the remaining rows.
    const Case cases[] = {
        { true, true, true, false, Action::KeepRunning },
        { true, false, false, true, Action::KeepRunning },
        { false, true, false, false, Action::ShowWelcomeCanvas },
        { false, false, true, true, Action::Quit },
        { false, false, false, true, Action::ShowWelcomeCanvas },
        { false, false, false, false, Action::Quit },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modal << c.launchWithoutWindow << c.canvasClosedLast << c.welcomeEnabled);
        EXPECT_EQ(
            LWActionWhenNoWindowIsVisible({ c.modal, c.launchWithoutWindow, c.canvasClosedLast, c.welcomeEnabled }),
            c.action);
    }
}

} // namespace
