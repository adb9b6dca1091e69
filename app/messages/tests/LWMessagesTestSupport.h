#pragma once
// Test helpers for the message pages shown in the canvas.

#include "LWCanvasEmbeddedViewController.h"

// Counts the times an embedded page says it is done.
struct CompletionCounter : LWCanvasEmbeddedViewControllerDelegate {
    int completions = 0;
    void embeddedViewControllerDidComplete(LWCanvasEmbeddedViewController*) override { ++completions; }
};
