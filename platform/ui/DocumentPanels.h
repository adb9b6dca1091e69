#pragma once
// DocumentPanels: the questions the document windowing asks the user, as replaceable functions, so
// that tests (and other front ends) answer them without dialogs.
//
// Every panel is asynchronous: it returns at once and calls its completion exactly once, later or
// before returning. A panel given a parent window is window-modal on it (open(), never exec(), so
// no nested event loop runs); without a parent it is application-modal.
//
// standard() gives the Qt dialogs: QFileDialog for opening and saving, alerts (Alert.h) for the
// unsaved-changes question and for errors. Main thread only.

#include "Error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

struct DocumentPanels {
    enum class UnsavedChangesChoice { Save, Discard, Cancel };
    // After the document's file changed on disk while the document has unsaved changes.
    enum class ChangedFileChoice { KeepMine, TakeTheirs, SaveMineElsewhere };
    // After a save failed: save elsewhere, close without the changes (closing only), or go on.
    enum class FailedSaveChoice { SaveAs, Discard, Cancel };

    // The chosen files (absolute paths); an empty list when the user cancelled.
    using FilesChosen = std::function<void(const QStringList& paths)>;
    // The chosen path; absent when the user cancelled.
    using PathChosen = std::function<void(const std::optional<QString>& path)>;

    // The open panel: `nameFilters` in QFileDialog's form ("Text (*.txt *.text)").
    std::function<void(QWidget* parent, const QStringList& nameFilters, FilesChosen done)> chooseFilesToOpen;
    // The save panel, starting at `proposedPath` (folder and file name).
    std::function<void(QWidget* parent, const QString& proposedPath, const QStringList& nameFilters, PathChosen done)>
        chooseSavePath;
    // Asked when the last window of an untitled document with changes closes.
    std::function<void(QWidget* parent, const QString& documentName, std::function<void(UnsavedChangesChoice)> done)>
        askToSaveChanges;
    // Shows an error: its description, and its recovery suggestion when it has one.
    std::function<void(QWidget* parent, const Error& error)> presentError;
    // Asked when the file changed on disk (or is gone: `fileGone`, and no TakeTheirs then) while the
    // document has unsaved changes.
    std::function<void(
        QWidget* parent, const QString& documentName, bool fileGone, std::function<void(ChangedFileChoice)> done)>
        askAboutChangedFile;
    // Tells that an autosave failed with `error`; answers SaveAs or Cancel.
    std::function<void(QWidget* parent, const Error& error, std::function<void(FailedSaveChoice)> done)>
        tellAutosaveFailed;
    // Asked before reverting to the saved file; true reverts.
    std::function<void(QWidget* parent, const QString& documentName, std::function<void(bool revert)> done)>
        confirmRevert;
    // Asked when closing cannot save the changes (`error`).
    std::function<void(QWidget* parent, const Error& error, std::function<void(FailedSaveChoice)> done)>
        askAfterFailedSaveOnClose;

    static DocumentPanels standard();
    // This set with each missing function taken from standard().
    DocumentPanels completedWithStandard() const;
};
