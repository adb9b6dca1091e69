#pragma once
// Alert: the one way the application builds and shows a message box. It stands in for the
// platform's alert object: buttons are added in order and answer 1000, 1001, 1002, ...; texts are
// always plain text (error messages and card texts may hold markup-like text); button titles may
// carry mnemonics ("&Save").
//
// An alert runs either as a sheet of a window (window-modal, the call returns at once and the
// completion gets the response exactly once: also when the box is closed with Escape, with its
// close button, or destroyed with its window, which all answer the escape button's response), or
// application-modal with runAlertModal. Main thread only.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

inline constexpr int kAlertFirstButtonReturn = 1000;
inline constexpr int kAlertSecondButtonReturn = 1001;
inline constexpr int kAlertThirdButtonReturn = 1002;

struct AlertContent {
    QString messageText;
    QString informativeText;
    // Left to right in reading order; none gives one "OK" button.
    QStringList buttonTitles;
    // The button that Return chooses. A step that cannot be undone makes the cancelling button the
    // default, so Return never confirms it.
    int defaultButtonIndex = 0;
    // The button that Escape and closing the box choose; -1 is the last button.
    int escapeButtonIndex = -1;
    QMessageBox::Icon icon = QMessageBox::Warning;
};

// A new message box, not shown, with `parent` as its window (null: no parent). The caller owns it
// until it is shown by one of the functions below, which delete it when it has finished.
QMessageBox* makeAlert(const AlertContent& content, QWidget* parent);

// The response for the button that ended the box: 1000 + its index, the escape button's response
// when no button was clicked.
int alertResponse(QMessageBox* box);

// Shows the box window-modal on its parent window (application-modal without one) and returns at
// once; `completion` runs exactly once with the response, then the box is deleted.
void beginAlertSheet(QMessageBox* box, std::function<void(int response)> completion = {});

// Runs the box application-modal and returns the response; the box is deleted.
int runAlertModal(QMessageBox* box);
