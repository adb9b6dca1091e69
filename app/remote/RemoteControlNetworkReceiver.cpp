/*
 * Requests from the sheet go down to the consumer, and the consumer's callbacks come back up as
 * state changes and signals. on() starts the browsing, a discovery stores the services and emits
 * their names, connecting by name looks a service up in that stored list, and the accepted
 * connection leads to Paired. A closed connection leads to Off. Search errors take a separate
 * path: a single-shot timer that switches the receiver off and on again, with a count of tries
 * that success or a new request by the user resets.
 */
#include "RemoteControlNetworkReceiver.h"

#include "RemoteControlAPIService.h"
#include "RemoteControlLog.h"

#include <QCoreApplication>

RemoteControlNetworkReceiver::RemoteControlNetworkReceiver(
    RemoteServiceBrowserFactory browserFactory, UserDefaults& defaults, QObject* parent)
    : RemoteControlReceiver(parent)
    , m_browserFactory(std::move(browserFactory))
    , m_defaults(defaults)
{
    m_searchRestartTimer.setSingleShot(true);
    connect(&m_searchRestartTimer, &QTimer::timeout, this, &RemoteControlNetworkReceiver::restartAfterSearchError);
}

RemoteControlNetworkReceiver::~RemoteControlNetworkReceiver()
{
    shutDown();
}

void RemoteControlNetworkReceiver::shutDown()
{
    // No signal reaches observers that may be going away themselves.
    const QSignalBlocker blocker(this);
    // A restart still waiting would otherwise fire later and work on a receiver that has been shut
    // down.
    m_searchRestartTimer.stop();
    if (m_consumer) {
        // The consumer is a child object and is destroyed only after this class's own part is
        // gone, so it must no longer hold a pointer to it. The pointer is tested directly because
        // asking remoteServiceConsumer() would create one just to stop it.
        m_consumer->setDelegate(nullptr);
        m_consumer->stop();
    }
    // Assigned directly, not through setState(), whose Off step would use the consumer again.
    m_state = State {};
}

RemoteServiceConsumer& RemoteControlNetworkReceiver::remoteServiceConsumer()
{
    if (!m_consumer) {
        m_consumer = new RemoteServiceConsumer(
            RemoteControlAPIService::BonjourServiceType, m_browserFactory, m_defaults, this);
        m_consumer->setDelegate(this);
    }
    return *m_consumer;
}

std::optional<QString> RemoteControlNetworkReceiver::pairedDeviceName() const
{
    if (m_state.kind == State::Kind::Paired)
        return m_state.deviceName;
    return std::nullopt;
}

void RemoteControlNetworkReceiver::setState(State state)
{
    // The new state is in place before the step runs, so a slot that asks isOff() or
    // pairedDeviceName() during the signal gets the new answer. Equal states are not filtered out:
    // off() while already off emits didStop again.
    m_state = std::move(state);
    switch (m_state.kind) {
    case State::Kind::Pairing:
        remoteServiceConsumer().start();
        RC_LOG_DEBUG(QStringLiteral("Remote control receiver ON and waiting for device..."));
        emit didBeginPairing();
        return;
    case State::Kind::Off:
        m_discoveredServices.clear();
        remoteServiceConsumer().stop();
        RC_LOG_DEBUG(QStringLiteral("Remote control receiver OFF."));
        emit didStop();
        return;
    case State::Kind::Paired: {
        m_searchRestarts = 0;
        setDiscoveryProblem(std::nullopt);
        // A slot may call off() during the signal, which replaces m_state; the copy keeps the name
        // valid for the slots that follow.
        const QString name = m_state.deviceName;
        RC_LOG_DEBUG(QStringLiteral("Remote control receiver paired with: %1.").arg(name));
        emit didPairWithDevice(name);
        return;
    }
    }
}

void RemoteControlNetworkReceiver::on()
{
    LineBasedCommandHandler::setIdentifier(QStringLiteral("LWK_Mac"));
    // While pairing or paired, a further on() changes nothing beyond the identifier set above.
    if (!isOff())
        return;
    // The user asks anew: discovery gets its tries again.
    if (!m_isRestarting && !m_searchRestartTimer.isActive()) {
        // Skipped during an automatic restart, whose own off() and on() must not wipe the count
        // that limits it, and while such a restart is still pending.
        m_searchRestarts = 0;
        setDiscoveryProblem(std::nullopt);
    }
    setState({ State::Kind::Pairing, {} });
}

void RemoteControlNetworkReceiver::off()
{
    setState({ State::Kind::Off, {} });
}

void RemoteControlNetworkReceiver::connectToService(const RemoteNetServicePtr& service, const QString& requiredAddress)
{
    remoteServiceConsumer().connectToService(service, requiredAddress);
}

void RemoteControlNetworkReceiver::connectToService(const QString& serviceName)
{
    // The first service with this name wins; with no match, nothing happens and no signal tells
    // the caller.
    for (const RemoteNetServicePtr& service : std::as_const(m_discoveredServices)) {
        if (service->name == serviceName) {
            connectToService(service);
            return;
        }
    }
}

void RemoteControlNetworkReceiver::connectToTrustedService(const QString& serviceName, const QString& address)
{
    // No address: nothing to hold the service to, so nothing is connected.
    if (address.isEmpty())
        return;
    for (const RemoteNetServicePtr& service : std::as_const(m_discoveredServices)) {
        if (service->name == serviceName) {
            connectToService(service, address);
            return;
        }
    }
}

std::optional<QString> RemoteControlNetworkReceiver::pairedDeviceAddress() const
{
    if (m_state.kind != State::Kind::Paired || !m_consumer)
        return std::nullopt;
    return m_consumer->connectedPeerAddress();
}

void RemoteControlNetworkReceiver::sendCommand(const QString& command)
{
    remoteServiceConsumer().sendCommand(command);
}

void RemoteControlNetworkReceiver::setDiscoveryProblem(std::optional<QString> problem)
{
    // Observers are told of real changes only, so the repeated resets after successful discoveries
    // stay silent.
    if (m_discoveryProblem == problem)
        return;
    m_discoveryProblem = std::move(problem);
    emit discoveryProblemChanged();
}

void RemoteControlNetworkReceiver::remoteServiceConsumerDiscoveredServices(
    RemoteServiceConsumer*, const RemoteNetServiceList& services)
{
    // Stored before the signal, so that a slot can connect by name at once. The consumer does not
    // report removals, so this list may still hold a service that has gone; the consumer checks
    // its own current list before connecting.
    m_discoveredServices = services;
    m_searchRestarts = 0;
    setDiscoveryProblem(std::nullopt);
    QStringList names;
    for (const RemoteNetServicePtr& service : services)
        names.append(service->name);
    emit didDiscoverServices(names);
}

void RemoteControlNetworkReceiver::remoteServiceConsumerDidConnectToPublisher(
    RemoteServiceConsumer*, const QString& publisherName)
{
    setState({ State::Kind::Paired, publisherName });
}

void RemoteControlNetworkReceiver::remoteServiceConsumerDidDisconnectFromPublisher(RemoteServiceConsumer*)
{
    // The consumer has already stopped itself by now, so the stop in the Off step finds nothing
    // left to end.
    setState({ State::Kind::Off, {} });
}

void RemoteControlNetworkReceiver::remoteServiceConsumerDidReceiveCommandFromPublisher(
    RemoteServiceConsumer*, const QString& command)
{
    emit didReceiveCommand(command);
}

void RemoteControlNetworkReceiver::remoteServiceConsumerDidNotSearch(
    RemoteServiceConsumer*, const QVariantMap& errorDictionary)
{
    QStringList entries;
    for (auto it = errorDictionary.cbegin(); it != errorDictionary.cend(); ++it)
        entries.append(it.key() + QStringLiteral(" = ") + it.value().toString());
    RC_LOG_WARN(QStringLiteral("Error searching: {%1}").arg(entries.join(QStringLiteral("; "))));
    // Several errors during one wait are logged but lead to a single restart.
    if (isOff() || m_searchRestartTimer.isActive())
        return;
    if (m_searchRestarts >= kMaxSearchRestarts) {
        setDiscoveryProblem(QCoreApplication::translate("RemoteControl",
            "Devices cannot be found: network discovery is unavailable. Is the Avahi daemon (avahi-daemon) running?"));
        return;
    }
    // With the default delay the waits are 1000 << 0 = 1000 ms, then 2000 ms, then 4000 ms; a
    // fourth error in a row finds the count at 3 and reports the problem above instead.
    m_searchRestartTimer.start(m_firstSearchRestartDelayMs << m_searchRestarts);
    ++m_searchRestarts;
}

void RemoteControlNetworkReceiver::restartAfterSearchError()
{
    // off() leaves the timer running, so the timeout can arrive after the user has switched the
    // receiver off.
    if (isOff())
        return;
    RC_LOG_INFO(QStringLiteral("Restarting remote control receiver after error searching..."));
    m_isRestarting = true;
    // The consumer's start() acts only when stopped, so off() must come first. Observers see
    // didStop followed by didBeginPairing.
    off();
    on();
    m_isRestarting = false;
}
