#pragma once
// The failure alert of the deck upgrades: a critical alert with "OK" and a button that composes a
// problem mail to support with the recent log lines, shown as a sheet of `window`. `completion` runs
// once the alert has ended (after the mail, when that button was chosen). Main thread only.

#include <QString>
#include <functional>

class QWidget;

void LWBeginUpgradeFailureAlert(QWidget* window, const QString& title, const QString& supportButton,
    const QString& message, const QString& mailMessage, std::function<void()> completion = {});
