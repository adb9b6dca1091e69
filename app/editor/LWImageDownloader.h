#pragma once
// LWImageDownloader: fetches the images that pasted or dropped content names, in the background.
//
// The walk over the pending images (pending identifier -> source URL text, in key order) runs as
// one task on the global thread pool, one image after the other. Each source is fetched as
// LWImageDownloadCheck allows: web addresses through a QNetworkAccessManager of the task's own
// thread (redirects only to as safe a scheme), data URLs decoded, temporary files read. Every fetch
// is bounded by the time limit (the whole transfer, not only pauses) and by
// LWImageDownloadCheck::kMaxBytes (the reply is abandoned as soon as it announces or delivers more).
// Bytes that are no supported image are dropped. Failures are logged ("Failed to download image
// ...") and the pending image stays as it is on the page.
//
// Each accepted image is handed to `deliver` on the main thread by a queued call, never by a
// blocking one, so the main thread may wait for the task without a deadlock; when `context` (an
// object of the main thread) is gone by then, the image is dropped.
//
// Thread safety: fetch runs on any thread but the main one (it spins an event loop of its own).

#include "LWImageDownloadCheck.h"

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class LWImageDownloader {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit { 45000 };

    struct Limits {
        std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
        qint64 maxBytes = LWImageDownloadCheck::kMaxBytes;
    };

    // pendingImageId, the accepted bytes and their extension (LWImageDownloadCheck).
    using Deliver = std::function<void(const QString& pendingImageId, const QByteArray& bytes, const QString& extension)>;

    // Starts the walk (see the class comment); the future ends when every entry is done.
    static QFuture<void> downloadInBackground(const QMap<QString, QString>& pendingImageURLs,
        const QString& temporaryFolder, Limits limits, QObject* context, Deliver deliver);

    // The bytes of one source, or nothing (and why). Blocks the calling thread.
    static std::optional<QByteArray> fetch(
        const QString& urlText, const QString& temporaryFolder, const Limits& limits, QString* errorDescription);

    // The walk itself, on the calling thread: fetch, check, then deliver (queued to `context`).
    static void downloadEntries(const QMap<QString, QString>& pendingImageURLs, const QString& temporaryFolder,
        const Limits& limits, QPointer<QObject> context, const Deliver& deliver);
};
