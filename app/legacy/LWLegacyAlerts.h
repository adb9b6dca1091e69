#pragma once
// The failure alert of the deck upgrades: a critical alert with "OK" and a button that composes a
// problem mail to support with the recent log lines, shown as a sheet of `window`. `completion` runs
// once the alert has ended (after the mail, when that button was chosen). Main thread only.
//
// With `stopAsking`, the first button reads "Skip for Now" (the upgrade is offered again at the next
// start) and a third button "Don't Ask Again" runs `stopAsking` before `completion`.
//
// The declined folders: "Don't Ask Again" is remembered per library folder (a list of absolute
// paths under `key`), so declining one library never hides another.

#include <QString>
#include <functional>

class QWidget;
class UserDefaults;

void LWBeginUpgradeFailureAlert(QWidget* window, const QString& title, const QString& supportButton,
    const QString& message, const QString& mailMessage, std::function<void()> completion = {},
    std::function<void()> stopAsking = {});

bool LWLegacyFolderIsDeclined(const UserDefaults& defaults, const QString& key, const QString& folder);
void LWLegacyDeclineFolder(UserDefaults& defaults, const QString& key, const QString& folder);
