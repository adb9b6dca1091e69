/*
 * Brings work to the application's thread and returns after it ran; already on that thread it runs
 * directly, since a blocking queued call there would deadlock.
 */
#include "LWReportingOperation.h"

#include <QCoreApplication>
#include <QThread>

void LWReportingOperation::runOnMainThread(const std::function<void()>& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, work, Qt::BlockingQueuedConnection);
}
