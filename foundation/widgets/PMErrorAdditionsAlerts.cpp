// The alerts that show errors: defined here, beside the other widget helpers, so that PelmoraFoundation
// itself needs no widgets. Declared with the error factories in PMErrorAdditions.h.
#include "Alert.h"
#include "PMErrorAdditions.h"
#include "SystemLog.h"

#include <QApplication>

namespace {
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
