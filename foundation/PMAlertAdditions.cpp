/*
 * Both factories fill an AlertContent and leave building the message box to makeAlert, so they
 * differ only in the button titles they pass.
 */
#include "PMAlertAdditions.h"

QMessageBox* pmAlertWithMessageTextFirstButton(const QString& messageText, const QString& firstButton,
    const std::optional<QString>& informativeText, QWidget* parent)
{
    AlertContent content;
    content.messageText = messageText;
    content.informativeText = informativeText.value_or(QString());
    content.buttonTitles = QStringList { firstButton };
    return makeAlert(content, parent);
}

QMessageBox* pmAlertWithMessageTextFirstButtonSecondButton(const QString& messageText, const QString& firstButton,
    const QString& secondButton, const std::optional<QString>& informativeText, QWidget* parent)
{
    AlertContent content;
    content.messageText = messageText;
    content.informativeText = informativeText.value_or(QString());
    // The order matters: the first title's button answers 1000, the second's 1001, and callers
    // tell them apart by that.
    content.buttonTitles = QStringList { firstButton, secondButton };
    return makeAlert(content, parent);
}
