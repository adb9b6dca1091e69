#pragma once
// RemoteControlNetworkReceiver: the application's one remote-control endpoint on the network. It is
// Off, Pairing (the consumer browses for "_lwkrc1._tcp." services) or Paired with a named device,
// drives its RemoteServiceConsumer from that state, and turns every consumer event into one of the
// receiver's signals (RemoteControlReceiver). Every assignment of the state runs one step: Pairing
// starts the consumer and emits didBeginPairing, Off stops it and emits didStop, Paired emits
// didPairWithDevice with the device name.
//
// Search errors: logged; unless off, the receiver restarts (off, then on) after 1 s, doubling, at
// most kMaxSearchRestarts times in a row; after that it stays pairing and discoveryProblem() says
// that discovery is unavailable, until a service is found or the user switches it on anew.
//
// Lifetime: main() makes one and installs it as the shared receiver; shutDown() before the
// application object goes ends the connection without emitting anything, and so does destruction.
// Main thread.

#include "RemoteControlReceiver.h"
#include "RemoteServiceConsumer.h"

#include <QTimer>

class RemoteControlNetworkReceiver : public RemoteControlReceiver, private RemoteServiceConsumerDelegate {
    Q_OBJECT
public:
    struct State {
        enum class Kind { Off, Pairing, Paired };
        Kind kind = Kind::Off;
        QString deviceName; // Paired only
    };
    static constexpr int kMaxSearchRestarts = 3;
    static constexpr int kFirstSearchRestartDelayMs = 1000;

    RemoteControlNetworkReceiver(
        RemoteServiceBrowserFactory browserFactory, UserDefaults& defaults, QObject* parent = nullptr);
    ~RemoteControlNetworkReceiver() override;

    const State& state() const { return m_state; }
    bool isOff() const override { return m_state.kind == State::Kind::Off; }
    bool isPairing() const override { return m_state.kind == State::Kind::Pairing; }
    bool isPairedWithDevice() const override { return m_state.kind == State::Kind::Paired; }
    std::optional<QString> pairedDeviceName() const override;
    std::optional<QString> discoveryProblem() const override { return m_discoveryProblem; }

    void on() override;
    void off() override;
    void connectToService(const QString& serviceName) override;
    void connectToTrustedService(const QString& serviceName, const QString& address) override;
    std::optional<QString> pairedDeviceAddress() const override;
    void connectToService(const RemoteNetServicePtr& service, const QString& requiredAddress = QString());
    void sendCommand(const QString& command) override;
    // Ends the connection and browsing without a signal (the application is going away).
    void shutDown();

    // The wait before the first restart after a search error (doubling for each further one).
    void setFirstSearchRestartDelayMs(int delay) { m_firstSearchRestartDelayMs = delay; }

    // The consumer, made on first use.
    RemoteServiceConsumer& remoteServiceConsumer();
    // The services of the latest discovery, in the consumer's order.
    const RemoteNetServiceList& discoveredServices() const { return m_discoveredServices; }

private:
    void setState(State state);
    void setDiscoveryProblem(std::optional<QString> problem);
    void restartAfterSearchError();

    void remoteServiceConsumerDidConnectToPublisher(RemoteServiceConsumer*, const QString& publisherName) override;
    void remoteServiceConsumerDidReceiveCommandFromPublisher(RemoteServiceConsumer*, const QString& command) override;
    void remoteServiceConsumerDidNotSearch(RemoteServiceConsumer*, const QVariantMap& errorDictionary) override;
    void remoteServiceConsumerDidDisconnectFromPublisher(RemoteServiceConsumer*) override;
    void remoteServiceConsumerDiscoveredServices(RemoteServiceConsumer*, const RemoteNetServiceList& services) override;

    RemoteServiceBrowserFactory m_browserFactory;
    UserDefaults& m_defaults;
    RemoteServiceConsumer* m_consumer = nullptr;
    State m_state;
    RemoteNetServiceList m_discoveredServices;
    std::optional<QString> m_discoveryProblem;
    QTimer m_searchRestartTimer;
    int m_searchRestarts = 0;
    int m_firstSearchRestartDelayMs = kFirstSearchRestartDelayMs;
    bool m_isRestarting = false;
};
