#pragma once
// LWDeckWindowShell: the parts of a deck window that switching views changes: the view picker's
// selected segment, the content view and the focus. The window controller switches views through
// it alone, so the switch runs against a recording stand-in as well as against the real window
// (LWFlashcardsDocumentWindow). Main thread only.

class LWDeckRepresentationViewController;
class QWidget;

class LWDeckWindowShell {
public:
    virtual ~LWDeckWindowShell() = default;

    // 0 editor, 1 ratings, 2 study; -1 selects no segment.
    virtual void setSelectedSegment(int segment) = 0;
    // Shows the view as the window's content; earlier content views stay alive (they are cached).
    virtual void setContentView(LWDeckRepresentationViewController* view) = 0;
    // Gives the focus to `responder`; nullptr leaves it to the window itself.
    virtual void makeFirstResponder(QWidget* responder) = 0;
    // The study segment shows its second icon (stop) or its first (study).
    virtual void setStudySegmentShowsSecondaryIcon(bool secondary) = 0;
};
