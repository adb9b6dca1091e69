#pragma once
// Whether an address belongs to the local network: loopback, link-local, or inside the subnet of
// one of this machine's interfaces. A discovery answer can name any host; the remote control only
// connects to hosts of the local network. Pure; any thread.

#include <QHostAddress>
#include <QList>
#include <utility>

// A subnet as an interface address and its prefix length.
using LWSubnet = std::pair<QHostAddress, int>;

bool LWIsLocalNetworkAddress(const QHostAddress& address, const QList<LWSubnet>& subnets);
// The subnets of this machine's interfaces that are up.
QList<LWSubnet> LWLocalSubnets();

// What decides whether an interface joins this machine to a network.
struct LWInterfaceState {
    bool isUp = false;
    bool isRunning = false;
    bool isLoopBack = false;
    QList<QHostAddress> addresses;
};
// Whether one of the interfaces is up and running, is no loopback, and has an IPv4 address or an
// IPv6 address beyond its own link (every interface that is up has an IPv6 link-local one).
bool LWAnyInterfaceIsConnected(const QList<LWInterfaceState>& interfaces);
// The same over this machine's interfaces, whatever their kind (cable, Wi-Fi, ...).
bool LWIsConnectedToANetwork();
