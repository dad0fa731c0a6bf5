// Network reachability from the host's interfaces, as the game's network state.
#pragma once

#include <cstdint>

#include "platform/settings.h"

namespace plat {

// Network state as the game counts it.
enum NetworkState : int32_t { kNetNone = 0, kNetWifi = 1, kNetCellular = 2 };

// Reachability. The setting ZNV_NETWORK chooses the answer:
//   "auto" (default): an interface that is up, not loopback and has an IPv4 or IPv6 address
//                     counts as Wi-Fi (the local network and the internet reachable);
//                     loopback only means nothing is reachable;
//   "none", "wifi", "cellular": forced (cellular: the internet without the local network).
// Any thread; every call looks again (the shell asks at most once a minute).
class Reachability {
public:
    explicit Reachability(const Settings& settings = Settings::Process());

    bool LocalWifiReachable() const;
    bool InternetReachable() const;
    // 1 when the local Wi-Fi network is reachable, else 2 when the internet is, else 0.
    NetworkState CurrentState() const;

    // True when the host has an up, non-loopback interface with an address.
    static bool HostHasNetwork();

private:
    enum class Mode { Auto, None, Wifi, Cellular };
    Mode m_Mode = Mode::Auto;
};

}  // namespace plat
