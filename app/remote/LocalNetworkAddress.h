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
