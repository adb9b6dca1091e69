#pragma once
// Wires the ratings view into the application: registers LWRatingsOutlineViewController as the view
// of its class name with a deck view registry. The application calls it once at start-up, before any
// deck window opens. Main thread only.

class LWDeckViewRegistry;

void LWRegisterRatingsView(LWDeckViewRegistry& registry);
