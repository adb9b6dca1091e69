#include "LocalNetworkAddress.h"

#include <gtest/gtest.h>

TEST(LocalNetworkAddress, OnlyLoopbackLinkLocalAndTheMachinesOwnSubnetsCount)
{
    const QList<LWSubnet> subnets { { QHostAddress(QStringLiteral("192.168.1.20")), 24 },
        { QHostAddress(QStringLiteral("fd00:1::5")), 64 } };
    struct Case {
        const char* address;
        bool local;
    };
    const Case cases[] = {
        { "127.0.0.1", true },
        { "::1", true },
        { "169.254.3.4", true },
        { "fe80::1", true },
        { "192.168.1.77", true },
        { "::ffff:192.168.1.77", true },
        { "fd00:1::99", true },
        { "192.168.2.77", false },
        { "10.0.0.1", false },
        { "8.8.8.8", false },
        { "::ffff:8.8.8.8", false },
        { "2001:db8::1", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LWIsLocalNetworkAddress(QHostAddress(QLatin1String(c.address)), subnets), c.local) << c.address;
}
