/*
 * Runs a question as an activity of a document and ends that activity once the answer is in.
 * begin() wraps a dialog in a presenter and hands it to beginPresented(), which queues it on the
 * document. Answers, a destroyed dialog and a presenter that shows nothing all lead to the same
 * shared state, whose end() acts on the first of them.
 */
#include "DocumentSheet.h"

#include "Document.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

namespace {

// Shared by the queued activity and the presenter's answer.
struct Sheet {
    std::function<void(int)> finished;
    DocumentActivityQueue::CompletionHandler endActivity;
    bool ended = false;

    // A missing response: nothing was shown, so nothing is reported.
    void end(std::optional<int> response)
    {
        if (ended)
            return;
        // Set before the callbacks run, so an answer that arrives from inside finished() is
        // ignored.
        ended = true;
        if (response && finished)
            finished(*response);
        // Empty when there was no document to wait for.
        if (endActivity)
            endActivity();
    }
};

// A dialog waiting for its turn; deleted with the presenter when the turn never comes.
struct PendingDialog {
    QPointer<QDialog> dialog;
    bool opened = false;

    ~PendingDialog()
    {
        if (!opened)
            delete dialog.data();
    }
};

} // namespace

void DocumentSheet::beginPresented(Document* document, Presenter present, std::function<void(int response)> finished)
{
    auto sheet = std::make_shared<Sheet>();
    sheet->finished = std::move(finished);
    auto run = [sheet, present = std::move(present)](DocumentActivityQueue::CompletionHandler done) {
        sheet->endActivity = std::move(done);
        const bool shown = present && present([sheet](int response) { sheet->end(response); });
        if (!shown)
            sheet->end(std::nullopt);
    };
    if (document)
        document->performActivityWithSynchronousWaiting(true, std::move(run));
    else
        run({});
}

void DocumentSheet::begin(Document& document, QDialog* dialog, std::function<void(int result)> finished)
{
    auto pending = std::make_shared<PendingDialog>();
    pending->dialog = dialog;
    Presenter present = [pending](Answered answered) {
        QDialog* dialog = pending->dialog;
        if (!dialog) {
            // The dialog went away while it waited. Returning true counts this as answered, so
            // finished still gets Rejected.
            answered(QDialog::Rejected);
            return true;
        }
        // From here on ~PendingDialog leaves the dialog alone; the finished handler deletes it.
        pending->opened = true;
        // The deferred deletion fires destroyed as well; end() drops that second answer.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered](int result) {
            answered(result);
            dialog->deleteLater();
        });
        // A dialog deleted with its window never finishes.
        QObject::connect(dialog, &QObject::destroyed, [answered] { answered(QDialog::Rejected); });
        dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->open();
        return true;
    };
    beginPresented(&document, std::move(present), std::move(finished));
}
