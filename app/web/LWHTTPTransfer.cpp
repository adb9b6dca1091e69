/*
 * Makes an asynchronous network request look blocking by running a local event loop until the
 * reply finishes or a limit ends it. get and post first refuse unsuitable URLs and the main
 * thread, then give a request and a manager of their own to run. There, timers and reply signals
 * share one giveUp function, which records the reason and aborts the reply, and that ends the
 * loop. After the loop, run collects the remaining bytes, decides between body and error, and
 * deletes the reply before the caller's manager goes out of scope.
 */
#include "LWHTTPTransfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

namespace {

// How often a running request asks whether it was cancelled.
constexpr int kCancelPollMilliseconds = 25;

// The result keeps status 0 and no body, so a refusal looks to callers like any other request
// without an answer, apart from its failure kind.
LWHTTPResult refused(const QString& why)
{
    LWHTTPResult result;
    result.error = why;
    result.failure = LWHTTPResult::Failure::NotRequested;
    return result;
}

// Used for transport errors that run did not cause itself; its own limits record their kind in
// giveUp. Three different network errors share NoNetwork, and errors without a case here become
// Other.
LWHTTPResult::Failure failureOf(QNetworkReply::NetworkError error)
{
    using F = LWHTTPResult::Failure;
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return F::HostNotFound;
    case QNetworkReply::ConnectionRefusedError:
        return F::ConnectionRefused;
    case QNetworkReply::RemoteHostClosedError:
        return F::ConnectionClosed;
    case QNetworkReply::TimeoutError:
        return F::TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return F::SecureConnection;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return F::NoNetwork;
    case QNetworkReply::OperationCanceledError:
        return F::Cancelled;
    default:
        return F::Other;
    }
}

// Waits for `reply` (of a manager of this thread) within the limits; deletes it.
LWHTTPResult run(QNetworkReply* reply, const LWHTTPLimits& limits,
    const LWHTTPTransfer::CancelTest& isCancelled, const LWHTTPTransfer::UploadProgress& progress)
{
    LWHTTPResult result;
    QByteArray bytes;
    QString failure;
    LWHTTPResult::Failure kind = LWHTTPResult::Failure::None;
    QEventLoop loop;
    // Only the first reason is kept, since a second limit may strike while the reply is being
    // aborted. The reason is stored before abort() because aborting emits finished, and the
    // reply's own error would then only say that it was cancelled.
    const auto giveUp = [&](const QString& why, LWHTTPResult::Failure reason) {
        if (failure.isEmpty()) {
            failure = why;
            kind = reason;
        }
        reply->abort();
    };
    const QString tooLarge = QStringLiteral("The answer is larger than %1 bytes").arg(limits.maxBytes);
    // Stops an oversized answer before its body is read. A reply without a length passes here and
    // is caught by the count of delivered bytes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits.maxBytes)
            giveUp(tooLarge, LWHTTPResult::Failure::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Asks for one byte more than is allowed, so that excess shows without holding it all.
        // With a limit of 10 and 8 bytes held, at most 3 are read; 11 held bytes prove the answer
        // too large, while exactly 10 are accepted.
        bytes += reply->read(limits.maxBytes + 1 - bytes.size());
        if (bytes.size() > limits.maxBytes)
            giveUp(tooLarge, LWHTTPResult::Failure::TooLarge);
    });
    // Restarted whenever bytes move, either way.
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        giveUp(QStringLiteral("Nothing was sent or received for %1 ms").arg(limits.inactivityLimit.count()),
            LWHTTPResult::Failure::TimedOut);
    });
    // start() without an argument reuses the current interval, so an interval lengthened after the
    // upload stays in force for later restarts.
    const auto bytesMoved = [&idle] { idle.start(); };
    QElapsedTimer clock;
    clock.start();
    bool handedOver = false;
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64 total) {
        // The last bytes handed to the system still leave from its buffers, unseen from here, for
        // up to about as long as handing them over took on a slow line.
        if (!handedOver && total > 0 && sent >= total) {
            // Set once, so repeated final progress signals do not lengthen the wait again. With a
            // limit of 60000 ms and 20000 ms spent handing over, the idle limit becomes 80000 ms.
            handedOver = true;
            idle.setInterval(limits.inactivityLimit + std::chrono::milliseconds(clock.elapsed()));
        }
        bytesMoved();
        if (progress)
            progress(sent, total);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, bytesMoved);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, bytesMoved);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, bytesMoved);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start(limits.inactivityLimit);
    QTimer deadline;
    deadline.setSingleShot(true);
    // Without a time limit the deadline timer is never started, and inactivity, size and
    // cancellation still bound the transfer.
    if (limits.timeLimit) {
        QObject::connect(&deadline, &QTimer::timeout, &loop,
            [&] {
                giveUp(QStringLiteral("No complete answer within %1 ms").arg(limits.timeLimit->count()),
                    LWHTTPResult::Failure::TimedOut);
            });
        deadline.start(*limits.timeLimit);
    }
    QTimer cancelPoll;
    if (isCancelled) {
        // The test runs in this thread, inside the loop, so a slow test delays the transfer's own
        // signals and timers.
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
            if (isCancelled()) {
                result.cancelled = true;
                giveUp(QStringLiteral("Cancelled"), LWHTTPResult::Failure::Cancelled);
            }
        });
        cancelPoll.start(kCancelPollMilliseconds);
    }
    // Asked once before waiting, so a request cancelled beforehand does not run until the first
    // poll.
    if (isCancelled && isCancelled()) {
        result.cancelled = true;
        giveUp(QStringLiteral("Cancelled"), LWHTTPResult::Failure::Cancelled);
    }
    // quit() has no effect on a loop that is not yet running. If the reply finished or was aborted
    // above, entering the loop now would miss its finished signal.
    if (!reply->isFinished())
        loop.exec();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (failure.isEmpty()) {
        // Fetches what readyRead has not delivered, under the same size rule. After giveUp this is
        // skipped, as the partial bytes are not returned.
        bytes += reply->read(limits.maxBytes + 1 - bytes.size());
        if (bytes.size() > limits.maxBytes) {
            failure = tooLarge;
            kind = LWHTTPResult::Failure::TooLarge;
        }
    }
    // A status with a body (404 and the like) is an answer; a transport failure is not.
    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError && result.status == 0) {
        failure = reply->errorString();
        kind = failureOf(reply->error());
    }
    // Deleted directly, not later: the loop has ended, so no handler of the reply is still
    // running, and this thread may have no other event loop to carry out a deferred deletion.
    delete reply;
    if (!failure.isEmpty()) {
        result.error = failure;
        result.failure = kind;
        return result;
    }
    // Set even when there are no bytes, so an empty answer remains distinct from a missing one.
    result.body = bytes;
    return result;
}

QNetworkRequest makeRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // The limits are run's own timers, which count bytes sent as well as received.
    request.setTransferTimeout(0);
    return request;
}

// Without an application object there is no main thread to compare with, and the answer is false.
bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

bool LWHTTPTransfer::isFetchableURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

LWHTTPResult LWHTTPTransfer::get(const QUrl& url, const LWHTTPLimits& limits, const CancelTest& isCancelled)
{
    if (!isFetchableURL(url))
        return refused(QStringLiteral("Only http and https addresses are requested"));
    if (onMainThread())
        return refused(QStringLiteral("Blocking requests are not made on the main thread"));
    // Must live until run returns, since the reply belongs to it.
    QNetworkAccessManager manager;
    return run(manager.get(makeRequest(url)), limits, isCancelled, {});
}

LWHTTPResult LWHTTPTransfer::post(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers,
    const QByteArray& body, const LWHTTPLimits& limits, const CancelTest& isCancelled, const UploadProgress& progress)
{
    if (!isFetchableURL(url))
        return refused(QStringLiteral("Only http and https addresses are requested"));
    if (onMainThread())
        return refused(QStringLiteral("Blocking requests are not made on the main thread"));
    QNetworkRequest request = makeRequest(url);
    // A name given twice keeps only its later value, because setRawHeader replaces an earlier one.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkAccessManager manager;
    return run(manager.post(request, body), limits, isCancelled, progress);
}
