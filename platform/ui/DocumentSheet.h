#pragma once
// DocumentSheet: a dialog shown as a sheet of a document window, as one of the document's
// activities. It waits behind the document's running and queued saves and activities, then opens
// window-modal (open(), not exec(): the call returns while the sheet shows), and the activity lasts
// until the sheet finishes, so later saves and activities wait for it.
//
// The activity ends exactly once: when the dialog finishes (accepted, rejected, closed), or when it
// is destroyed without finishing (its window went away). `finished` gets the dialog's result
// (QDialog::Rejected when it was destroyed) and runs before the activity ends, while the dialog
// still exists unless it was destroyed.
//
// Ownership: the sheet takes the dialog and deletes it after it finished, or at once when the
// document closes before the sheet could show. The dialog's parent is the window it covers; give it
// one, or it is application-modal. Main thread only.

#include <functional>

class Document;
class QDialog;

class DocumentSheet {
public:
    static void begin(Document& document, QDialog* dialog, std::function<void(int result)> finished = {});
};
