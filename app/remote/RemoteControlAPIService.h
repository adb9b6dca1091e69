#pragma once
// The remote control's vocabulary beyond the command words (RemoteControlAPICommands): the network
// service type the phone publishes, and the names of the receiver's notifications, which the
// receiver's signals carry (RemoteControlReceiver). Constants; any thread.

#include <QString>

namespace RemoteControlAPIService {
inline const QString BonjourServiceType = QStringLiteral("_lwkrc1._tcp.");
} // namespace RemoteControlAPIService

namespace RemoteControlReceiverNotification {
inline const QString DidBeginPairing = QStringLiteral("LWRemoteControlReceiverDidBeginPairing");
// The spelling is the one the notification has always had.
inline const QString DidPairWithDevice = QStringLiteral("LWRemoteControlRecieverDidPairWithDevice");
inline const QString DidStop = QStringLiteral("LWRemoteControlReceiverDidStop");
inline const QString DidDiscoverServices = QStringLiteral("LWRemoteControlReceiverDidDiscoverServices");
inline const QString DidReceiveCommand = QStringLiteral("LWRemoteControlReceiverDidReceiveCommand");
} // namespace RemoteControlReceiverNotification
