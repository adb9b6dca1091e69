#include "LWLegacyAlerts.h"

#include "PMAlertAdditions.h"
#include "PMCustomerSupportController.h"
#include "PMLogger.h"

#include <QMessageBox>

void LWBeginUpgradeFailureAlert(QWidget* window, const QString& title, const QString& supportButton,
    const QString& message, const QString& mailMessage, std::function<void()> completion)
{
    QMessageBox* alert
        = pmAlertWithMessageTextFirstButtonSecondButton(title, QStringLiteral("OK"), supportButton, message, window);
    alert->setIcon(QMessageBox::Critical);
    alert->setObjectName(QStringLiteral("upgradeFailureAlert"));
    beginAlertSheet(alert, [mailMessage, completion = std::move(completion)](int response) {
        if (response == 1001) {
            PMCustomerSupportController support;
            support.reportErrorWithLogEntries(PMLogger::sharedInstance().messageBacklog(), mailMessage);
        }
        if (completion)
            completion();
    });
}
