/*
 * Runs the search for a device and the connection to it as one state: Stopped, Searching with a
 * browser and its services, or Connected with a command handler. setState() is where an old
 * browser or handler is shut down and a new one set going, so the other methods only choose the
 * next state. Browser callbacks fill the service list, connectToService() replaces the browser
 * with a handler, and the handler's callbacks report acceptance, commands and closing to the
 * delegate. Connections that fail are counted, and the count delays the next search.
 */
#include "RemoteServiceConsumer.h"

#include "RemoteControlLog.h"
#include "UserDefaults.h"

#include <QPointer>
#include <QTimer>

namespace {

// Payloads go with deleteLater: the state may change inside one of their own calls.
template <typename T> std::shared_ptr<T> ownLater(T* object)
{
    return std::shared_ptr<T>(object, [](T* doomed) { doomed->deleteLater(); });
}

QString pointerText(const void* pointer)
{
    return QStringLiteral("0x") + QString::number(quintptr(pointer), 16);
}

} // namespace

RemoteServiceConsumer::RemoteServiceConsumer(
    QString serviceType, RemoteServiceBrowserFactory browserFactory, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_serviceType(std::move(serviceType))
    , m_browserFactory(std::move(browserFactory))
    , m_defaults(defaults)
{
    m_defaults.registerDefaults({ { kIncludePeerToPeerKey, false } });
}

RemoteServiceConsumer::~RemoteServiceConsumer()
{
    stop();
}

QString RemoteServiceConsumer::describe(const ClientState& state)
{
    if (const auto* searching = std::get_if<Searching>(&state)) {
        QStringList names;
        for (const RemoteNetServicePtr& service : searching->services)
            names.append(service->name);
        return QStringLiteral("Searching(browser: %1, services: [%2])")
            .arg(pointerText(searching->browser.get()), names.join(QStringLiteral(", ")));
    }
    if (const auto* connected = std::get_if<Connected>(&state))
        return QStringLiteral("Connected(publisher: %1, handler: %2)")
            .arg(connected->publisherName, pointerText(connected->commandHandler.get()));
    return QStringLiteral("Stopped");
}

void RemoteServiceConsumer::setState(ClientState state)
{
    // Taken before the exchange below, which moves the old state out.
    const QString oldText = describe(m_state);
    // The new state is installed before the old one is shut down, so a call arriving in between
    // sees the new state. The local variable keeps the old browser or handler alive until this
    // function ends.
    ClientState old = std::exchange(m_state, std::move(state));
    // Going from Searching to Searching only updates the service list; the browser is the same one
    // and must keep running.
    if (!(std::holds_alternative<Searching>(old) && std::holds_alternative<Searching>(m_state))) {
        if (auto* searching = std::get_if<Searching>(&old)) {
            // Unhooked before being stopped, as with the handler below, so that ending it on
            // purpose is not reported back as an event.
            searching->browser->setDelegate(nullptr);
            searching->browser->stop();
        } else if (auto* connected = std::get_if<Connected>(&old)) {
            connected->commandHandler->setDelegate(nullptr);
            connected->commandHandler->closeStreams();
        }
        if (auto* searching = std::get_if<Searching>(&m_state)) {
            const int delay = retryDelayMs();
            // The waiting search must not keep a browser alive after its state has gone, hence the
            // weak pointer.
            const std::weak_ptr<RemoteServiceBrowser> weakBrowser = searching->browser;
            const auto search = [this, weakBrowser] {
                const auto* current = std::get_if<Searching>(&m_state);
                // After the delay the state may have moved on, even to a new search with another
                // browser. Comparing the browsers drops the outdated search, while a mere list
                // update, which shares the browser, does not.
                if (const auto browser = weakBrowser.lock(); browser && current && current->browser == browser)
                    browser->searchForServices(m_serviceType, QStringLiteral("local"));
            };
            if (delay > 0)
                QTimer::singleShot(delay, this, search);
            else
                search();
        } else if (auto* connected = std::get_if<Connected>(&m_state)) {
            // Cleared before the streams open, so that an acceptance from an earlier connection
            // does not count for this one.
            m_connectionAccepted = false;
            connected->commandHandler->openStreams();
        }
    }
    RC_LOG_DEBUG(QStringLiteral("Consumer state changed from %1 to %2").arg(oldText, describe(m_state)));
}

int RemoteServiceConsumer::retryDelayMs() const
{
    if (m_failedConnections <= 0)
        return 0;
    // The first failure gives shift 0 and so kFirstRetryDelayMs, the third gives shift 2 and four
    // times that. From the sixth on the shift stays at 5, a factor of 32, and kLastRetryDelayMs
    // caps the result throughout.
    const int shift = std::min(m_failedConnections - 1, 5);
    return std::min(kFirstRetryDelayMs << shift, kLastRetryDelayMs);
}

void RemoteServiceConsumer::start()
{
    // Starting again while searching or connected is ignored, so a running connection is not
    // disturbed.
    if (!std::holds_alternative<Stopped>(m_state))
        return;
    auto browser = ownLater(m_browserFactory());
    browser->setIncludesPeerToPeer(m_defaults.boolForKey(kIncludePeerToPeerKey));
    // Set before setState(), which may begin the search at once.
    browser->setDelegate(this);
    RC_LOG_DEBUG(QStringLiteral("Remote control consumer including peer to peer: %1")
                     .arg(browser->includesPeerToPeer() ? QStringLiteral("true") : QStringLiteral("false")));
    setState(Searching { std::move(browser), {} });
}

void RemoteServiceConsumer::stop()
{
    // m_delegate hears nothing of this, because setState() unhooks the browser or handler first; a
    // caller that wants the end reported must do so itself.
    setState(Stopped {});
}

void RemoteServiceConsumer::connectToService(const RemoteNetServicePtr& service, const QString& requiredAddress)
{
    const auto* searching = std::get_if<Searching>(&m_state);
    if (!searching || !service)
        return;
    // The caller's service may come from an older list. It is compared by name, type and domain,
    // not by pointer, and one no longer listed is ignored.
    for (const RemoteNetServicePtr& listed : searching->services) {
        if (listed->isEqual(*service)) {
            connectToServiceNow(service, requiredAddress);
            return;
        }
    }
}

std::optional<QString> RemoteServiceConsumer::connectedPeerAddress() const
{
    const auto* connected = std::get_if<Connected>(&m_state);
    if (!connected)
        return std::nullopt;
    const QString address = connected->commandHandler->peerAddress();
    return address.isEmpty() ? std::nullopt : std::optional<QString>(address);
}

void RemoteServiceConsumer::connectToServiceNow(const RemoteNetServicePtr& service, const QString& requiredAddress)
{
    std::unique_ptr<ByteStreamPair> streams = service->makeStreamPair();
    // The address has to be known to the streams before setState() below opens them.
    if (streams)
        streams->setRequiredPeerAddress(requiredAddress);
    if (!streams) {
        RC_LOG_WARN(QStringLiteral("Error getting service input/output stream. Restarting..."));
        // Counted before the restart, so that start() already picks up the longer delay: after a
        // first failure the new search waits kFirstRetryDelayMs. The delegate is not told, so to
        // its owner the search simply goes on.
        noteFailedConnection();
        stop();
        start();
        return;
    }
    auto handler = ownLater(new LineBasedCommandHandler(std::move(streams), this));
    // Connected covers the attempt as well: the streams open here, but the delegate is told only
    // once the handler accepts commands.
    setState(Connected { service->name, std::move(handler) });
    RC_LOG_DEBUG(QStringLiteral("Connected to: %1/%2/port %3/%4/%5/%6")
                     .arg(service->name, service->type, QString::number(service->port), service->domain,
                         service->hostName.value_or(QStringLiteral("hostname n/a")),
                         service->includesPeerToPeer ? QStringLiteral("incl. peer-to-peer")
                                                     : QStringLiteral("NO peer-to-peer")));
}

void RemoteServiceConsumer::noteFailedConnection()
{
    // The cap merely keeps the counter bounded; the delay has stopped growing well before 16.
    m_failedConnections = std::min(m_failedConnections + 1, 16);
}

void RemoteServiceConsumer::sendCommand(const QString& command)
{
    if (auto* connected = std::get_if<Connected>(&m_state))
        connected->commandHandler->sendCommand(command);
}

void RemoteServiceConsumer::netServiceBrowserDidFindService(
    RemoteServiceBrowser* browser, const RemoteNetServicePtr& service, bool moreComing)
{
    const auto* searching = std::get_if<Searching>(&m_state);
    // A browser that has been replaced must not add to the list of its successor.
    if (!searching || searching->browser.get() != browser || !service)
        return;
    // The list is changed on a copy and put in place through setState(), which also logs the
    // change. The copy shares the browser, so the search continues.
    Searching next = *searching;
    next.services.append(service);
    const RemoteNetServiceList services = next.services;
    setState(std::move(next));
    // Finds that come in a batch are reported together: three services with moreComing true, true
    // and false give one call with all three. The call comes last because the delegate may
    // connect, and so change the state, inside it.
    if (!moreComing && m_delegate)
        m_delegate->remoteServiceConsumerDiscoveredServices(this, services);
}

void RemoteServiceConsumer::netServiceBrowserDidRemoveService(
    RemoteServiceBrowser* browser, const RemoteNetServicePtr& service, bool)
{
    const auto* searching = std::get_if<Searching>(&m_state);
    if (!searching || searching->browser.get() != browser || !service)
        return;
    Searching next = *searching;
    for (qsizetype i = 0; i < next.services.size(); ++i) {
        if (next.services[i]->isEqual(*service)) {
            // One removal takes out one entry, the first equal one. The delegate is not told and
            // sees the shorter list with the next discovery.
            next.services.removeAt(i);
            setState(std::move(next));
            return;
        }
    }
}

void RemoteServiceConsumer::netServiceBrowserDidNotSearch(RemoteServiceBrowser*, const QVariantMap& errorDictionary)
{
    // The state stays Searching; whether to try again is left to the delegate.
    if (m_delegate)
        m_delegate->remoteServiceConsumerDidNotSearch(this, errorDictionary);
}

void RemoteServiceConsumer::lineBasedCommandHandlerDidReceiveCommand(LineBasedCommandHandler*, const QString& command)
{
    if (m_delegate)
        m_delegate->remoteServiceConsumerDidReceiveCommandFromPublisher(this, command);
}

void RemoteServiceConsumer::lineBasedCommandHandlerIsAcceptingCommands(LineBasedCommandHandler* handler)
{
    const auto* connected = std::get_if<Connected>(&m_state);
    // A late call from a handler that has been replaced must not mark the current connection as
    // accepted.
    if (!connected || connected->commandHandler.get() != handler)
        return;
    m_connectionAccepted = true;
    // A working connection ends the series of failures, so the next search starts without delay.
    m_failedConnections = 0;
    if (m_delegate)
        m_delegate->remoteServiceConsumerDidConnectToPublisher(this, connected->publisherName);
}

void RemoteServiceConsumer::lineBasedCommandHandlerDidCloseConnection(LineBasedCommandHandler*)
{
    if (std::holds_alternative<Connected>(m_state)) {
        // Only a connection that closes before it was accepted counts as failed; one that worked
        // and then ended does not slow the next search.
        if (!m_connectionAccepted)
            noteFailedConnection();
        // Stopped before the delegate is told, so that the delegate can call start() from within
        // its callback.
        stop();
    }
    if (m_delegate)
        m_delegate->remoteServiceConsumerDidDisconnectFromPublisher(this);
}
