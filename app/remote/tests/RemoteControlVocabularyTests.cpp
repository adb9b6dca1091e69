#include "RemoteControlAPIService.h"

#include <gtest/gtest.h>

// The service type is what companion applications publish; the notification names are the ones the
// receiver has always had, the misspelt one included.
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
