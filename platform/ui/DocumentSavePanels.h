#pragma once
// The standard DocumentPanels questions about saving that went wrong: a file changed by someone else,
// a failed autosave, a close that cannot save. Alerts from the alert factory, window-modal on the
// parent (application-modal without). The windowing runs them as document activities. Main thread.

#include "DocumentPanels.h"

namespace documentSavePanels {

// The informative text of an alert about `error`: why it happened (its failure reason, else the
// description of the innermost error under it when that says something else), then `ownSuggestion`,
// or without one the error's recovery suggestion.
QString informativeTextOf(const Error& error, const QString& ownSuggestion = QString());

// "&Keep Mine" / "&Take Theirs" / "&Save Mine Elsewhere…" ("&Take Theirs" left out for a gone file);
// Return and Escape save elsewhere, which loses nothing.
void askAboutChangedFile(QWidget* parent, const QString& documentName, bool fileGone,
    std::function<void(DocumentPanels::ChangedFileChoice)> done);
// The error's texts (its cause too, informativeTextOf), "&Save As…" / "OK" (the default).
void tellAutosaveFailed(
    QWidget* parent, const Error& error, std::function<void(DocumentPanels::FailedSaveChoice)> done);
// The error's texts, "&Save As…" (the default) / "&Discard Changes" / "&Cancel" (Escape).
void askAfterFailedSaveOnClose(
    QWidget* parent, const Error& error, std::function<void(DocumentPanels::FailedSaveChoice)> done);

// "Revert to the last saved version of “X”?", "&Revert" / "&Cancel" (the default: it cannot be undone).
void confirmRevert(QWidget* parent, const QString& documentName, std::function<void(bool revert)> done);

} // namespace documentSavePanels
