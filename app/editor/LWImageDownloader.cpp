#include "LWImageDownloader.h"

#include "LWImageAttachments.h"
#include "LWImageDownloadCheck.h"
#include "PMLogger.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

std::optional<QByteArray> fetchFromWeb(const QUrl& url, const LWImageDownloader::Limits& limits, QString* error)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(int(limits.timeLimit.count()));
    QNetworkReply* reply = manager.get(request);

    QByteArray bytes;
    QString failure;
    QEventLoop loop;
    const auto giveUp = [&](const QString& why) {
        if (failure.isEmpty())
            failure = why;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits.maxBytes)
            giveUp(QStringLiteral("The image is larger than %1 bytes").arg(limits.maxBytes));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        bytes += reply->read(limits.maxBytes + 1 - bytes.size());
        if (bytes.size() > limits.maxBytes)
            giveUp(QStringLiteral("The image is larger than %1 bytes").arg(limits.maxBytes));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout only measures pauses; a reply that trickles is stopped here.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop,
        [&] { giveUp(QStringLiteral("No complete answer within %1 ms").arg(limits.timeLimit.count())); });
    deadline.start(limits.timeLimit);
    if (!reply->isFinished())
        loop.exec();

    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        failure = reply->errorString();
    if (failure.isEmpty()) {
        bytes += reply->read(limits.maxBytes + 1 - bytes.size());
        if (bytes.size() > limits.maxBytes)
            failure = QStringLiteral("The image is larger than %1 bytes").arg(limits.maxBytes);
    }
    delete reply;
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<QByteArray> LWImageDownloader::fetch(
    const QString& urlText, const QString& temporaryFolder, const Limits& limits, QString* errorDescription)
{
    switch (LWImageDownloadCheck::kindOfSource(urlText, temporaryFolder)) {
    case LWImageDownloadCheck::SourceKind::Web:
        return fetchFromWeb(QUrl(urlText, QUrl::StrictMode), limits, errorDescription);
    case LWImageDownloadCheck::SourceKind::Data: {
        std::optional<QByteArray> bytes = LWImageDownloadCheck::decodeDataURL(urlText, limits.maxBytes);
        if (!bytes && errorDescription)
            *errorDescription = QStringLiteral("Not a valid data URL of at most %1 bytes").arg(limits.maxBytes);
        return bytes;
    }
    case LWImageDownloadCheck::SourceKind::TemporaryFile:
        return LWImageAttachments::readImageFile(QUrl(urlText).toLocalFile(), errorDescription);
    case LWImageDownloadCheck::SourceKind::Refused:
        break;
    }
    if (errorDescription)
        *errorDescription = QStringLiteral("Only http, https and data sources are fetched");
    return std::nullopt;
}

void LWImageDownloader::downloadEntries(const QMap<QString, QString>& pendingImageURLs,
    const QString& temporaryFolder, const Limits& limits, QPointer<QObject> context, const Deliver& deliver)
{
    for (auto it = pendingImageURLs.cbegin(); it != pendingImageURLs.cend(); ++it) {
        const QString& urlText = it.value();
        if (!QUrl(urlText, QUrl::StrictMode).isValid()) {
            PMLOG_INFO(QStringLiteral("Failed to download image. Invalid URL: %1").arg(urlText));
            continue;
        }
        QString error;
        const std::optional<QByteArray> bytes = fetch(urlText, temporaryFolder, limits, &error);
        // Data URLs are long: the log shows where they start.
        const QString shown = urlText.size() > 200 ? urlText.left(200) + QStringLiteral("…") : urlText;
        if (!bytes) {
            PMLOG_INFO(QStringLiteral("Failed to download image from url: %1 Error: %2").arg(shown, error));
            continue;
        }
        const std::optional<QString> extension = LWImageDownloadCheck::acceptedImageExtension(*bytes);
        if (const std::optional<QString> claimed = LWImageDownloadCheck::claimedDataURLImageType(urlText))
            PMLOG_DEBUG(QStringLiteral("Data URL of type: %1").arg(*claimed));
        else
            PMLOG_DEBUG(QStringLiteral("Regular imgage URL of type: %1").arg(extension.value_or(QString())));
        if (!extension) {
            PMLOG_INFO(QStringLiteral("Failed to download image from url: %1 Error: %2")
                           .arg(shown, QStringLiteral("The data is no supported image")));
            continue;
        }
        // Posted to the application object, which outlives the task; whether `context` still lives is
        // asked on the main thread, where it could go.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context, deliver, id = it.key(), data = *bytes, ext = *extension] {
                if (context)
                    deliver(id, data, ext);
            },
            Qt::QueuedConnection);
    }
}

QFuture<void> LWImageDownloader::downloadInBackground(const QMap<QString, QString>& pendingImageURLs,
    const QString& temporaryFolder, Limits limits, QObject* context, Deliver deliver)
{
    return QtConcurrent::run([pendingImageURLs, temporaryFolder, limits, guard = QPointer<QObject>(context),
                                 deliver = std::move(deliver)] {
        downloadEntries(pendingImageURLs, temporaryFolder, limits, guard, deliver);
    });
}
