/*
 * Judges whether an address is near and whether this machine has a usable network. Two functions
 * only weigh the values handed to them; the other two read QNetworkInterface and supply such
 * values, LWLocalSubnets() the subnet list and LWIsConnectedToANetwork() the interface states.
 * Nothing is kept between calls, so a changed network shows at the next one.
 */
#include "LocalNetworkAddress.h"

#include <QNetworkInterface>
#include <algorithm>

bool LWIsLocalNetworkAddress(const QHostAddress& address, const QList<LWSubnet>& subnets)
{
    if (address.isNull())
        return false;
    // "::ffff:a.b.c.d" is the IPv4 host.
    bool isMappedV4 = false;
    // The flag is set for a plain IPv4 address too, which passes through unchanged. Unconverted, a
    // mapped address would match no IPv4 subnet, as isInSubnet() answers false across protocols.
    const quint32 v4 = address.toIPv4Address(&isMappedV4);
    const QHostAddress host = isMappedV4 ? QHostAddress(v4) : address;
    if (host.isLoopback() || host.isLinkLocal())
        return true;
    for (const auto& [network, prefixLength] : subnets)
        if (prefixLength > 0 && host.isInSubnet(network, prefixLength))
            return true;
    return false;
}

QList<LWSubnet> LWLocalSubnets()
{
    QList<LWSubnet> subnets;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            subnets.append({ entry.ip(), entry.prefixLength() });
    }
    return subnets;
}

bool LWAnyInterfaceIsConnected(const QList<LWInterfaceState>& interfaces)
{
    return std::any_of(interfaces.cbegin(), interfaces.cend(), [](const LWInterfaceState& interface) {
        if (!interface.isUp || !interface.isRunning || interface.isLoopBack)
            return false;
        return std::any_of(interface.addresses.cbegin(), interface.addresses.cend(), [](const QHostAddress& address) {
            if (address.isNull() || address.isLoopback())
                return false;
            // A self-assigned 169.254.x.x address therefore counts as connected; an fe80:: address
            // alone does not.
            return address.protocol() == QAbstractSocket::IPv4Protocol || !address.isLinkLocal();
        });
    });
}

bool LWIsConnectedToANetwork()
{
    QList<LWInterfaceState> interfaces;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        LWInterfaceState state;
        state.isUp = interface.flags().testFlag(QNetworkInterface::IsUp);
        state.isRunning = interface.flags().testFlag(QNetworkInterface::IsRunning);
        state.isLoopBack = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            state.addresses.append(entry.ip());
        interfaces.append(std::move(state));
    }
    return LWAnyInterfaceIsConnected(interfaces);
}
