// LWTableOfContentsViewController: alerts as window-modal message boxes.

#include "LWTableOfContentsViewController.h"

#include <QMessageBox>
#include <QPushButton>

void LWTableOfContentsViewController::presentAlert(
    const LWEditorAlert& alert, std::function<void(int response)> completion)
{
    auto* box = new QMessageBox(window());
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    const QStringList titles = alert.buttonTitles.isEmpty() ? QStringList { tr("OK") } : alert.buttonTitles;
    QList<QAbstractButton*> buttons;
    for (const QString& title : titles)
        buttons << box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    auto* first = static_cast<QPushButton*>(buttons.first());
    auto* last = static_cast<QPushButton*>(buttons.last());
    // A message box always has a default button: for a step that cannot be undone it is the last
    // (the cancelling) one, so that Return never confirms it.
    box->setDefaultButton(alert.firstButtonIsDefault ? first : last);
    box->setEscapeButton(last);

    const int lastResponse = kFirstButtonReturn + int(buttons.size()) - 1;
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, completion = std::move(completion)](int response) {
        if (std::exchange(*answered, true))
            return;
        if (completion)
            completion(response);
    };
    connect(box, &QMessageBox::finished, box, [box, buttons, answer, lastResponse] {
        const qsizetype index = buttons.indexOf(box->clickedButton());
        answer(index < 0 ? lastResponse : kFirstButtonReturn + int(index));
    });
    // Closed with its window before it finished: the activity must still end.
    connect(box, &QObject::destroyed, [answer, lastResponse] { answer(lastResponse); });
    box->open();
}
