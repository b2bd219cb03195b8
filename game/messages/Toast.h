#pragma once
// The form of on-screen message every caller uses: at the bottom, for three seconds.
#include <string>

namespace engine {
class Engine;
}

namespace game {

class Toast {
public:
    static void ShowMessage(engine::Engine& engine, const std::string& msg);
};

}  // namespace game
