/*
 * Accepts loopback connections, gathers the bytes of each until one whole request is there,
 * records it and answers from the route table. serve() gives a connection one shared Pending that
 * two lambdas work on: `take` reads at the configured pace, `process` parses and schedules the
 * answer. The pace is copied on accept, so it has to be set before the client connects, whereas a
 * route is looked up only when its request is complete. A connection gets one request recorded at
 * most.
 */
#include "LWLoopbackHttpStub.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <sys/socket.h>

namespace {

// A request line is split at spaces, so a parsed method or target holds none and the joined key
// stays unambiguous.
QByteArray key(const QByteArray& method, const QByteArray& target)
{
    return method + ' ' + target;
}

// What is read of one connection so far.
struct Pending {
    QByteArray data;
    qint64 read = 0;
    // Set once the request is recorded, even if its route never answers, so later bytes cannot
    // record it again.
    bool answered = false;
};

} // namespace

LWLoopbackHttpStub::LWLoopbackHttpStub()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Several clients may be waiting behind one signal, so the queue is drained.
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QString LWLoopbackHttpStub::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LWLoopbackHttpStub::setRoute(const QByteArray& method, const QByteArray& target, const Route& route)
{
    m_routes.insert(key(method, target), route);
}

int LWLoopbackHttpStub::requestCount(const QByteArray& target) const
{
    int count = 0;
    for (const Request& request : m_requests)
        count += request.target == target ? 1 : 0;
    return count;
}

void LWLoopbackHttpStub::setRequestReading(int chunkBytes, int pauseMs, qint64 stallAfterBytes)
{
    m_readChunkBytes = chunkBytes;
    m_readPauseMs = pauseMs;
    m_stallAfterBytes = stallAfterBytes;
    // Inherited by the connections accepted later: a small window, so a slow reader slows the sender.
    const int size = chunkBytes > 0 || stallAfterBytes >= 0 ? 64 * 1024 : 0;
    if (size > 0)
        ::setsockopt(int(m_server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

void LWLoopbackHttpStub::serve(QTcpSocket* socket)
{
    // Shared by the copies of both lambdas, so it lives as long as the connections that hold them.
    auto pending = std::make_shared<Pending>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const int chunk = m_readChunkBytes;
    const qint64 stallAfter = m_stallAfterBytes;
    // Takes what the reading pace allows; false once the connection stalls for good.
    const auto take = [socket, pending, chunk, stallAfter] {
        qint64 allowed = chunk > 0 ? chunk : std::numeric_limits<qint64>::max();
        // With a chunk of 1000 and a stall after 2500, full ticks take 1000, 1000 and 500 bytes;
        // then nothing is allowed and the socket stays open unread.
        if (stallAfter >= 0)
            allowed = std::min(allowed, stallAfter - pending->read);
        if (allowed <= 0)
            return false;
        const QByteArray bytes = allowed == std::numeric_limits<qint64>::max() ? socket->readAll() : socket->read(allowed);
        pending->read += bytes.size();
        pending->data += bytes;
        return true;
    };
    const auto process = [this, socket, pending] {
        if (pending->answered)
            return;
        const qsizetype headerEnd = pending->data.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = pending->data.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() < 2)
            return;
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // Skips lines without a colon or without a name before it. A repeated header keeps its
            // last value.
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // No Content-Length counts as 0, so a plain GET is complete at the blank line. With
        // headerEnd 100 and length 20, processing waits for 124 bytes.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (pending->data.size() < headerEnd + 4 + length)
            return;
        request.body = pending->data.mid(headerEnd + 4, length);
        pending->answered = true;
        m_requests.append(request);

        const auto found = m_routes.constFind(key(request.method, request.target));
        // Copied, because setRoute() may change the table while the answer is delayed.
        const Route route = found != m_routes.cend()
            ? *found
            : Route { 404, "text/html", "<html><body>Not found</body></html>", 0 };
        if (route.delayMs < 0)
            return;
        // The client may hang up during the delay, which deletes the socket; the guard is then
        // null.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(route.delayMs, this, [guard, route] {
            if (!guard)
                return;
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) + " Stub\r\n";
            answer += "Content-Type: " + route.contentType + "\r\n";
            answer += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
            answer += "Connection: close\r\n\r\n";
            answer += route.body;
            guard->write(answer);
            // Closes only after the pending bytes are written.
            guard->disconnectFromHost();
        });
    };
    // With only a stall set, chunk is 0; the 4096 floor matters because Qt takes a buffer size of
    // 0 as unlimited.
    if (chunk > 0 || stallAfter >= 0) {
        // Paced: Qt reads no more from the system than its buffer holds, the rest waits in the
        // window, and one chunk is taken per tick.
        socket->setReadBufferSize(std::max(chunk, 4096));
        auto* pace = new QTimer(socket);
        connect(pace, &QTimer::timeout, socket, [take, process] {
            if (take())
                process();
        });
        pace->start(m_readPauseMs);
    } else {
        connect(socket, &QTcpSocket::readyRead, this, [take, process] {
            take();
            process();
        });
    }
}
