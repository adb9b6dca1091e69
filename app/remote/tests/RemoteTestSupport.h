#pragma once
// Stand-ins for the remote control's network: a scripted service browser, services over scripted or
// loopback streams, and a phone on 127.0.0.1 that speaks the line protocol.

#include "../../study/tests/LWStudyHooksTestSupport.h"
#include "RemoteServiceBrowser.h"
#include "TcpStreamPair.h"
#include "sanitize/FakeStreamPair.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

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
