#pragma once
// The application's side of the web welcome window (PMWelcomeWindow): its page
// "welcome/pmwelcome-window.html" and texts, compiled in and served through the application's page
// scheme under the card page's content policy, with the bridge object published in the page's script
// world.
//
// Main thread.

#include "PMWelcomeWindow.h"

PMWelcomeWindowPages LWWelcomeWindowPages();
