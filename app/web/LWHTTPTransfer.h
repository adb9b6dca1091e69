#pragma once
// LWHTTPTransfer: one blocking HTTP request for the operations of the progress sheets, which run on
// a thread of their own and wait for each answer before their next step.
//
// Only http and https URLs with a host are requested; anything else (file:, qrc:, data:, ...) is
// refused before a request exists, since addresses come from web replies. Redirects are followed
// only to as safe a scheme, at most five times. Every request is bounded:
//   - by a limit on inactivity: no byte sent or received for that long ends the transfer (a
//     stalled connection or a server that never answers); once the whole request is handed to the
//     system, the wait for the answer may be longer by the time the handing over took, since the
//     system's buffers still drain over a slow line where nothing can be seen moving;
//   - by a time limit for the whole transfer (not only for pauses, so a reply that trickles ends),
//     except where the caller lifts it: an upload of a deck the user chose may rightly take long on
//     a slow line, shows its progress and has Cancel, and is bounded by inactivity alone;
//   - by a size limit of the answer (abandoned as soon as it announces or delivers more);
//   - by a cancellation test, asked every few milliseconds: a cancelled request is aborted at once.
// The answer's status is reported, not judged: callers decide what a status means.
//
// No request URL appears in the error texts, since URLs of the web imports carry client
// identifiers.
//
// Threads: any thread that runs no event loop the caller depends on; never the main thread, whose
// events would run inside the request (callers of the main thread use a worker). Each call makes its
// own QNetworkAccessManager in the calling thread.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

struct LWHTTPLimits {
    // How long a transfer may go without a byte moving either way (request sent, answer received).
    static constexpr std::chrono::milliseconds kDefaultInactivityLimit { 60000 };

    // The whole transfer; absent: no limit on the total (inactivity still ends it).
    std::optional<std::chrono::milliseconds> timeLimit { std::chrono::milliseconds(60000) };
    qint64 maxBytes = 20 * 1024 * 1024;
    std::chrono::milliseconds inactivityLimit = kDefaultInactivityLimit;

    // For sending something of the user's, however large, over however slow a line: no total limit.
    static LWHTTPLimits forUpload()
    {
        LWHTTPLimits limits;
        limits.timeLimit.reset();
        return limits;
    }
};

struct LWHTTPResult {
    // Why no answer came, in kinds a message to the user can name.
    enum class Failure {
        None,
        NotRequested, // not an http or https address, or asked on the main thread
        HostNotFound, // the server's name could not be resolved (often: no connection at all)
        NoNetwork, // the network could not be reached
        ConnectionRefused,
        ConnectionClosed, // the server closed the connection before its answer was complete
        TimedOut, // nothing moved for the inactivity limit, or the time limit ran out
        SecureConnection, // the TLS handshake failed
        TooLarge,
        Cancelled,
        Other,
    };

    // The answer's bytes; missing when no answer came (refused, failed, too large, too slow, cancelled).
    std::optional<QByteArray> body;
    // The HTTP status, 0 without one.
    int status = 0;
    // Why there is no body; empty on success.
    QString error;
    Failure failure = Failure::None;
    bool cancelled = false;

    bool isSuccessStatus() const { return status >= 200 && status <= 299; }
};

class LWHTTPTransfer {
public:
    using CancelTest = std::function<bool()>;
    // Bytes sent so far and the bytes to send (as QNetworkReply::uploadProgress reports them).
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

    // Whether a URL may be requested at all: http or https (any case) with a host.
    static bool isFetchableURL(const QUrl& url);

    // GET of `url`. The request carries no headers of its own.
    static LWHTTPResult get(const QUrl& url, const LWHTTPLimits& limits, const CancelTest& isCancelled = {});

    // POST of `body` to `url` with the given headers (name, value), in order.
    static LWHTTPResult post(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers,
        const QByteArray& body, const LWHTTPLimits& limits, const CancelTest& isCancelled = {},
        const UploadProgress& progress = {});
};
