#pragma once
// LWStudyScreenOperations: what the deck window calls on its study screen besides the operations of
// LWDeckRepresentationViewController. The study screen (LWBetterStudyViewController) derives from
// both; the window finds these operations on the view it made for the study-screen class name.
// Main thread only.

class LWUndoTarget;

class LWStudyScreenOperations {
public:
    virtual ~LWStudyScreenOperations() = default;

    // True while the page shows the summary of the finished or stopped session.
    virtual bool isShowingSessionSummary() const = 0;
    // Starts a new session with the same cards.
    virtual void restartStudySession() = 0;
    // When it has cards, stops the session and shows its summary; otherwise nothing.
    virtual void stopAndShowSessionSummary() = 0;
    // The undo of the study page's text input (Edit ▸ Undo while the study screen shows); not owned.
    virtual LWUndoTarget* webViewUndoManager() = 0;
};
