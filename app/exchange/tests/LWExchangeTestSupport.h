#pragma once
// Shared helpers of the exchange tests: a reporter that records what an operation reports, running
// an operation's work on a worker thread while the test's event loop serves the stand-in server,
// image bytes, and service endpoints pointing at the stand-in.

#include "LWOperationReporter.h"
#include "LWServiceEndpoints.h"
#include "LWTestPrinters.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <functional>
#include <optional>
#include <ostream>

class RecordingReporter : public LWOperationReporter {
public:
    bool isCancelled() const override { return cancelled; }
    void reportProgress(double progress) override
    {
        QMutexLocker lock(&mutex);
        progresses.append(progress);
    }
    void reportCurrentStep(const QString& step) override
    {
        QMutexLocker lock(&mutex);
        steps.append(step);
    }
    void fail(const std::optional<QString>& message) override
    {
        QMutexLocker lock(&mutex);
        failed = true;
        failure = message;
        cancelled = true;
    }
    void runOnMainThread(const std::function<void()>& work) override
    {
        QMetaObject::invokeMethod(
            qApp,
            [&work, this] {
                mainThreadRuns += QThread::currentThread() == qApp->thread() ? 1 : 0;
                work();
            },
            Qt::BlockingQueuedConnection);
    }

    std::atomic<bool> cancelled { false };
    QMutex mutex;
    QList<double> progresses;
    QStringList steps;
    bool failed = false;
    std::optional<QString> failure;
    int mainThreadRuns = 0;
};

// Runs `work` on a worker thread and waits for it with the event loop; false when it did not end
// within the time.
inline bool runOnWorker(const std::function<void()>& work, int timeoutMs = 30000)
{
    QFuture<void> future = QtConcurrent::run(work);
    return QTest::qWaitFor([&future] { return future.isFinished(); }, timeoutMs);
}

inline QByteArray imageBytes(int width, int height, const char* format, Qt::GlobalColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline LWServiceEndpoints stubEndpoints(const QString& base)
{
    LWServiceEndpoints endpoints;
    endpoints.cramApiBase = base;
    endpoints.cramClientId = QStringLiteral("cram-test-id");
    endpoints.cramSite = QStringLiteral("https://cram.test");
    endpoints.cramSiteName = QStringLiteral("Cram");
    endpoints.quizletApiBase = base;
    endpoints.quizletClientId = QStringLiteral("quizlet-test-id");
    endpoints.quizletSite = QStringLiteral("https://quizlet.test");
    endpoints.quizletSiteName = QStringLiteral("Quizlet");
    endpoints.sharingSite = base;
    return endpoints;
}
