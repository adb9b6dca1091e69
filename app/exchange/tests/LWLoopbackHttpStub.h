#pragma once
// LWLoopbackHttpStub: a small HTTP/1.1 server on 127.0.0.1 (a free port) that stands in for the web
// services in tests. Each route maps a method and a request target (path with query, exactly as
// sent) to a status, headers and a body, answered after an optional delay (a route that never
// answers holds the connection until the client gives up). Every request is recorded. Answers carry
// Content-Length and close the connection.
//
// Main thread: the server runs on the event loop of the thread that made it, so the code under test
// must run on another thread while the test waits with an event loop.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <optional>

class LWLoopbackHttpStub : public QObject {
    Q_OBJECT
public:
    struct Route {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        // Milliseconds before the answer; -1 never answers.
        int delayMs = 0;
    };
    struct Request {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    LWLoopbackHttpStub();

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString base() const;

    void setRoute(const QByteArray& method, const QByteArray& target, const Route& route);
    // How the stub reads requests, for connections accepted from now on: at most `chunkBytes` every
    // `pauseMs` (a slow line; 0 bytes: as fast as they come), and nothing more once `stallAfterBytes`
    // are read (-1: never stalls), so that the sender's buffers fill and its bytes stop moving. The
    // socket's receive buffer is kept small so that the pace reaches the sender.
    void setRequestReading(int chunkBytes, int pauseMs, qint64 stallAfterBytes = -1);
    const QList<Request>& requests() const { return m_requests; }
    int requestCount(const QByteArray& target) const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    int m_readChunkBytes = 0;
    int m_readPauseMs = 0;
    qint64 m_stallAfterBytes = -1;
    QHash<QByteArray, Route> m_routes;
    QList<Request> m_requests;
};
