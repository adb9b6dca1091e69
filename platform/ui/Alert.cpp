/*
 * Builds message boxes and turns the chosen button into a number: kAlertFirstButtonReturn for the
 * first title, one more for each that follows. makeAlert stores the buttons on the box in title
 * order, and the response functions count in that list, so they need a box made by it.
 */
#include "Alert.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace {
const char* const kButtonsProperty = "lwAlertButtons";

QList<QAbstractButton*> alertButtons(QMessageBox* box)
{
    return box->property(kButtonsProperty).value<QList<QAbstractButton*>>();
}

int escapeResponse(QMessageBox* box)
{
    const QList<QAbstractButton*> buttons = alertButtons(box);
    const qsizetype index = buttons.indexOf(box->escapeButton());
    // Falls back to the last button, as makeAlert does for a negative index.
    return kAlertFirstButtonReturn + int(index < 0 ? buttons.size() - 1 : index);
}
} // namespace

QMessageBox* makeAlert(const AlertContent& content, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(content.icon);
    box->setTextFormat(Qt::PlainText);
    box->setText(content.messageText);
    box->setInformativeText(content.informativeText);
    // The informative label otherwise guesses rich text on its own.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);

    const QStringList titles = content.buttonTitles.isEmpty() ? QStringList { QMessageBox::tr("&OK") } : content.buttonTitles;
    QList<QAbstractButton*> buttons;
    for (const QString& title : titles)
        buttons << box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    box->setProperty(kButtonsProperty, QVariant::fromValue(buttons));

    const auto at = [&buttons](int index) {
        // With three titles, 1 gives the second button, and both -1 and 7 give the third. The list
        // is never empty, because missing titles were replaced by OK.
        return static_cast<QPushButton*>(buttons.value(index < 0 ? buttons.size() - 1 : index, buttons.last()));
    };
    box->setDefaultButton(at(content.defaultButtonIndex));
    box->setEscapeButton(at(content.escapeButtonIndex));
    return box;
}

int alertResponse(QMessageBox* box)
{
    const qsizetype index = alertButtons(box).indexOf(box->clickedButton());
    return index < 0 ? escapeResponse(box) : kAlertFirstButtonReturn + int(index);
}

void beginAlertSheet(QMessageBox* box, std::function<void(int response)> completion)
{
    box->setWindowModality(box->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Both connections below hold their own copy of answer, so the flag is shared to let only the
    // first one report.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, completion = std::move(completion)](int response) {
        if (std::exchange(*answered, true))
            return;
        if (completion)
            completion(response);
    };
    // Worked out now, because destroyed is emitted when the QMessageBox part of the object is
    // already gone.
    const int closedResponse = escapeResponse(box);
    QObject::connect(box, &QDialog::finished, box, [box, answer] { answer(alertResponse(box)); });
    // Destroyed with its window before it finished: the caller still hears of it.
    QObject::connect(box, &QObject::destroyed, [answer, closedResponse] { answer(closedResponse); });
    box->open();
}

int runAlertModal(QMessageBox* box)
{
    // Takes over the box and deletes it on return, after the response has been read.
    std::unique_ptr<QMessageBox> owned(box);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    return alertResponse(box);
}
