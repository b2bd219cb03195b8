#pragma once
// The desktop's stand-ins for the phone's screens (the share sheet, the store, the game services)
// tell the player what they did with a short on-screen message: a translated text and a detail
// such as a file's path.
#include <string_view>

namespace engine {
class Engine;
}

namespace game {

void ShowPlatformNote(engine::Engine& engine, std::string_view key, std::string_view detail);

}  // namespace game
