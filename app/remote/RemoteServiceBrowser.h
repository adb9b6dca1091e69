#pragma once
// RemoteServiceBrowser: finds the network services of one type in one domain and tells its delegate
// as they come and go. The production browser uses Avahi (AvahiServiceBrowser); tests script one.
//
// Contract for implementations: delegate calls come from the event loop, never from inside
// searchForServices() or stop(); a search error is reported as a dictionary of text keys to numbers
// ("NSNetServicesErrorCode", "NSNetServicesErrorDomain"). After stop() nothing more is reported.
//
// Ownership: the consumer owns its browser and lets it go with deleteLater(). Main thread.

#include "RemoteNetService.h"

#include <QObject>
#include <QVariantMap>

class RemoteServiceBrowser;

class RemoteServiceBrowserDelegate {
public:
    virtual ~RemoteServiceBrowserDelegate() = default;
    virtual void netServiceBrowserDidFindService(
        RemoteServiceBrowser* browser, const RemoteNetServicePtr& service, bool moreComing)
        = 0;
    virtual void netServiceBrowserDidRemoveService(
        RemoteServiceBrowser* browser, const RemoteNetServicePtr& service, bool moreComing)
        = 0;
    virtual void netServiceBrowserDidNotSearch(RemoteServiceBrowser* browser, const QVariantMap& errorDictionary) = 0;
};

class RemoteServiceBrowser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void setDelegate(RemoteServiceBrowserDelegate* delegate) { m_delegate = delegate; }
    RemoteServiceBrowserDelegate* delegate() const { return m_delegate; }

    virtual void setIncludesPeerToPeer(bool includesPeerToPeer) = 0;
    virtual bool includesPeerToPeer() const = 0;
    virtual void searchForServices(const QString& type, const QString& domain) = 0;
    virtual void stop() = 0;

private:
    RemoteServiceBrowserDelegate* m_delegate = nullptr;
};

using RemoteServiceBrowserFactory = std::function<RemoteServiceBrowser*()>;
