#pragma once
// Asks the operating system for its interfaces: any one that is up and running, isn't the loopback
// and has an address counts as a local network. Desktops have no carrier data.
#include "platform/NetworkStatus.h"

namespace platform {

class DesktopNetworkStatus final : public NetworkStatus {
public:
    Reachability InternetReachability() const override;
};

}  // namespace platform
