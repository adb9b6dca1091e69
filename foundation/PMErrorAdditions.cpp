#include "PMErrorAdditions.h"

#include "Alert.h"
#include "SystemLog.h"

#include <QApplication>

namespace {
Error makeError(const QString& domain, qint64 code, const std::optional<QString>& description,
    const std::optional<QString>& failureReason, const std::optional<QString>& recoverySuggestion)
{
    Error error = Error::make(domain, code, description);
    if (failureReason)
        error.setUserInfoValue(Error::kLocalizedFailureReasonKey, *failureReason);
    if (recoverySuggestion)
        error.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey, *recoverySuggestion);
    return error;
}

bool haveWidgets(const Error& error)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    systemLogLine(QStringLiteral("Cannot show an alert without a QApplication: ") + error.toString());
    return false;
}

// One button, which Return and Escape both choose.
void openAlert(QWidget* window, const QString& headline, const QString& informativeText, const QString& buttonTitle,
    bool quitWhenClosed)
{
    AlertContent content;
    content.messageText = headline;
    content.informativeText = informativeText;
    content.buttonTitles = { buttonTitle };
    std::function<void(int)> closed;
    if (quitWhenClosed)
        closed = [](int) { QCoreApplication::quit(); };
    beginAlertSheet(makeAlert(content, window), std::move(closed));
}
} // namespace

Error pmErrorWithDomain(const QString& domain, qint64 code, const std::optional<QString>& localizedDescription)
{
    return Error::make(domain, code, localizedDescription);
}

Error pmErrorWithDomain(const QString& domain, qint64 code, const std::optional<QString>& localizedDescription,
    const std::optional<Error>& underlyingError)
{
    Error error = Error::make(domain, code, localizedDescription);
    error.setUnderlyingError(underlyingError);
    return error;
}

Error pmErrorWithDomainCodeLocalizedDescriptionLocalizedRecoverySuggestion(const QString& domain, qint64 code,
    const std::optional<QString>& localizedDescription, const std::optional<QString>& localizedRecoverySuggestion)
{
    return makeError(domain, code, localizedDescription, std::nullopt, localizedRecoverySuggestion);
}

Error pmErrorWithDomainCodeLocalizedDescriptionLocalizedFailureReason(const QString& domain, qint64 code,
    const std::optional<QString>& localizedDescription, const std::optional<QString>& localizedFailureReason)
{
    return makeError(domain, code, localizedDescription, localizedFailureReason, std::nullopt);
}

Error pmErrorWithDomain(const QString& domain, qint64 code, const std::optional<QString>& localizedDescription,
    const std::optional<QString>& localizedFailureReason, const std::optional<QString>& localizedRecoverySuggestion)
{
    return makeError(domain, code, localizedDescription, localizedFailureReason, localizedRecoverySuggestion);
}

bool pmSetOutError(
    Error* outError, const QString& domain, qint64 code, const std::optional<QString>& localizedDescription)
{
    setOutError(outError, pmErrorWithDomain(domain, code, localizedDescription));
    return true;
}

void pmPresentAsSheetInWindow(const Error& error, QWidget* window)
{
    if (!haveWidgets(error))
        return;
    // The standard alert: the description as headline (a generic one when there is none), the
    // recovery suggestion below it.
    const QString headline = error.localizedDescription().value_or(
        QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)")
            .arg(error.domain(), QString::number(error.code())));
    openAlert(window, headline, error.localizedRecoverySuggestion().value_or(QString()), QStringLiteral("OK"), false);
}

void pmPresentAsSheetInWindow(const Error& error, QWidget* window, const QString& messageText, bool quitIsTheOnlyOption)
{
    if (!haveWidgets(error))
        return;
    QString informative = error.localizedDescription().value_or(QString());
    if (const auto suggestion = error.localizedRecoverySuggestion())
        informative += QStringLiteral("\n\n") + *suggestion;
    openAlert(window, messageText, informative, quitIsTheOnlyOption ? QStringLiteral("&Quit") : QStringLiteral("OK"),
        quitIsTheOnlyOption);
}
