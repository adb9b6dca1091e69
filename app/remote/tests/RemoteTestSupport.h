#pragma once
// Stand-ins for the remote control's network: a scripted service browser, services over scripted or
// loopback streams, and a phone on 127.0.0.1 that speaks the line protocol.

#include "../../study/tests/LWStudyHooksTestSupport.h"
#include "RemoteServiceBrowser.h"
#include "TcpStreamPair.h"
#include "sanitize/FakeStreamPair.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A browser the test drives: it records what it is asked and reports what the test says.
class FakeBrowser : public RemoteServiceBrowser {
public:
    struct Log {
        int made = 0;
        int searches = 0;
        int stops = 0;
        QString type;
        QString domain;
        QList<FakeBrowser*> living;
        // Reported (queued) at every search.
        RemoteNetServiceList servicesAtSearch;
        std::optional<QVariantMap> errorAtSearch;
    };

    explicit FakeBrowser(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
        ++m_log->made;
        m_log->living.append(this);
    }
    ~FakeBrowser() override { m_log->living.removeAll(this); }

    static RemoteServiceBrowserFactory factory(const std::shared_ptr<Log>& log)
    {
        return [log] { return new FakeBrowser(log); };
    }

    void setIncludesPeerToPeer(bool value) override { m_peerToPeer = value; }
    bool includesPeerToPeer() const override { return m_peerToPeer; }
    void searchForServices(const QString& type, const QString& domain) override
    {
        ++m_log->searches;
        m_log->type = type;
        m_log->domain = domain;
        m_searching = true;
        const RemoteNetServiceList services = m_log->servicesAtSearch;
        const std::optional<QVariantMap> error = m_log->errorAtSearch;
        QMetaObject::invokeMethod(
            this,
            [this, services, error] {
                if (!m_searching || !delegate())
                    return;
                if (error) {
                    delegate()->netServiceBrowserDidNotSearch(this, *error);
                    return;
                }
                for (qsizetype i = 0; i < services.size(); ++i)
                    delegate()->netServiceBrowserDidFindService(this, services[i], i + 1 < services.size());
            },
            Qt::QueuedConnection);
    }
    void stop() override
    {
        ++m_log->stops;
        m_searching = false;
    }

    void find(const RemoteNetServicePtr& service, bool moreComing)
    {
        delegate()->netServiceBrowserDidFindService(this, service, moreComing);
    }
    void remove(const RemoteNetServicePtr& service)
    {
        delegate()->netServiceBrowserDidRemoveService(this, service, false);
    }
    bool isSearching() const { return m_searching; }

private:
    std::shared_ptr<Log> m_log;
    bool m_peerToPeer = false;
    bool m_searching = false;
};

inline RemoteNetServicePtr fakeService(const QString& name, std::shared_ptr<FakeStreamPair::Shared> streams = nullptr)
{
    auto service = std::make_shared<RemoteNetService>();
    service->name = name;
    service->type = QStringLiteral("_lwkrc1._tcp.");
    service->domain = QStringLiteral("local.");
    if (streams)
        service->streamFactory
            = [streams]() -> std::unique_ptr<ByteStreamPair> { return std::make_unique<FakeStreamPair>(streams); };
    return service;
}

inline RemoteNetServicePtr loopbackService(const QString& name, quint16 port)
{
    auto service = fakeService(name);
    service->hostName = QStringLiteral("127.0.0.1");
    service->port = port;
    service->streamFactory = [port]() -> std::unique_ptr<ByteStreamPair> {
        return std::make_unique<TcpStreamPair>(QStringLiteral("127.0.0.1"), port);
    };
    return service;
}

// A phone on 127.0.0.1: accepts one connection, records the lines it gets, writes what it is told.
class LoopbackPhone : public QObject {
public:
    LoopbackPhone()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { received += socket->readAll(); });
        });
    }
    quint16 port() const { return server.serverPort(); }
    QStringList lines() const
    {
        QStringList result = QString::fromUtf8(received).split(QStringLiteral("\r\n"));
        result.removeLast();
        return result;
    }
    void write(const QByteArray& bytes)
    {
        socket->write(bytes);
        socket->flush();
    }

    QTcpServer server;
    QTcpSocket* socket = nullptr;
    QByteArray received;
};

// A phone on 127.0.0.1 that sends one line over and over, as fast as the connection takes it, from
// a thread of its own (so that nothing it sends waits in this process's memory): the hostile peer
// of the flood tests. Sending blocks whenever the receiver's side is full, as over a real network.
class FloodingPhone {
public:
    explicit FloodingPhone(QByteArray line)
        : m_line(std::move(line))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0
            && ::listen(m_listener, 1) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~FloodingPhone()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }
    qint64 bytesSent() const { return m_sent; }

private:
    void run()
    {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        // Sending gives up now and then, so that the phone notices when it is told to stop.
        const timeval wait { 0, 100000 };
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        QByteArray batch;
        while (batch.size() < 256 * 1024)
            batch += m_line;
        qsizetype at = 0;
        while (!m_stop) {
            const ssize_t sent = ::send(connection, batch.constData() + at, size_t(batch.size() - at), MSG_NOSIGNAL);
            if (sent > 0) {
                m_sent += sent;
                at = (at + sent) % batch.size();
            } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                break; // the receiver closed
            }
        }
        ::close(connection);
    }

    QByteArray m_line;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_sent { 0 };
    std::thread m_thread;
};

// The process's resident memory in MiB (VmRSS), 0 when unknown.
inline double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// How long the flood tests flood: a few seconds, or LW_REMOTE_FLOOD_SECONDS (30 for the figure).
inline int floodMilliseconds()
{
    const int seconds = qEnvironmentVariableIntValue("LW_REMOTE_FLOOD_SECONDS");
    return (seconds > 0 ? seconds : 3) * 1000;
}
