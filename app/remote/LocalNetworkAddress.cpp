#include "LocalNetworkAddress.h"

#include <QNetworkInterface>

bool LWIsLocalNetworkAddress(const QHostAddress& address, const QList<LWSubnet>& subnets)
{
    if (address.isNull())
        return false;
    // "::ffff:a.b.c.d" is the IPv4 host.
    bool isMappedV4 = false;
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
