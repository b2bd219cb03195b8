#pragma once
// Test doubles of the platform's services: a toast that records what it was asked to show and a
// network whose reachability the test sets.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Services.h"

namespace platform {

class FakeToast final : public SystemToast {
public:
    void Show(std::string_view message) override { shown.emplace_back(message); }
    std::vector<std::string> shown;
};

class FakeNetwork final : public NetworkStatus {
public:
    Reachability InternetReachability() const override {
        ++asked;
        return reachability;
    }
    Reachability reachability = Reachability::ViaLocalAreaNetwork;
    mutable int asked = 0;
};

// Both doubles, attached with Attach(engine, fakes.services).
struct FakeServices {
    FakeServices() = default;
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    FakeToast toast;
    FakeNetwork network;
    Services services{&toast, &network};
};

}  // namespace platform
