#include "platform/desktop/DesktopNetworkStatus.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {

Reachability DesktopNetworkStatus::InternetReachability() const {
    ifaddrs* list = nullptr;
    // Without the list we can't tell; saying "no network" is the safe answer for a check that
    // only decides whether to warn the player.
    if (::getifaddrs(&list) != 0) return Reachability::NotReachable;
    bool up = false;
    for (const ifaddrs* i = list; i && !up; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        if (!i->ifa_addr || (flags & IFF_LOOPBACK) || !(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
        const int family = i->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    ::freeifaddrs(list);
    return up ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable;
}

}  // namespace platform
