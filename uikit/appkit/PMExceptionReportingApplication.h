#pragma once
// PMExceptionReportingApplication: the application object that reports C++ exceptions escaping an
// event handler (through PMPRUncaughtExceptionHandler: "Uncaught exception: ..." and the backtrace on
// standard error, which is the report's "stderr.txt" while a problem report gathers) and goes on with
// the next event, as the platform's application object does. Exceptions that escape elsewhere end the
// process through the terminate handler that PMPRInstallHandlers installs.
//
// Main thread; one per process, as QApplication.

#include <QApplication>
#include <functional>

class PMExceptionReportingApplication : public QApplication {
    Q_OBJECT
public:
    PMExceptionReportingApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs `deliver`; an exception it throws is reported and answers false.
    static bool deliverReportingExceptions(const std::function<bool()>& deliver);
};
