/*
 * Searches for DNS-SD services through the dns_sd client library and opens TCP connections to
 * those it finds. A search starts a browse request whose socket is watched by a notifier; when
 * data arrives, the library runs browseReply, which hands the result to handleReply, and that
 * counts reports and queues the call to the delegate. A found service carries a factory for
 * AvahiServiceStreams, which works the same way: startOpening asks for a resolve, and
 * handleResolved takes the host and port on to connectToHost. A request and its notifier are
 * created as a pair, and release ends them together.
 */
#include "AvahiServiceBrowser.h"

#include "RemoteControlLog.h"

#include <arpa/inet.h>
#include <dns_sd.h>

namespace {

// Avahi wants "_x._tcp" and "local." where the platform's browser takes "_x._tcp." and "local".
QByteArray libraryType(const QString& type)
{
    // Strips repeated dots too: "_x._tcp." and "_x._tcp.." both give "_x._tcp".
    QString text = type;
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.toUtf8();
}

QByteArray libraryDomain(const QString& domain)
{
    return domain.endsWith(QLatin1Char('.')) ? domain.toUtf8() : (domain + QLatin1Char('.')).toUtf8();
}

void DNSSD_API browseReply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
    const char* serviceName, const char* regtype, const char* replyDomain, void* context)
{
    // The context is the browser given to DNSServiceBrowse, so it must outlive the request; stop()
    // in the destructor sees to that. The QStrings are copies and stay valid after the callback
    // returns.
    static_cast<AvahiServiceBrowser*>(context)->handleReply((flags & kDNSServiceFlagsAdd) != 0, interfaceIndex,
        errorCode, QString::fromUtf8(serviceName ? serviceName : ""), QString::fromUtf8(regtype ? regtype : ""),
        QString::fromUtf8(replyDomain ? replyDomain : ""));
}

void DNSSD_API resolveReply(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType errorCode, const char*,
    const char* hostTarget, uint16_t port, uint16_t, const unsigned char*, void* context)
{
    // The port comes in network byte order: without ntohs, port 8080 (0x1F90) would read as 36895
    // (0x901F) on a little-endian machine.
    static_cast<AvahiServiceStreams*>(context)->handleResolved(
        errorCode, QString::fromUtf8(hostTarget ? hostTarget : ""), ntohs(port));
}

// Reads the library's socket on the main thread; the notifier goes with deleteLater, never from
// inside its own signal.
QSocketNotifier* watch(DNSServiceRef ref, QObject* owner)
{
    auto* notifier = new QSocketNotifier(DNSServiceRefSockFD(ref), QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [ref] { DNSServiceProcessResult(ref); });
    return notifier;
}

// Ends a request of the library: the notifier goes with deleteLater (this may run inside its signal).
void release(DNSServiceRef& ref, QSocketNotifier*& notifier)
{
    if (notifier) {
        // Disabled at once because the notifier lives on until the event loop deletes it, while
        // its socket goes with the request just below.
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    if (ref) {
        DNSServiceRefDeallocate(ref);
        // Both parameters are references, so the caller's members become null and a second release
        // does nothing.
        ref = nullptr;
    }
}

} // namespace

AvahiServiceBrowser::AvahiServiceBrowser(QObject* parent)
    : RemoteServiceBrowser(parent)
{
}

AvahiServiceBrowser::~AvahiServiceBrowser()
{
    stop();
}

RemoteServiceBrowserFactory AvahiServiceBrowser::factory()
{
    return [] { return new AvahiServiceBrowser(); };
}

void AvahiServiceBrowser::searchForServices(const QString& type, const QString& domain)
{
    // A new search replaces the running one and starts with empty report counts.
    stop();
    DNSServiceRef ref = nullptr;
    // No flags: the compatibility layer refuses every one of them.
    const DNSServiceErrorType error = DNSServiceBrowse(&ref, 0, kDNSServiceInterfaceIndexAny,
        libraryType(type).constData(), libraryDomain(domain).constData(), browseReply, this);
    if (error != kDNSServiceErr_NoError) {
        reportSearchError(error);
        return;
    }
    m_ref = ref;
    m_notifier = watch(ref, this);
}

void AvahiServiceBrowser::stop()
{
    // A report queued under generation 4 finds 5 here after a stop and is dropped.
    ++m_generation;
    release(m_ref, m_notifier);
    m_found.clear();
}

void AvahiServiceBrowser::reportSearchError(int errorCode)
{
    const QVariantMap dictionary { { QStringLiteral("NSNetServicesErrorCode"), errorCode },
        { QStringLiteral("NSNetServicesErrorDomain"), 10 } };
    // With this object as context, the queued call is discarded if the browser is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this, dictionary] {
            if (delegate())
                delegate()->netServiceBrowserDidNotSearch(this, dictionary);
        },
        Qt::QueuedConnection);
}

void AvahiServiceBrowser::handleReply(
    bool isAdd, quint32, int errorCode, const QString& name, const QString& type, const QString& domain)
{
    if (errorCode != kDNSServiceErr_NoError) {
        // Also how a lost connection to the daemon shows.
        stop();
        reportSearchError(errorCode);
        return;
    }
    // The newline keeps the parts apart, so that "ab" + "c" and "a" + "bc" give different keys.
    const QString key = name + QLatin1Char('\n') + type + QLatin1Char('\n') + domain;
    RemoteNetServicePtr service;
    if (isAdd) {
        // A first report creates the entry with a count of 0. For a service seen over IPv4 and
        // IPv6, the first add (0 to 1) is announced and the second (1 to 2) is not; the first
        // removal (2 to 1) is silent and the second (1 to 0) is announced.
        Found& found = m_found[key];
        if (found.reports++ > 0)
            return;
        found.service = std::make_shared<RemoteNetService>();
        found.service->name = name;
        found.service->type = type;
        found.service->domain = domain;
        // Captures the three strings, not the service: a shared pointer to the service inside its
        // own factory would keep it alive for good.
        found.service->streamFactory = [name, type, domain]() -> std::unique_ptr<ByteStreamPair> {
            return std::make_unique<AvahiServiceStreams>(name, type, domain);
        };
        service = found.service;
    } else {
        auto it = m_found.find(key);
        if (it == m_found.end() || --it->reports > 0)
            return;
        // Taken before the erase, which ends the iterator; the delegate gets the same object it
        // was given when the service was found.
        service = it->service;
        m_found.erase(it);
    }
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, isAdd, service, generation] {
            // Nothing from a search that has been stopped since.
            if (!delegate() || m_generation != generation)
                return;
            if (isAdd)
                delegate()->netServiceBrowserDidFindService(this, service, false);
            else
                delegate()->netServiceBrowserDidRemoveService(this, service, false);
        },
        Qt::QueuedConnection);
}

AvahiServiceStreams::AvahiServiceStreams(QString name, QString type, QString domain, QObject* parent)
    : TcpStreamPair(QString(), 0, parent)
    , m_name(std::move(name))
    , m_type(std::move(type))
    , m_domain(std::move(domain))
{
}

AvahiServiceStreams::~AvahiServiceStreams()
{
    // The library holds this object's address as context, so a pending resolve must end with it.
    releaseResolver();
}

void AvahiServiceStreams::releaseResolver()
{
    release(m_ref, m_notifier);
}

void AvahiServiceStreams::startOpening()
{
    DNSServiceRef ref = nullptr;
    const DNSServiceErrorType error
        = DNSServiceResolve(&ref, 0, kDNSServiceInterfaceIndexAny, m_name.toUtf8().constData(),
            libraryType(m_type).constData(), libraryDomain(m_domain).constData(), resolveReply, this);
    if (error != kDNSServiceErr_NoError) {
        failOpening(QStringLiteral("Could not resolve the service (error %1)").arg(error));
        return;
    }
    m_ref = ref;
    m_notifier = watch(ref, this);
}

void AvahiServiceStreams::handleResolved(int errorCode, const QString& hostTarget, quint16 port)
{
    // Called from inside the library: the resolver goes after the call has returned.
    QMetaObject::invokeMethod(
        this,
        [this, errorCode, hostTarget, port] {
            // Several replies may be queued before the first is handled; that one releases the
            // resolver, and the later ones find null and stop here.
            if (!m_ref)
                return;
            releaseResolver();
            if (errorCode != kDNSServiceErr_NoError || hostTarget.isEmpty() || port == 0) {
                failOpening(QStringLiteral("Could not resolve the service (error %1)").arg(errorCode));
                return;
            }
            RC_LOG_DEBUG(QStringLiteral("Resolved remote control service to %1 port %2").arg(hostTarget).arg(port));
            connectToHost(hostTarget, port);
        },
        Qt::QueuedConnection);
}
