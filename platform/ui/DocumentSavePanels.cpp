/*
 * Words the alerts for saving trouble and turns their numeric responses into choices. Each
 * question fills an AlertContent, shows it as a sheet and returns; the completion runs later with
 * the choice that belongs to the clicked button. The order of the button titles therefore has to
 * match the response handling below it. Texts about an Error come from descriptionOf() for the
 * message and informativeTextOf() for the cause and the advice.
 */
#include "DocumentSavePanels.h"

#include "Alert.h"

#include <QCoreApplication>

namespace {

// Uses the same context as the texts in DocumentPanels.cpp, so both files share one group of
// translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("DocumentPanels", text);
}

QString descriptionOf(const Error& error)
{
    return error.localizedDescription().value_or(tr("The document could not be saved."));
}

} // namespace

namespace documentSavePanels {

// Collects up to two paragraphs, cause and advice. An error "Could not save" without a failure
// reason, over an underlying "Disk full" and with the suggestion "Free some space", gives "Disk
// full", a blank line and "Free some space". With neither part the result is empty.
QString informativeTextOf(const Error& error, const QString& ownSuggestion)
{
    std::optional<QString> reason = error.localizedFailureReason();
    if (!reason || reason->trimmed().isEmpty()) {
        // The innermost error says what went wrong in the end.
        const Error* innermost = &error;
        while (innermost->underlyingError())
            innermost = innermost->underlyingError();
        // Without an underlying error the walk ends where it began, and the error's own
        // description would only repeat the message.
        if (innermost != &error)
            reason = innermost->localizedDescription();
    }
    const QString message = error.localizedDescription().value_or(QString());
    QStringList parts;
    // Compared without surrounding white space, so a cause that merely repeats the alert's message
    // is dropped.
    if (reason && !reason->trimmed().isEmpty() && reason->trimmed() != message.trimmed())
        parts << reason->trimmed();
    // The caller's suggestion replaces the error's own; the two are never shown together.
    const QString suggestion
        = ownSuggestion.isEmpty() ? error.localizedRecoverySuggestion().value_or(QString()) : ownSuggestion;
    if (!suggestion.isEmpty())
        parts << suggestion;
    return parts.join(QStringLiteral("\n\n"));
}

using ChangedFileChoice = DocumentPanels::ChangedFileChoice;
using FailedSaveChoice = DocumentPanels::FailedSaveChoice;

void askAboutChangedFile(
    QWidget* parent, const QString& documentName, bool fileGone, std::function<void(ChangedFileChoice)> done)
{
    AlertContent content;
    if (fileGone) {
        content.messageText = tr("The file of “%1” has been moved or deleted.").arg(documentName);
        content.informativeText = tr("Do you want to save your version where the file was, or somewhere else?");
        content.buttonTitles = { tr("&Keep Mine"), tr("&Save Mine Elsewhere…") };
        // Index 1 is the last of two buttons here, and index 2 the last of three below. Escape
        // chooses the last button by default, so Return and Escape agree in both forms.
        content.defaultButtonIndex = 1;
    } else {
        content.messageText = tr("The file of “%1” has been changed by another application.").arg(documentName);
        content.informativeText = tr("Do you want to keep your version and replace theirs, take their version and "
                                     "lose your changes, or save your version somewhere else?");
        content.buttonTitles = { tr("&Keep Mine"), tr("&Take Theirs"), tr("&Save Mine Elsewhere…") };
        content.defaultButtonIndex = 2;
    }
    const bool gone = fileGone;
    beginAlertSheet(makeAlert(content, parent), [done = std::move(done), gone](int response) {
        // The same index means different things in the two forms. Response 1001 gives index 1,
        // which is Take Theirs while the file exists but Save Mine Elsewhere when it is gone; 1002
        // gives index 2 and falls to the last branch.
        const int index = response - kAlertFirstButtonReturn;
        if (index == 0)
            done(ChangedFileChoice::KeepMine);
        else if (index == 1 && !gone)
            done(ChangedFileChoice::TakeTheirs);
        else
            done(ChangedFileChoice::SaveMineElsewhere);
    });
}

void tellAutosaveFailed(QWidget* parent, const Error& error, std::function<void(FailedSaveChoice)> done)
{
    AlertContent content;
    content.messageText = descriptionOf(error);
    content.informativeText = informativeTextOf(error);
    content.buttonTitles = { tr("&Save As…"), tr("OK") };
    // Return and Escape both land on OK, which is answered as Cancel, so the save panel opens only
    // on a deliberate click.
    content.defaultButtonIndex = 1;
    beginAlertSheet(makeAlert(content, parent), [done = std::move(done)](int response) {
        done(response == kAlertFirstButtonReturn ? FailedSaveChoice::SaveAs : FailedSaveChoice::Cancel);
    });
}

void askAfterFailedSaveOnClose(QWidget* parent, const Error& error, std::function<void(FailedSaveChoice)> done)
{
    AlertContent content;
    content.messageText = descriptionOf(error);
    // The advice names the choices offered here, so it takes the place of the error's own recovery
    // suggestion; the cause is still shown.
    content.informativeText
        = informativeTextOf(error, tr("You can save your changes somewhere else, or close without them."));
    // Responses 1000, 1001 and 1002 in this order. Return takes Save As, and Escape takes Cancel
    // as the last button.
    content.buttonTitles = { tr("&Save As…"), tr("&Discard Changes"), tr("&Cancel") };
    beginAlertSheet(makeAlert(content, parent), [done = std::move(done)](int response) {
        switch (response) {
        case kAlertFirstButtonReturn:
            done(FailedSaveChoice::SaveAs);
            break;
        case kAlertSecondButtonReturn:
            done(FailedSaveChoice::Discard);
            break;
        default:
            done(FailedSaveChoice::Cancel);
            break;
        }
    });
}

void confirmRevert(QWidget* parent, const QString& documentName, std::function<void(bool revert)> done)
{
    AlertContent content;
    content.messageText = tr("Revert to the last saved version of “%1”?").arg(documentName);
    content.informativeText = tr("Your current changes will be lost. You can’t undo this.");
    content.buttonTitles = { tr("&Revert"), tr("&Cancel") };
    content.defaultButtonIndex = 1;
    // Only the first button, response 1000, reverts; Cancel and closing the box both give false.
    beginAlertSheet(makeAlert(content, parent),
        [done = std::move(done)](int response) { done(response == kAlertFirstButtonReturn); });
}

} // namespace documentSavePanels
