/*
 * Fetches pending images on a pool thread and hands the accepted ones to the main thread.
 * downloadInBackground copies its inputs into one task, downloadEntries walks the entries in it,
 * and fetch picks the way to the bytes by the kind of source. An entry that fails is logged and
 * skipped, and the walk goes on with the next. The future can finish while deliveries still wait
 * in the main thread's event queue, so a finished future does not mean that every image has
 * arrived.
 */
#include "LWImageDownloader.h"

#include "LWHTTPTransfer.h"
#include "LWImageAttachments.h"
#include "LWImageDownloadCheck.h"
#include "PMLogger.h"

#include <QCoreApplication>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

std::optional<QByteArray> LWImageDownloader::fetch(
    const QString& urlText, const QString& temporaryFolder, const Limits& limits, QString* errorDescription)
{
    switch (LWImageDownloadCheck::kindOfSource(urlText, temporaryFolder)) {
    case LWImageDownloadCheck::SourceKind::Web: {
        const LWHTTPResult result = LWHTTPTransfer::get(
            QUrl(urlText, QUrl::StrictMode), LWHTTPLimits { limits.timeLimit, limits.maxBytes });
        // Only a successful answer carries an image; an error page does not.
        if (result.body && result.isSuccessStatus())
            return result.body;
        // A transfer that completed with a bad status may bring no error text; a 404 is then
        // reported as "HTTP status 404".
        if (errorDescription)
            *errorDescription = result.error.isEmpty() ? QStringLiteral("HTTP status %1").arg(result.status) : result.error;
        return std::nullopt;
    }
    case LWImageDownloadCheck::SourceKind::Data: {
        std::optional<QByteArray> bytes = LWImageDownloadCheck::decodeDataURL(urlText, limits.maxBytes);
        if (!bytes && errorDescription)
            *errorDescription = QStringLiteral("Not a valid data URL of at most %1 bytes").arg(limits.maxBytes);
        return bytes;
    }
    case LWImageDownloadCheck::SourceKind::TemporaryFile:
        return LWImageAttachments::readImageFile(QUrl(urlText).toLocalFile(), errorDescription);
    // Leaves the switch for the shared refusal below; every other kind has returned by then.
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
        // fetch would refuse an invalid address as well; testing it here gives the log its own
        // message.
        if (!QUrl(urlText, QUrl::StrictMode).isValid()) {
            PMLOG_INFO(QStringLiteral("Failed to download image. Invalid URL: %1").arg(urlText));
            continue;
        }
        // Declared inside the loop so that no entry logs the error of an earlier one.
        QString error;
        const std::optional<QByteArray> bytes = fetch(urlText, temporaryFolder, limits, &error);
        // Data URLs are long: the log shows where they start.
        const QString shown = urlText.size() > 200 ? urlText.left(200) + QStringLiteral("…") : urlText;
        if (!bytes) {
            PMLOG_INFO(QStringLiteral("Failed to download image from url: %1 Error: %2").arg(shown, error));
            continue;
        }
        // The extension comes from the decoded bytes and the claimed type is only logged: JPEG
        // bytes in a "data:image/png;base64," URL are delivered as "jpeg".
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
    // Everything is captured by value because the caller's arguments may be gone when the task
    // starts. The QPointer is made here, while the caller still holds the context; the task only
    // passes it on and never looks inside.
    return QtConcurrent::run([pendingImageURLs, temporaryFolder, limits, guard = QPointer<QObject>(context),
                                 deliver = std::move(deliver)] {
        downloadEntries(pendingImageURLs, temporaryFolder, limits, guard, deliver);
    });
}
