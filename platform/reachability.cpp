// Reachability from getifaddrs, or forced by a setting.
#include "platform/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>
#include <sys/socket.h>

namespace plat {

// Settles the mode once from the setting, ignoring case, with any unknown word taken as auto. The
// two reachability questions then answer from that mode, and CurrentState combines them. Only auto
// looks at the host's interfaces, afresh on each question.
Reachability::Reachability(const Settings& settings) {
    std::string mode = settings.GetString("ZNV_NETWORK", "auto");
    if (strcasecmp(mode.c_str(), "none") == 0) m_Mode = Mode::None;
    else if (strcasecmp(mode.c_str(), "wifi") == 0) m_Mode = Mode::Wifi;
    else if (strcasecmp(mode.c_str(), "cellular") == 0) m_Mode = Mode::Cellular;
    else m_Mode = Mode::Auto;
}

bool Reachability::HostHasNetwork() {
    ifaddrs* list = nullptr;
    // A failed lookup counts as no network, and there is no list to free then.
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // An interface may be listed without an address, so this must come before the family is
        // read.
        if (!a->ifa_addr) continue;
        int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        found = true;
    }
    freeifaddrs(list);
    return found;
}

bool Reachability::LocalWifiReachable() const {
    switch (m_Mode) {
    case Mode::None: return false;
    case Mode::Wifi: return true;
    case Mode::Cellular: return false;
    case Mode::Auto: return HostHasNetwork();
    }
    return false;
}

bool Reachability::InternetReachable() const {
    switch (m_Mode) {
    case Mode::None: return false;
    case Mode::Wifi:
    case Mode::Cellular: return true;
    case Mode::Auto: return HostHasNetwork();
    }
    return false;
}

// Wi-Fi is asked first because the internet also counts as reachable over it; a forced cellular
// mode fails the first question and passes the second.
NetworkState Reachability::CurrentState() const {
    if (LocalWifiReachable()) return kNetWifi;
    if (InternetReachable()) return kNetCellular;
    return kNetNone;
}

}  // namespace plat
