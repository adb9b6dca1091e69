#pragma once
// LWDocumentModalActivity: the base of every task a deck window runs for its document one at a time
// (the text-file import, the web imports, the upload). The deck window controller keeps at most one
// running per window and starts it inside an activity of the document, so it is serialised with
// saving, reverting and the document's other sheets.
//
// performActivityFor(windowController, completion) runs the task: sheets on the controller's window,
// background work behind a progress sheet, cards handed back through the controller's
// addExternalCards (the activity knows the controller as LWDeckWindowServices). Every subclass calls
// `completion` exactly once, on the main thread, when its task is over (at once when the user
// declines a prompt or a panel, else when its sheet has closed); the window controller frees its
// activity place in it. The operation is pure virtual, so no subclass can forget it and keep the
// window's place taken for good.
//
// Ownership: the window controller holds the activity (shared) from its start until the completion
// ran; an activity that uses the progress sheet holds its LWProgressOperationWindowController in
// progressWindowController for as long as it lives. Main thread only.

#include <functional>

class LWDeckWindowServices;

class LWDocumentModalActivity {
public:
    virtual ~LWDocumentModalActivity() = default;

    virtual void performActivityFor(
        LWDeckWindowServices* windowController, std::function<void()> completion)
        = 0;
};
