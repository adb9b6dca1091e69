#pragma once
// AvahiServiceBrowser: the production service browser, over Avahi's DNS-SD compatibility library.
// The library's socket is read on the main thread through a socket notifier; every report reaches
// the delegate queued, so that the delegate may stop and drop the browser from its calls.
//
// Avahi reports a service once per interface and IP protocol: the browser merges those reports per
// (name, type, domain) and tells of a service when its first report comes and of its removal when
// its last report goes. Avahi has no "more coming" hint (every report says none) and no
// peer-to-peer browsing (includesPeerToPeer() is always false). Without a running avahi-daemon or
// system bus the search fails at once and is reported as a search error.
//
// Services found here give AvahiServiceStreams: resolved when opened, then connected over TCP.
//
// Main thread. The application sets AVAHI_COMPAT_NOWARN before first use (else the library prints
// a warning about the compatibility layer on every start).

#include "RemoteServiceBrowser.h"
#include "TcpStreamPair.h"

#include <QHash>
#include <QSocketNotifier>

struct _DNSServiceRef_t;

class AvahiServiceBrowser : public RemoteServiceBrowser {
    Q_OBJECT
public:
    explicit AvahiServiceBrowser(QObject* parent = nullptr);
    ~AvahiServiceBrowser() override;

    static RemoteServiceBrowserFactory factory();

    void setIncludesPeerToPeer(bool) override { }
    bool includesPeerToPeer() const override { return false; }
    void searchForServices(const QString& type, const QString& domain) override;
    void stop() override;
    // Whether the library took the search (false without avahi-daemon or the system bus).
    bool isSearching() const { return m_ref != nullptr; }

    // The library's callback, in the terms of this class.
    void handleReply(bool isAdd, quint32 interfaceIndex, int errorCode, const QString& name, const QString& type,
        const QString& domain);

private:
    void reportSearchError(int errorCode);

    _DNSServiceRef_t* m_ref = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    struct Found {
        RemoteNetServicePtr service;
        int reports = 0;
    };
    QHash<QString, Found> m_found;
    // Counts the stops, so that reports queued before one are dropped.
    quint64 m_generation = 0;
};

// The streams of a service found by AvahiServiceBrowser: open() resolves the service to a host
// and port, then connects (TcpStreamPair).
class AvahiServiceStreams : public TcpStreamPair {
    Q_OBJECT
public:
    AvahiServiceStreams(QString name, QString type, QString domain, QObject* parent = nullptr);
    ~AvahiServiceStreams() override;

    void handleResolved(int errorCode, const QString& hostTarget, quint16 port);

protected:
    void startOpening() override;

private:
    void releaseResolver();

    QString m_name;
    QString m_type;
    QString m_domain;
    _DNSServiceRef_t* m_ref = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};
