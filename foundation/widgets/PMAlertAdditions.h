#pragma once
// Additions to the alert: factories for alerts with one, two or three buttons, the "OK" alert run
// application-modally, and the sheet that hands its end to a block (pmBeginSheetModalForWindow).
//
// The factories do not show the alert; the caller runs it with pmBeginSheetModalForWindow,
// beginAlertSheet or runAlertModal (Alert.h). Buttons answer in the order they were given: 1000,
// 1001, 1002. Texts are plain text; a null title or message becomes empty text, and without
// informative text (nullopt) the alert has none. Callers that have a format fill it before the call
// (QString::arg), so no outside text is ever read as a format. Main thread only.

#include "Alert.h"

#include <QString>
#include <functional>
#include <optional>

class QComboBox;

// The platform's codes that the sheet runner treats specially (the default button's and the first
// button's answers), and the answer for "not the first button" when an alert carries a pop-up.
inline constexpr qint64 kAlertDefaultReturn = 1;
inline constexpr qint64 kAlertPopUpNoSelectionReturn = -1;

QMessageBox* pmAlertWithMessageTextFirstButton(const QString& messageText, const QString& firstButton,
    const std::optional<QString>& informativeText, QWidget* parent = nullptr);

QMessageBox* pmAlertWithMessageTextFirstButtonSecondButton(const QString& messageText, const QString& firstButton,
    const QString& secondButton, const std::optional<QString>& informativeText, QWidget* parent = nullptr);

QMessageBox* pmAlertWithMessageTextFirstButtonSecondButtonThirdButton(const QString& messageText,
    const QString& firstButton, const QString& secondButton, const QString& thirdButton,
    const std::optional<QString>& informativeText, QWidget* parent = nullptr);

// An alert with the message, one "OK" button and the informative text (empty when absent), run
// application-modally; its answer is not used.
void pmRunModalWithMessageText(const QString& messageText, const std::optional<QString>& informativeText);

// Puts `view` under the alert's texts as its accessory view; the alert takes ownership. A pop-up
// (QComboBox) accessory changes the answers the sheet block gets (see below).
void pmSetAlertAccessoryView(QMessageBox* alert, QWidget* view);
QWidget* pmAlertAccessoryView(const QMessageBox* alert);

using PMAlertCompletionHandler = std::function<void(QMessageBox* alert, qint64 returnCode)>;

// Shows `alert` as a sheet of `window` (window-modal; application-modal without a window) and
// returns at once. When the sheet ends, `completionHandler` (may be empty) runs once with the alert,
// still alive, and the answer: with a pop-up accessory the first button (or the default code)
// answers the pop-up's selected index and every other button -1; otherwise the button's code.
// The alert is deleted after the block has run; the caller keeps no reference to it.
void pmBeginSheetModalForWindow(
    QMessageBox* alert, QWidget* window, PMAlertCompletionHandler completionHandler = {});

// The answer rule of the sheet runner, on its own: `popUp` is the accessory when it is a pop-up.
qint64 pmAlertSheetReturnCode(qint64 platformCode, const QComboBox* popUp);
