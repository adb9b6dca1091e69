#pragma once
// Wires the study screen into the application: registers LWBetterStudyViewController as the view of
// its class name with a deck view registry, the memorise and typing methods with the shared study
// method registry, and the screen's per-document defaults. The application calls it once at start-up,
// before any deck window opens. Main thread only.

class LWDeckViewRegistry;

void LWRegisterStudyScreen(LWDeckViewRegistry& registry);
