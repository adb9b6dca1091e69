#pragma once
// The name (SSID) of the Wi-Fi network this computer is on, asked of NetworkManager over the
// system bus: its primary connection, when that is a wireless one, and the access point it uses.
// None without NetworkManager, without a wireless primary connection or when any call fails (each
// call waits at most half a second). Main thread.

#include <QString>
#include <optional>

std::optional<QString> LWWifiNetworkName();
