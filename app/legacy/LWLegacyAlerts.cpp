/*
 * Builds the critical alert shown when a deck upgrade fails, and keeps the list of folders whose
 * upgrade the user has declined. Whether a stopAsking callback is given decides between a
 * two-button and a three-button alert; the response code then picks what runs before the
 * completion. Storing and looking up a declined folder both go through the same path key.
 */
#include "LWLegacyAlerts.h"

#include "PMAlertAdditions.h"
#include "PMCustomerSupportController.h"
#include "PMLogger.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QString folderKey(const QString& folder)
{
    // Makes the path absolute and tidies it, so "/data/decks/" and "/data/./decks" both become
    // "/data/decks". Symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

void LWBeginUpgradeFailureAlert(QWidget* window, const QString& title, const QString& supportButton,
    const QString& message, const QString& mailMessage, std::function<void()> completion, std::function<void()> stopAsking)
{
    QMessageBox* alert = stopAsking
        ? pmAlertWithMessageTextFirstButtonSecondButtonThirdButton(
            title, QObject::tr("Skip for Now"), supportButton, QObject::tr("Don't Ask Again"), message, window)
        : pmAlertWithMessageTextFirstButtonSecondButton(title, QStringLiteral("OK"), supportButton, message, window);
    alert->setIcon(QMessageBox::Critical);
    alert->setObjectName(QStringLiteral("upgradeFailureAlert"));
    beginAlertSheet(alert,
        [mailMessage, completion = std::move(completion), stopAsking = std::move(stopAsking)](int response) {
            // 1001 is the second button, support in both layouts; 1002 is the third, which only
            // the three-button alert has.
            if (response == 1001) {
                PMCustomerSupportController support;
                support.reportErrorWithLogEntries(PMLogger::sharedInstance().messageBacklog(), mailMessage);
            }
            if (response == 1002 && stopAsking)
                stopAsking();
            if (completion)
                completion();
        });
}

bool LWLegacyFolderIsDeclined(const UserDefaults& defaults, const QString& key, const QString& folder)
{
    const QVariantList declined = defaults.arrayForKey(key).value_or(QVariantList {});
    return declined.contains(folderKey(folder));
}

void LWLegacyDeclineFolder(UserDefaults& defaults, const QString& key, const QString& folder)
{
    QVariantList declined = defaults.arrayForKey(key).value_or(QVariantList {});
    if (declined.contains(folderKey(folder)))
        return;
    declined << folderKey(folder);
    defaults.setObject(key, declined);
}
