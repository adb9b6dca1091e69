#pragma once
// DocumentSheet: a question shown as a sheet of a document window, as one of the document's
// activities. It waits behind the document's running and queued saves and activities, then shows
// (the call returns while the sheet shows), and the activity lasts until the sheet has its answer,
// so later saves and activities wait for it. This is the one way the application runs a dialog or an
// alert as an activity of a document.
//
// begin(document, dialog): a dialog, opened window-modal (open(), not exec()). The activity ends
// exactly once: when the dialog finishes (accepted, rejected, closed), or when it is destroyed
// without finishing (its window went away). `finished` gets the dialog's result (QDialog::Rejected
// when it was destroyed) and runs before the activity ends, while the dialog still exists unless it
// was destroyed. The sheet takes the dialog and deletes it after it finished, or at once when the
// document closes before the sheet could show. The dialog's parent is the window it covers; give it
// one, or it is application-modal.
//
// beginPresented(document, present): whatever `present` shows when the turn comes (an alert, a fake
// in tests). `present` gets `answered`, to be called once with the response (later, or before
// `present` returns); further calls are ignored. A presenter that shows nothing returns false: the
// activity then ends at once without calling `finished`. Without a document (null) nothing is
// waited for and `present` runs at once. When the document closes before the turn came, `present`
// never runs and `finished` is not called.
//
// Main thread only.

#include <functional>

class Document;
class QDialog;

class DocumentSheet {
public:
    using Answered = std::function<void(int response)>;
    using Presenter = std::function<bool(Answered answered)>;

    static void begin(Document& document, QDialog* dialog, std::function<void(int result)> finished = {});
    static void beginPresented(Document* document, Presenter present, std::function<void(int response)> finished = {});
};
