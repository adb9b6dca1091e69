/*
 * Builds the Qt dialogs behind a set of replaceable question functions and fills the gaps in a set
 * that is only partly replaced. The file choosers are heap-allocated QFileDialogs whose finished
 * signal carries the user's answer to the completion; the unsaved-changes question and the error
 * message are alert sheets, where the numeric response is turned into a choice. standard() joins
 * these local functions with the ones from documentSavePanels. completedWithStandard() then takes
 * from that set whatever the caller left empty.
 */
#include "DocumentPanels.h"

#include "Alert.h"
#include "DocumentSavePanels.h"
#include "PanelFolders.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The context string is part of the translation lookup, so changing it would detach the texts
// below from their translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("DocumentPanels", text);
}

// Window-modal on a parent, application-modal without; deleted once it has finished.
void openModeless(QDialog* dialog, QWidget* parent)
{
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Nothing else here deletes the dialog. Qt defers this deletion to the event loop, so the
    // finished handlers can still read the selection.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void chooseFilesToOpen(QWidget* parent, const QStringList& nameFilters, DocumentPanels::FilesChosen done)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(nameFilters);
    PanelFolders::follow(dialog);
    // The dialog is also the context object, so the connection ends with it and the captured
    // pointer is valid whenever the handler runs. Cancelling is reported as an empty list.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    openModeless(dialog, parent);
}

void chooseSavePath(
    QWidget* parent, const QString& proposedPath, const QStringList& nameFilters, DocumentPanels::PathChosen done)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(nameFilters);
    // The proposed path is taken apart here: "/home/a/Talk.deck" gives the folder "/home/a", the
    // name "Talk.deck" and the suffix "deck".
    const QFileInfo proposed(proposedPath);
    PanelFolders::follow(dialog);
    // Set after follow(), so the folder of the proposed path has the last word on where the panel
    // starts.
    dialog->setDirectory(proposed.absolutePath());
    dialog->selectFile(proposed.fileName());
    // With the suffix "deck", a typed name "Talk" comes back as "Talk.deck"; a proposal without a
    // suffix leaves typed names as they are.
    if (!proposed.suffix().isEmpty())
        dialog->setDefaultSuffix(proposed.suffix());
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        // The selection may hold a name even after a cancel, so the result is tested as well as
        // the list.
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            done(files.first());
        else
            done(std::nullopt);
    });
    openModeless(dialog, parent);
}

void askToSaveChanges(
    QWidget* parent, const QString& documentName, std::function<void(DocumentPanels::UnsavedChangesChoice)> done)
{
    AlertContent content;
    content.messageText = tr("Do you want to save the changes made to the document “%1”?").arg(documentName);
    content.informativeText = tr("Your changes will be lost if you don’t save them.");
    // The order is tied to the switch below: Save answers 1000, Don’t Save 1001 and Cancel 1002.
    // The default button stays at index 0, so Return saves.
    content.buttonTitles = { tr("&Save"), tr("&Don’t Save"), tr("&Cancel") };
    // Escape and closing the box (the last button) cancel.
    beginAlertSheet(makeAlert(content, parent), [done = std::move(done)](int response) {
        switch (response) {
        case kAlertFirstButtonReturn:
            done(DocumentPanels::UnsavedChangesChoice::Save);
            break;
        case kAlertSecondButtonReturn:
            done(DocumentPanels::UnsavedChangesChoice::Discard);
            break;
        // Whatever is not one of the first two buttons counts as Cancel, so an unexpected response
        // never discards changes.
        default:
            done(DocumentPanels::UnsavedChangesChoice::Cancel);
            break;
        }
    });
}

void presentError(QWidget* parent, const Error& error)
{
    AlertContent content;
    content.messageText = error.localizedDescription().value_or(tr("The operation couldn’t be completed."));
    content.informativeText = documentSavePanels::informativeTextOf(error);
    // No button titles and no completion: the box gets its single OK button and nobody waits for
    // the answer.
    beginAlertSheet(makeAlert(content, parent));
}

} // namespace

DocumentPanels DocumentPanels::standard()
{
    DocumentPanels panels;
    // The leading :: is needed: inside this member function the plain name would find the struct's
    // own field instead of the local function.
    panels.chooseFilesToOpen = &::chooseFilesToOpen;
    panels.chooseSavePath = &::chooseSavePath;
    panels.askToSaveChanges = &::askToSaveChanges;
    panels.presentError = &::presentError;
    panels.askAboutChangedFile = &documentSavePanels::askAboutChangedFile;
    panels.tellAutosaveFailed = &documentSavePanels::tellAutosaveFailed;
    panels.askAfterFailedSaveOnClose = &documentSavePanels::askAfterFailedSaveOnClose;
    panels.confirmRevert = &documentSavePanels::confirmRevert;
    return panels;
}

// Works on a copy, so the set it is called on stays as it was. A function added to the struct
// needs a line both here and in standard(); calling one left empty throws std::bad_function_call.
DocumentPanels DocumentPanels::completedWithStandard() const
{
    DocumentPanels panels = *this;
    const DocumentPanels fallback = standard();
    if (!panels.chooseFilesToOpen)
        panels.chooseFilesToOpen = fallback.chooseFilesToOpen;
    if (!panels.chooseSavePath)
        panels.chooseSavePath = fallback.chooseSavePath;
    if (!panels.askToSaveChanges)
        panels.askToSaveChanges = fallback.askToSaveChanges;
    if (!panels.presentError)
        panels.presentError = fallback.presentError;
    if (!panels.askAboutChangedFile)
        panels.askAboutChangedFile = fallback.askAboutChangedFile;
    if (!panels.tellAutosaveFailed)
        panels.tellAutosaveFailed = fallback.tellAutosaveFailed;
    if (!panels.askAfterFailedSaveOnClose)
        panels.askAfterFailedSaveOnClose = fallback.askAfterFailedSaveOnClose;
    if (!panels.confirmRevert)
        panels.confirmRevert = fallback.confirmRevert;
    return panels;
}
