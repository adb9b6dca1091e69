#pragma once
// Additions to the alert: factories for the common one- and two-button alerts. The alert is not
// shown; the caller runs it with beginAlertSheet or runAlertModal (Alert.h). The first button
// answers 1000, the second 1001. Texts are plain text; a null title or message becomes empty text,
// and without informative text (nullopt) the alert has none. Main thread only.

#include "Alert.h"

#include <QString>
#include <optional>

QMessageBox* pmAlertWithMessageTextFirstButton(const QString& messageText, const QString& firstButton,
    const std::optional<QString>& informativeText, QWidget* parent = nullptr);

QMessageBox* pmAlertWithMessageTextFirstButtonSecondButton(const QString& messageText, const QString& firstButton,
    const QString& secondButton, const std::optional<QString>& informativeText, QWidget* parent = nullptr);
