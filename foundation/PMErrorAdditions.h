#pragma once
// Additions to Error: factories that fill the user-visible texts only when they are given, and
// the alert that shows an error to the user.
//
// The factories are pure and may run on any thread. The alert functions run on the main thread; they
// are defined in PelmoraFoundationWidgets (widgets/PMErrorAdditionsAlerts.cpp), which callers of them link.

#include "Error.h"

#include <QString>
#include <optional>

class QWidget;

// An error with domain and code, plus each text or underlying error that is present (an error
// made without a description has no description entry at all).
Error pmErrorWithDomain(const QString& domain, qint64 code, const std::optional<QString>& localizedDescription);
Error pmErrorWithDomain(const QString& domain, qint64 code, const std::optional<QString>& localizedDescription,
    const std::optional<Error>& underlyingError);
Error pmErrorWithDomainCodeLocalizedDescriptionLocalizedRecoverySuggestion(const QString& domain, qint64 code,
    const std::optional<QString>& localizedDescription, const std::optional<QString>& localizedRecoverySuggestion);
Error pmErrorWithDomainCodeLocalizedDescriptionLocalizedFailureReason(const QString& domain, qint64 code,
    const std::optional<QString>& localizedDescription, const std::optional<QString>& localizedFailureReason);
Error pmErrorWithDomain(const QString& domain, qint64 code, const std::optional<QString>& localizedDescription,
    const std::optional<QString>& localizedFailureReason, const std::optional<QString>& localizedRecoverySuggestion);

// Stores an error made as by the first factory into `outError` when one is given. Always returns
// true (callers use it in expressions that go on after recording the error).
bool pmSetOutError(
    Error* outError, const QString& domain, qint64 code, const std::optional<QString>& localizedDescription);

// Shows the standard alert for the error, window-modal on `window` (application-modal when it is
// null), with an "OK" button and no further action. Returns at once.
void pmPresentAsSheetInWindow(const Error& error, QWidget* window);

// Shows an alert headed by `messageText` whose informative text is the error's description followed,
// after a blank line, by its recovery suggestion. Its one button is "&Quit" when quit is the only
// option (closing the alert then quits the application through QCoreApplication::quit, so documents
// close the normal way) and "OK" otherwise. Texts are shown as plain text. Returns at once.
// Without a QApplication (command-line front ends) these functions log the error and do nothing.
void pmPresentAsSheetInWindow(
    const Error& error, QWidget* window, const QString& messageText, bool quitIsTheOnlyOption = false);
