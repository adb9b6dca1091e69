#include "PMExceptionReportingApplication.h"

#include "PMPRSignalHandler.h"

PMExceptionReportingApplication::PMExceptionReportingApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool PMExceptionReportingApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverReportingExceptions([&] { return QApplication::notify(receiver, event); });
}

bool PMExceptionReportingApplication::deliverReportingExceptions(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (...) {
        // Reported from inside the handler, where the exception is still the current one.
        PMPRUncaughtExceptionHandler();
        return false;
    }
}
