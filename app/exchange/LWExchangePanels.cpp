/*
 * Builds the real sheets behind the replaceable functions: two file dialogs that share one way of
 * opening and answering, and an error alert. Opening a file dialog returns at once, and the choice
 * arrives later through the callback. Callers reach the functions through one shared, changeable
 * instance, so replacing a member affects every later use of it.
 */
#include "LWExchangePanels.h"

#include "Alert.h"
#include "PanelFolders.h"

#include <QFileDialog>
#include <QObject>

namespace {

// The panel must come from new, because it deletes itself on closing. finished is emitted for both
// accepting and cancelling, so one connection covers both answers.
void runFileDialog(QFileDialog* panel, LWExchangePanels::PathChosen chosen)
{
    PanelFolders::follow(panel);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, chosen = std::move(chosen)](int result) {
        const QStringList files = panel->selectedFiles();
        // The result is tested as well as the list, since a cancelled dialog can still report a
        // selection. Accepted with "/a/b.csv" gives that path; rejected gives nullopt.
        chosen(result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.first()) : std::nullopt);
    });
    panel->open();
}

} // namespace

LWExchangePanels LWExchangePanels::standard()
{
    LWExchangePanels panels;
    panels.chooseFileToOpen = [](QWidget* window, const QString& prompt, const QStringList& suffixes,
                                  PathChosen chosen) {
        auto* panel = new QFileDialog(window);
        panel->setFileMode(QFileDialog::ExistingFile);
        QStringList patterns;
        // csv, tsv and txt become "*.csv *.tsv *.txt", the space-separated form Qt expects inside
        // the filter's parentheses.
        for (const QString& suffix : suffixes)
            patterns << QStringLiteral("*.") + suffix;
        panel->setNameFilter(QObject::tr("Text files (%1)").arg(patterns.join(QLatin1Char(' '))));
        panel->setLabelText(QFileDialog::Accept, prompt);
        runFileDialog(panel, std::move(chosen));
    };
    panels.chooseSavePath = [](QWidget* window, const QString& prompt, const QString& suffix,
                                const QString& proposedName, PathChosen chosen) {
        auto* panel = new QFileDialog(window);
        panel->setAcceptMode(QFileDialog::AcceptSave);
        panel->setFileMode(QFileDialog::AnyFile);
        panel->setNameFilter(QStringLiteral("*.") + suffix);
        // Completes a name typed without an extension: "cards" becomes "cards.tsv" when the suffix
        // is tsv.
        panel->setDefaultSuffix(suffix);
        panel->selectFile(proposedName);
        panel->setLabelText(QFileDialog::Accept, prompt);
        runFileDialog(panel, std::move(chosen));
    };
    panels.presentError = [](QWidget* window, const Error& error, std::function<void()> dismissed) {
        AlertContent content;
        content.messageText = error.localizedDescription().value_or(QObject::tr("The operation couldn’t be completed."));
        content.informativeText = error.localizedRecoverySuggestion().value_or(QString());
        // The button code is dropped, and an empty callback is skipped because calling an empty
        // std::function throws.
        beginAlertSheet(makeAlert(content, window), [dismissed = std::move(dismissed)](int) {
            if (dismissed)
                dismissed();
        });
    };
    return panels;
}

LWExchangePanels& LWExchangePanels::shared()
{
    static LWExchangePanels panels = standard();
    return panels;
}
