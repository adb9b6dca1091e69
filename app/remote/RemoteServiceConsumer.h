#pragma once
// RemoteServiceConsumer: the client side of the remote control's network. It browses for the
// services of one type in the domain "local", keeps the list of those found, connects on request
// to one of them (a LineBasedCommandHandler over the service's streams) and hands commands and
// connection events to its delegate. It never publishes a service and never listens.
//
// The state is Stopped, Searching (a browser and the services it found) or Connected (the service's
// name and the channel); every assignment runs one state-change step that stops or starts the
// browser, closes or opens the channel and logs the change. The state owns its browser or channel
// and lets it go with deleteLater(), so that neither is freed inside one of its own calls.
//
// Connections that fail (no streams, or a channel that closed before it accepted commands) make the
// next search start later: 1 s after the first failure, doubling up to 30 s, until a connection
// accepts commands again.
//
// The delegate is not owned (cleared or outliving the consumer). Destroying a consumer stops it.
// Main thread.

#include "LWUserDefaultsKeys.h"
#include "LineBasedCommandHandler.h"
#include "RemoteServiceBrowser.h"

#include <QObject>
#include <QVariantMap>
#include <variant>

class UserDefaults;
class RemoteServiceConsumer;

class RemoteServiceConsumerDelegate {
public:
    virtual ~RemoteServiceConsumerDelegate() = default;
    virtual void remoteServiceConsumerDidConnectToPublisher(
        RemoteServiceConsumer* consumer, const QString& publisherName)
        = 0;
    virtual void remoteServiceConsumerDidReceiveCommandFromPublisher(
        RemoteServiceConsumer* consumer, const QString& command)
        = 0;
    virtual void remoteServiceConsumerDidNotSearch(RemoteServiceConsumer* consumer, const QVariantMap& errorDictionary)
        = 0;
    virtual void remoteServiceConsumerDidDisconnectFromPublisher(RemoteServiceConsumer* consumer) = 0;
    virtual void remoteServiceConsumerDiscoveredServices(
        RemoteServiceConsumer* consumer, const RemoteNetServiceList& services)
        = 0;
};

class RemoteServiceConsumer : public QObject,
                              private RemoteServiceBrowserDelegate,
                              private LineBasedCommandHandlerDelegate {
    Q_OBJECT
public:
    // LWRemoteIncludePeerToPeer, which the "settings" URL command writes.
    static inline const QString& kIncludePeerToPeerKey = LWUserDefaultsKeys::kRemoteIncludePeerToPeer;
    static constexpr int kFirstRetryDelayMs = 1000;
    static constexpr int kLastRetryDelayMs = 30000;

    struct Stopped { };
    struct Searching {
        std::shared_ptr<RemoteServiceBrowser> browser;
        RemoteNetServiceList services;
    };
    struct Connected {
        QString publisherName;
        std::shared_ptr<LineBasedCommandHandler> commandHandler;
    };
    using ClientState = std::variant<Stopped, Searching, Connected>;

    // Registers the default (false) of LWRemoteIncludePeerToPeer in `defaults`, read at each start.
    RemoteServiceConsumer(QString serviceType, RemoteServiceBrowserFactory browserFactory, UserDefaults& defaults,
        QObject* parent = nullptr);
    ~RemoteServiceConsumer() override;

    RemoteServiceConsumerDelegate* delegate() const { return m_delegate; }
    void setDelegate(RemoteServiceConsumerDelegate* delegate) { m_delegate = delegate; }
    QString serviceType() const { return m_serviceType; }
    const ClientState& state() const { return m_state; }

    void start();
    void stop();
    // Connects when searching and the service is listed; otherwise nothing. With a required address,
    // the connection goes to that address only (it fails when the service is elsewhere now).
    void connectToService(const RemoteNetServicePtr& service, const QString& requiredAddress = QString());
    // The address the current connection reached; none unless connected.
    std::optional<QString> connectedPeerAddress() const;
    // Sent when connected; otherwise dropped.
    void sendCommand(const QString& command);

    // The wait before the next search starts (0 without failed connections).
    int retryDelayMs() const;

    static QString describe(const ClientState& state);

private:
    void setState(ClientState state);
    void connectToServiceNow(const RemoteNetServicePtr& service, const QString& requiredAddress);
    void noteFailedConnection();

    void netServiceBrowserDidFindService(
        RemoteServiceBrowser* browser, const RemoteNetServicePtr& service, bool moreComing) override;
    void netServiceBrowserDidRemoveService(
        RemoteServiceBrowser* browser, const RemoteNetServicePtr& service, bool moreComing) override;
    void netServiceBrowserDidNotSearch(RemoteServiceBrowser* browser, const QVariantMap& errorDictionary) override;
    void lineBasedCommandHandlerDidCloseConnection(LineBasedCommandHandler* handler) override;
    void lineBasedCommandHandlerIsAcceptingCommands(LineBasedCommandHandler* handler) override;
    void lineBasedCommandHandlerDidReceiveCommand(LineBasedCommandHandler* handler, const QString& command) override;

    QString m_serviceType;
    RemoteServiceBrowserFactory m_browserFactory;
    UserDefaults& m_defaults;
    RemoteServiceConsumerDelegate* m_delegate = nullptr;
    ClientState m_state;
    int m_failedConnections = 0;
    bool m_connectionAccepted = false;
};
