#pragma once
// Tells whether a network is reachable (platform::NetworkStatus: an interface that can carry
// traffic; no server is contacted) and can say so with an on-screen message. Publishes itself
// in Instance when created.
#include "engine/core/TypeRegistry.h"

namespace game {

class InternetConnection : public engine::Component {
public:
    static inline InternetConnection* Instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    // True when a network is reachable. Otherwise logs the failure and, with showMsg, shows the
    // text of "NO_INTERNET". Without a network service nothing counts as reachable.
    bool isConnected(bool showMsg);

    static void Describe(engine::TypeBuilder<InternetConnection>&) {}
};

}  // namespace game
