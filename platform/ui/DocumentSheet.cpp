#include "DocumentSheet.h"

#include "Document.h"

#include <QDialog>
#include <QPointer>
#include <memory>

namespace {

// Shared by the queued activity and the dialog's connections; deletes a dialog that never showed.
struct Sheet {
    QPointer<QDialog> dialog;
    std::function<void(int)> finished;
    DocumentActivityQueue::CompletionHandler endActivity;
    bool opened = false;
    bool ended = false;

    ~Sheet()
    {
        if (!opened)
            delete dialog.data();
    }

    // `dialogDestroyed`: called from the dialog's destruction, when it must not be touched any more
    // (QWidget announces it before the weak pointer lets go).
    void end(int result, bool dialogDestroyed = false)
    {
        if (ended)
            return;
        ended = true;
        if (finished)
            finished(result);
        if (endActivity)
            endActivity();
        if (!dialogDestroyed && dialog)
            dialog->deleteLater();
    }
};

} // namespace

void DocumentSheet::begin(Document& document, QDialog* dialog, std::function<void(int result)> finished)
{
    auto sheet = std::make_shared<Sheet>();
    sheet->dialog = dialog;
    sheet->finished = std::move(finished);
    document.performActivityWithSynchronousWaiting(true, [sheet](DocumentActivityQueue::CompletionHandler done) {
        sheet->endActivity = std::move(done);
        if (!sheet->dialog) {
            sheet->end(QDialog::Rejected);
            return;
        }
        sheet->opened = true;
        QDialog* dialog = sheet->dialog;
        QObject::connect(dialog, &QDialog::finished, dialog, [sheet](int result) { sheet->end(result); });
        // A dialog deleted with its window never finishes.
        QObject::connect(dialog, &QObject::destroyed, [sheet] { sheet->end(QDialog::Rejected, true); });
        dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->open();
    });
}
