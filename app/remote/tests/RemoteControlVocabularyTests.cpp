#include "RemoteControlAPIService.h"

#include <gtest/gtest.h>

// Companion applications match these texts byte for byte, the misspelt one included.
TEST(RemoteControlVocabulary, ServiceTypeAndNotificationNamesStayAsPublished)
{
    const std::pair<QString, const char*> values[] = {
        { RemoteControlAPIService::BonjourServiceType, "_lwkrc1._tcp." },
        { RemoteControlReceiverNotification::DidBeginPairing, "LWRemoteControlReceiverDidBeginPairing" },
        { RemoteControlReceiverNotification::DidPairWithDevice, "LWRemoteControlRecieverDidPairWithDevice" },
        { RemoteControlReceiverNotification::DidStop, "LWRemoteControlReceiverDidStop" },
        { RemoteControlReceiverNotification::DidDiscoverServices, "LWRemoteControlReceiverDidDiscoverServices" },
        { RemoteControlReceiverNotification::DidReceiveCommand, "LWRemoteControlReceiverDidReceiveCommand" },
    };
    for (const auto& [value, expected] : values)
        EXPECT_EQ(value, QLatin1String(expected));
}
