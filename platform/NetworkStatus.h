#pragma once
// Whether a network interface can carry traffic now. It contacts no server: a reachable network
// may still lead nowhere. Called on the game's main thread; answers at once.
namespace platform {

enum class Reachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };

class NetworkStatus {
public:
    virtual ~NetworkStatus() = default;
    virtual Reachability InternetReachability() const = 0;
};

}  // namespace platform
